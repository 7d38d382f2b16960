/*
 * Turns a mixer's serialized constant data into a live FMOD channel group graph and keeps that
 * graph routed, muted and updated. The constant is read into a block allocator and validated;
 * EnsureRuntime builds the runtime from it on first need, and most entry points go through that
 * call. The runtime points at constant data, so it is destroyed before the constant is freed.
 * Mixers form chains through m_OutputGroup, and routing, waking and releasing follow those chains
 * with guards against loops. Groups are matched to the constant by GUID, snapshots and exposed
 * parameters by name.
 */
#include "Runtime/Audio/AudioMixer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/mixer/MixerMath.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
// Objects created at run time (not read from a file) carry this flag.
constexpr AwakeMode kCreatedAtRunTime = 4;

// Sends a GUID through the stream in its ConstantGUID form by copying the raw bytes, which relies
// on both types holding the same number of bytes in data.
template <class TransferFunction> void TransferGUID(TransferFunction& transfer, GUID& guid, const char* name)
{
    ConstantGUID stored;
    std::memcpy(stored.data, guid.data, sizeof(stored.data));
    transfer.Transfer(stored, name);
    // Only a reading pass copies back, so writing leaves the caller's GUID untouched.
    if constexpr (TransferFunction::IsReading())
        std::memcpy(guid.data, stored.data, sizeof(guid.data));
}
} // namespace

// Groups.

AudioMixerGroup::AudioMixerGroup(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

void AudioMixerGroup::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // The flag is tested as a bit, so other awake bits may be set too. A loaded group must keep
    // the id it was read with, because GetGroupChannelGroup and FindMatchingGroups look it up
    // among the constant's group GUIDs.
    if ((awakeMode & kCreatedAtRunTime) != 0)
        m_GroupID.Init();
}

template <class TransferFunction> void AudioMixerGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    // A reference remapping pass has no use for the id, which holds no object reference;
    // m_AudioMixer and m_Children are still visited.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        TransferGUID(transfer, m_GroupID, "m_GroupID");
    transfer.Transfer(m_Children, "m_Children");
}
SORVI_IMPLEMENT_OBJECT_SERIALIZE(AudioMixerGroup)

void AudioMixerGroup::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<AudioMixerGroup>(registry, {273, "AudioMixerGroup"});
}

// Snapshots.

AudioMixerSnapshot::AudioMixerSnapshot(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

void AudioMixerSnapshot::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // As with groups, a loaded snapshot keeps its stored id and only one created at run time is
    // given its own.
    if ((awakeMode & kCreatedAtRunTime) != 0)
        m_SnapshotID.Init();
}

template <class TransferFunction> void AudioMixerSnapshot::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        TransferGUID(transfer, m_SnapshotID, "m_SnapshotID");
}
SORVI_IMPLEMENT_OBJECT_SERIALIZE(AudioMixerSnapshot)

void AudioMixerSnapshot::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<AudioMixerSnapshot>(registry, {272, "AudioMixerSnapshot"});
}

// Mixers.

AudioMixer::AudioMixer(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_BlobAllocator(ChainedBlockAllocator::kDefaultBlockSize, label)
{
}

// Runtime before constant, since the runtime still reaches constant data through its pointer. Both
// calls cope with having nothing left to release, as after BeforeDestroy.
AudioMixer::~AudioMixer()
{
    DestroyRuntime();
    FreeConstant();
}

void AudioMixer::Reset()
{
    Super::Reset();
    m_SuspendThreshold = -80.0f;
    m_EnableSuspend = true;
}

void AudioMixer::CheckConsistency()
{
    Super::CheckConsistency();
    // A start snapshot that does not resolve falls back to the first listed one; with an empty
    // list it stays unresolved and GetStartSnapshotIndex answers 0.
    if (m_StartSnapshot.Resolve() == nullptr && !m_Snapshots.Empty())
        m_StartSnapshot = m_Snapshots[0];
}

void AudioMixer::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // Joining again moves this mixer to the end of the manager's list. Without a manager the mixer
    // stays unlinked, and EnsureRuntime links it later.
    if (AudioManager* manager = GetAudioManager())
        manager->AddAudioMixer(*this);
}

void AudioMixer::BeforeDestroy()
{
    // Mixers that play into this one are found through the manager's list and release their
    // runtimes as well, so none stays attached to channel groups that are about to go.
    ReleaseRuntime();
    if (AudioManager* manager = GetAudioManager())
        manager->RemoveAudioMixer(*this);
    Super::BeforeDestroy();
}

// Builds a default record inside the blob allocator, or leaves m_MixerConstant null when the
// allocation fails. The old pointer is overwritten without being destroyed, so call this only when
// there is no constant.
void AudioMixer::CreateEmptyConstant()
{
    void* block = m_BlobAllocator.Allocate(sizeof(AudioMixerConstant), alignof(AudioMixerConstant));
    m_MixerConstant = block != nullptr ? new (block) AudioMixerConstant() : nullptr;
}

void AudioMixer::FreeConstant()
{
    // The record was placed into allocator memory, so its destructor is called by hand, and before
    // ReleaseAll takes back that memory. Do not use delete on it.
    if (m_MixerConstant != nullptr)
        m_MixerConstant->~AudioMixerConstant();
    m_MixerConstant = nullptr;
    m_BlobAllocator.ReleaseAll();
}

// Runs the record through the transfer with this mixer's allocator attached, and returns false
// when the context was marked as failed on the way.
template <class TransferFunction> bool AudioMixer::TransferConstantRecord(TransferFunction& transfer)
{
    BlobTransferContext context;
    context.allocator = &m_BlobAllocator;
    // The context lives on this stack frame, so the transfer's earlier user data has to be put
    // back before returning; otherwise the transfer would keep a dangling pointer.
    const intptr_t previous = transfer.GetUserData();
    SetBlobTransferContext(transfer, &context);
    transfer.Transfer(*m_MixerConstant, "m_MixerConstant");
    transfer.SetUserData(previous);
    return !context.failed;
}

// Replaces the constant with one read from the stream. Success leaves a validated record; failure
// returns false with m_MixerConstant null, so later code never sees a half-read one.
template <class TransferFunction> bool AudioMixer::ReadConstant(TransferFunction& transfer)
{
    // The old runtime refers to the old constant, so it goes before the memory is released.
    DestroyRuntime();
    FreeConstant();
    CreateEmptyConstant();
    if (m_MixerConstant == nullptr)
        return false;
    // Validation only runs on a record that was transferred whole. A null reason means the data is
    // accepted; otherwise the text ends up in the error below.
    const char* reason =
        !TransferConstantRecord(transfer) ? "its data does not fit" : ValidateAudioMixerConstant(*m_MixerConstant);
    if (reason == nullptr)
        return true;
    ErrorStringObject(
        FormatString("AudioMixer %s has invalid runtime data (%s) and is not initialized.", GetName(), reason).CStr(),
        this);
    FreeConstant();
    return false;
}

template <class TransferFunction> void AudioMixer::TransferConstant(TransferFunction& transfer)
{
    // Reading reports its own errors and leaves a null constant on failure, so the result is not
    // needed here.
    if constexpr (TransferFunction::IsReading())
    {
        ReadConstant(transfer);
        return;
    }
    // Writing still needs a record to walk, so an empty one takes the place of a missing constant
    // and the fields after it keep their place in the stream. A type tree build does this without
    // logging an error.
    if (m_MixerConstant == nullptr)
    {
        if constexpr (!TransferFunction::IsTypeTreeBuild())
            ErrorStringObject(
                FormatString("Unable to generate valid runtime data for serialization of AudioMixer: %s.", GetName())
                    .CStr(),
                this);
        CreateEmptyConstant();
        if (m_MixerConstant == nullptr)
            return;
    }
    TransferConstantRecord(transfer);
}

bool AudioMixer::ReadConstantFromBinary(const uint8_t* bytes, size_t size)
{
    BinaryReadTransfer read(bytes, size, 0, GetMemoryLabel());
    // Succeeds only if the record is valid and uses up the whole buffer: with size 100 and a read
    // that stops at 96, the result is false.
    return ReadConstant(read) && read.GetPosition() == size;
}

// The order of these calls is the layout of the serialized data, so fields cannot be swapped or
// inserted without changing the format. Align pads after the flag and after the update mode and
// constant.
template <class TransferFunction> void AudioMixer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_OutputGroup, "m_OutputGroup");
    transfer.Transfer(m_MasterGroup, "m_MasterGroup");
    transfer.Transfer(m_Snapshots, "m_Snapshots");
    transfer.Transfer(m_StartSnapshot, "m_StartSnapshot");
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_SuspendThreshold, "m_SuspendThreshold");
        transfer.Transfer(m_EnableSuspend, "m_EnableSuspend");
        transfer.Align();
        transfer.Transfer(m_UpdateMode, "m_UpdateMode");
        transfer.Align();
        TransferConstant(transfer);
        transfer.Align();
    }
}
SORVI_IMPLEMENT_OBJECT_SERIALIZE(AudioMixer)

void AudioMixer::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<AudioMixer>(registry, {240, "AudioMixer"});
    // Groups and snapshots are registered along with the mixer, so one call covers all three
    // classes.
    AudioMixerGroup::RegisterClass(registry);
    AudioMixerSnapshot::RegisterClass(registry);
}

// Maps a snapshot object to its position in the constant by name, so a renamed snapshot no longer
// matches. Null, a missing constant and an unknown name all give 0, the first snapshot; only the
// unknown name logs an error.
int AudioMixer::GetSnapshotIndex(const AudioMixerSnapshot* snapshot)
{
    const AudioMixerConstant* constant = m_MixerConstant != nullptr ? m_MixerConstant : GenerateConstant();
    if (constant == nullptr || snapshot == nullptr)
        return 0;
    const int index = FindSnapshotIndexByName(*constant, snapshot->GetName());
    if (index >= 0)
        return index;
    ErrorStringObject(FormatString("Snapshot name does not exist: %s", snapshot->GetName()).CStr(), this);
    return 0;
}

int AudioMixer::GetStartSnapshotIndex()
{
    const AudioMixerSnapshot* start = m_StartSnapshot.Resolve();
    return start != nullptr ? GetSnapshotIndex(start) : 0;
}

AudioMixerSnapshot* AudioMixer::FindSnapshot(const char* name) const
{
    // Entries that no longer resolve are skipped, and with duplicate names the first in list order
    // wins. The comparison is exact and case sensitive, and name must not be null.
    for (const PPtr<AudioMixerSnapshot>& reference : m_Snapshots)
        if (AudioMixerSnapshot* snapshot = reference.Resolve())
            if (std::strcmp(snapshot->GetName(), name) == 0)
                return snapshot;
    return nullptr;
}

// The run time.

namespace
{
// Marks an exposed parameter that has no value set by script. Infinity compares equal to itself,
// so GetFloat can test for it with ==, which would not work with a NaN.
constexpr float kNotSet = -std::numeric_limits<float>::infinity();

// Treats disabled audio like a missing manager, so callers need a single null test.
AudioManager* ActiveAudioManager()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr && !manager->IsAudioDisabled() ? manager : nullptr;
}

ConstantGUID ToConstantGUID(const GUID& guid)
{
    ConstantGUID stored;
    std::memcpy(stored.data, guid.data, sizeof(stored.data));
    return stored;
}

// Null means the chain ends here: no output group is set, it does not resolve, or it has no mixer.
AudioMixer* OutputMixerOf(const AudioMixer& mixer)
{
    const AudioMixerGroup* group = mixer.m_OutputGroup.Resolve();
    return group != nullptr ? group->GetAudioMixer() : nullptr;
}

// Whether following the outputs from `from` reaches `target` (a loop that
// does not pass `target` ends the walk too).
bool OutputChainReaches(AudioMixer* from, const AudioMixer* target)
{
    // The step limit is what ends a loop that misses the target: starting at B with B to C to B
    // and target A, the walk gives up after 4096 steps and returns false. A null start returns
    // false at once.
    for (int steps = 0; from != nullptr && steps < 4096; ++steps)
    {
        if (from == target)
            return true;
        from = OutputMixerOf(*from);
    }
    return false;
}

void ErrorCircularRouting(AudioMixer* mixer)
{
    ErrorStringObject(
        FormatString("Cannot set Output Mixer for AudioMixer: %s, creates curcular routing.", mixer->GetName()).CStr(),
        mixer);
}

void ErrorNotInitialized(AudioMixer* mixer)
{
    ErrorStringObject("Mixer is not initialized", mixer);
}
} // namespace

// Builds the runtime on first use and returns whether it can be used. The manager is checked
// first, so the answer is false while audio is disabled even if a runtime already exists.
bool AudioMixer::EnsureRuntime()
{
    AudioManager* manager = ActiveAudioManager();
    if (manager == nullptr)
        return false;
    if (m_Runtime != nullptr)
        return true;
    const AudioMixerConstant* constant = m_MixerConstant != nullptr ? m_MixerConstant : GenerateConstant();
    if (constant == nullptr || manager->GetFMODSystem() == nullptr)
        return false;
    // m_Runtime has to be set before ApplyMuteSolo runs, because that calls ConnectToOutput, which
    // calls EnsureRuntime again. The inner call then finds the runtime and returns instead of
    // building a second one.
    m_Runtime = CreateAudioMixerRuntime(*constant, manager->GetFMODSystem(), GetStartSnapshotIndex(), m_EnableSuspend);
    if (m_Runtime == nullptr)
        return false;
    // The manager releases the kit objects of the mixers it lists.
    if (!IsLinked())
        manager->AddAudioMixer(*this);
    ApplyMuteSolo();
    ApplyEffectBypass();
    return true;
}

void AudioMixer::DestroyRuntime()
{
    AudioManager* manager = GetAudioManager();
    // This also runs with no runtime, and with a null system when the manager is already gone.
    DestroyAudioMixerRuntime(m_Runtime, manager != nullptr ? manager->GetFMODSystem() : nullptr);
    m_Runtime = nullptr;
}

// Only the runtime is dropped when the kit system closes. The constant stays, so EnsureRuntime can
// rebuild from it once a system exists again.
void AudioMixer::ReleaseKitObjects()
{
    DestroyRuntime();
}

// Releases this mixer and, recursively, each listed mixer that plays into it: with C into B into
// A, releasing A releases B, which releases C.
void AudioMixer::ReleaseRuntime()
{
    DestroyRuntime();
    FreeConstant();
    if (AudioManager* manager = GetAudioManager())
        manager->ForEachAudioMixer(
            [this](AudioListMember& member)
            {
                AudioMixer& other = static_cast<AudioMixer&>(member);
                // This mixer's constant is already freed when the walk starts, so the null test
                // also stops the recursion when outputs form a loop.
                if (&other != this && other.m_MixerConstant != nullptr && OutputMixerOf(other) == this)
                    other.ReleaseRuntime();
            });
}

FMOD::ChannelGroup* AudioMixer::GetGroupChannelGroup(const GUID& groupGUID)
{
    if (!EnsureRuntime())
    {
        ErrorNotInitialized(this);
        return nullptr;
    }
    const int index = FindGroupIndexByGUID(*m_Runtime->constant, ToConstantGUID(groupGUID));
    if (index < 0)
        return nullptr;
    // A muted group answers with the shared mute group, so whatever is routed by this result falls
    // silent. Callers must ask again after a mute change, which is why ConnectToOutput refreshes
    // the sources.
    return m_Runtime->muted[index] != 0 ? m_Runtime->muteGroup : m_Runtime->channelGroups[index];
}

// Works out each group's muted state from the constant's solo and mute flags, then reconnects,
// since the channel groups handed out depend on that state.
void AudioMixer::ApplyMuteSolo()
{
    if (m_Runtime == nullptr)
        return;
    const AudioMixerConstant& constant = *m_Runtime->constant;
    // Whether the group or one of its ancestors has the flag.
    auto inherits = [&constant](uint32_t group, bool GroupConstant::*flag)
    {
        // The walk climbs parent indices until a negative one, which marks a root; the group
        // itself is tested first.
        for (int32_t g = int32_t(group); g >= 0; g = constant.groups[g].parentConstantIndex)
            if (constant.groups[g].*flag)
                return true;
        return false;
    };
    bool anySolo = false;
    for (uint32_t g = 0; g < constant.groupCount; ++g)
        anySolo = anySolo || constant.groups[g].solo;
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        // One solo anywhere makes the mute flags irrelevant. With solo on group 1, its child 2
        // stays audible even if flagged mute, while group 3 outside that branch is muted. Without
        // a solo, a mute on group 1 also mutes 2.
        const bool muted = anySolo ? !inherits(g, &GroupConstant::solo) : inherits(g, &GroupConstant::mute);
        SetGroupMuted(constant, *m_Runtime, g, muted);
    }
    AudioMixer* output = OutputMixerOf(*this);
    // The output mixer is reconnected first, and skipped if its chain leads back here, which would
    // otherwise let the two call each other.
    if (output != nullptr && !OutputChainReaches(output, this))
        output->ConnectToOutput();
    ConnectToOutput();
}

void AudioMixer::ApplyEffectBypass()
{
    if (m_Runtime == nullptr)
        return;
    for (uint32_t i = 0; i < m_Runtime->effectCount; ++i)
        UpdateEffectBypass(*m_Runtime->constant, *m_Runtime, i);
}

// Attaches the mixer to its output group's channel group, or to the manager's FX_UseVolume group
// when there is no usable output. Asking the output mixer for its channel group may build that
// mixer's runtime first.
void AudioMixer::ConnectToOutput()
{
    if (!EnsureRuntime())
    {
        ErrorNotInitialized(this);
        return;
    }
    AudioManager* manager = GetAudioManager();
    FMOD::ChannelGroup* target = manager->GetChannelGroup_FX_UseVolume();
    AudioMixerGroup* group = m_OutputGroup.Resolve();
    // Stored outputs may loop back; such a mixer plays into the device.
    if (group != nullptr && OutputChainReaches(group->GetAudioMixer(), this))
    {
        ErrorCircularRouting(this);
        group = nullptr;
    }
    if (group != nullptr)
    {
        AudioMixer* mixer = group->GetAudioMixer();
        FMOD::ChannelGroup* groupTarget = mixer != nullptr ? mixer->GetGroupChannelGroup(group->m_GroupID) : nullptr;
        if (groupTarget != nullptr)
            target = groupTarget;
        else
            ErrorStringObject(
                FormatString("Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.",
                             GetName())
                    .CStr(),
                this);
    }
    AttachMixerToOutput(*m_Runtime, target);
    // Sources playing into a group of this mixer update their routing as well, because the channel
    // group behind their output may have changed.
    manager->ForEachAudioSource(
        [this](AudioListMember& member)
        {
            AudioSource* source = dynamic_cast<AudioSource*>(&member);
            if (source == nullptr)
                return;
            const AudioMixerGroup* output = source->m_OutputAudioMixerGroup.Resolve();
            if (output != nullptr && output->GetAudioMixer() == this)
                source->UpdateGroupRouting();
        });
}

void AudioMixer::SetOutputAudioMixerGroup(AudioMixerGroup* group)
{
    if (PPtr<AudioMixerGroup>(group) == m_OutputGroup)
        return;
    // Following the outputs from the new group must not come back here.
    if (OutputChainReaches(group != nullptr ? group->GetAudioMixer() : nullptr, this))
    {
        ErrorCircularRouting(this);
        return;
    }
    m_OutputGroup = group;
    ConnectToOutput();
}

void AudioMixer::Update(float deltaTime)
{
    if (!EnsureRuntime())
    {
        // Said once: the manager asks every frame.
        if (!m_ReportedNotInitialized)
            ErrorNotInitialized(this);
        m_ReportedNotInitialized = true;
        return;
    }
    // The stored threshold is converted before use; 0 is passed when suspending is off.
    const float threshold = m_EnableSuspend ? MixerSuspendThreshold(m_SuspendThreshold) : 0.0f;
    UpdateAudioMixerRuntime(*m_Runtime->constant, *m_Runtime, deltaTime, GetAudioManager()->GetFMODSystem(), threshold);
}

// Wakes this mixer and each one downstream, since its sound has to pass through all of them. The
// walk ends at a mixer without output, on returning to this one, or at the step limit for other
// loops.
void AudioMixer::WakeOutputChain()
{
    AudioMixer* mixer = this;
    for (int steps = 0; mixer != nullptr && steps < 4096; ++steps)
    {
        if (!mixer->EnsureRuntime())
        {
            ErrorNotInitialized(mixer);
            return;
        }
        WakeMixerRuntime(*mixer->m_Runtime);
        mixer = OutputMixerOf(*mixer);
        if (mixer == this)
            return;
    }
}

// Snapshots and exposed parameters.

void AudioMixer::TransitionToSnapshot(AudioMixerSnapshot* snapshot, float time)
{
    // Disabled audio returns silently here; the error below is left for a mixer that should work
    // but could not be built.
    if (ActiveAudioManager() == nullptr)
        return;
    if (!EnsureRuntime())
    {
        ErrorNotInitialized(this);
        return;
    }
    // A null or unknown snapshot resolves to index 0, so the transition then goes to the first
    // snapshot.
    StartSnapshotTransition(m_Runtime->transition, GetSnapshotIndex(snapshot), time);
}

void AudioMixer::TransitionToSnapshots(AudioMixerSnapshot* const* snapshots, const float* weights, int count,
                                       float time)
{
    if (ActiveAudioManager() == nullptr)
        return;
    if (!EnsureRuntime())
    {
        ErrorNotInitialized(this);
        return;
    }
    // A negative count gives an empty vector instead of turning into a huge unsigned size.
    std::vector<int> indices(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
    {
        const char* name = snapshots[i] != nullptr ? snapshots[i]->GetName() : "";
        indices[i] = FindSnapshotIndexByName(*m_Runtime->constant, name);
        // One unknown name drops the whole blend before it starts, so the running transition is
        // not changed.
        if (indices[i] < 0)
        {
            ErrorStringObject(FormatString("Snapshot name does not exist: %s", name).CStr(), this);
            return;
        }
    }
    StartWeightedTransition(*m_Runtime->constant, m_Runtime->transition, indices.data(), weights, count, time);
}

// Returns the index of an exposed parameter, or -1. An index of 0 or more also guarantees that
// m_Runtime exists, which SetFloat, ClearFloat and GetFloat rely on.
int AudioMixer::FindExposed(const char* name)
{
    if (ActiveAudioManager() == nullptr)
        return -1;
    if (!EnsureRuntime())
    {
        ErrorNotInitialized(this);
        return -1;
    }
    const int index = FindExposedParameterIndex(*m_Runtime->constant, name);
    if (index < 0)
        WarningStringObject(FormatString("Exposed name does not exist: %s", name).CStr(), this);
    return index;
}

bool AudioMixer::SetFloat(const char* name, float value)
{
    const int index = FindExposed(name);
    if (index >= 0)
        m_Runtime->exposedValues[index] = value;
    return index >= 0;
}

bool AudioMixer::ClearFloat(const char* name)
{
    const int index = FindExposed(name);
    if (index >= 0)
        m_Runtime->exposedValues[index] = kNotSet;
    return index >= 0;
}

bool AudioMixer::GetFloat(const char* name, float* value)
{
    // A null value pointer skips the lookup, so no warning about the name is logged.
    const int index = value != nullptr ? FindExposed(name) : -1;
    if (index < 0)
        return false;
    const float result = GetExposedParameterValue(m_Runtime->transition, *m_Runtime->constant, index);
    if (result == kNotSet)
        return false;
    *value = result;
    return true;
}

void AudioMixer::ResetExposedParameters()
{
    // Without a runtime there are no values to reset, and none is built for it.
    if (m_Runtime != nullptr)
        ResetExposedValues(m_Runtime->transition);
}

void AudioMixer::ResetToStartSnapshot()
{
    if (ActiveAudioManager() == nullptr)
        return;
    ResetExposedParameters();
    SetCurrentSnapshot(m_StartSnapshot.Resolve());
}

// Finds groups whose path contains subPath, in two passes: the constant's hierarchy yields
// matching GUIDs, then the group objects under the master are matched against them. An empty or
// null subPath matches every path.
void AudioMixer::FindMatchingGroups(const char* subPath, DynamicArray<AudioMixerGroup*>& result)
{
    result.Clear();
    if (ActiveAudioManager() == nullptr || !EnsureRuntime())
        return;
    const AudioMixerConstant& constant = *m_Runtime->constant;
    std::vector<std::string> paths(constant.groupCount);
    std::vector<std::vector<uint32_t>> children(constant.groupCount);
    std::vector<uint32_t> roots;
    const char* names = constant.groupNameBuffer.Get();
    uint32_t at = 0;
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        // Names lie back to back, each ended by a zero, in group order: for Master, Music the
        // second starts at 7, after six letters and the zero. Groups past the end of the buffer
        // get an empty name.
        const char* name = at < constant.groupNameBufferSize ? names + at : "";
        at += uint32_t(std::strlen(name)) + 1;
        const int32_t parent = constant.groups[g].parentConstantIndex;
        // Groups are stored after their parents.
        paths[g] = (parent >= 0 && uint32_t(parent) < g ? paths[parent] : std::string()) + "/" + name;
        (parent >= 0 ? children[parent] : roots).push_back(g);
    }
    const std::string text = subPath != nullptr ? subPath : "";
    std::vector<ConstantGUID> matches;
    // Pushing in reverse makes the stack hand out roots, and below them children, in stored order.
    std::vector<uint32_t> stack(roots.rbegin(), roots.rend());
    while (!stack.empty())
    {
        const uint32_t g = stack.back();
        stack.pop_back();
        // Paths start with a slash, as in /Master/Music, and the test is for a substring: Music
        // finds that group and also its children, whose paths contain it.
        if (paths[g].find(text) != std::string::npos)
            matches.push_back(constant.groupGUIDs[g]);
        stack.insert(stack.end(), children[g].rbegin(), children[g].rend());
    }
    std::vector<AudioMixerGroup*> walk;
    if (AudioMixerGroup* master = m_MasterGroup.Resolve())
        walk.push_back(master);
    // The result follows the order of this depth-first walk, parents before children. A matching
    // group that cannot be reached from the master through m_Children is not returned.
    while (!walk.empty())
    {
        AudioMixerGroup* group = walk.back();
        walk.pop_back();
        const ConstantGUID id = ToConstantGUID(group->m_GroupID);
        for (const ConstantGUID& match : matches)
            if (std::memcmp(match.data, id.data, sizeof(id.data)) == 0)
            {
                result.PushBack(group);
                break;
            }
        // Counts down without the unsigned index wrapping: a size of 3 visits 2, 1, 0, so child 0
        // is on top and is walked next.
        for (size_t i = group->m_Children.Size(); i-- > 0;)
            if (AudioMixerGroup* child = group->m_Children[i].Resolve())
                walk.push_back(child);
    }
}
