#include "Runtime/Audio/AudioMixer.h"

#include <cstring>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
// Objects created at run time (not read from a file) carry this flag.
constexpr AwakeMode kCreatedAtRunTime = 4;

template <class TransferFunction> void TransferGUID(TransferFunction& transfer, GUID& guid, const char* name)
{
    ConstantGUID stored;
    std::memcpy(stored.data, guid.data, sizeof(stored.data));
    transfer.Transfer(stored, name);
    if constexpr (TransferFunction::IsReading())
        std::memcpy(guid.data, stored.data, sizeof(guid.data));
}
} // namespace

// Groups.

AudioMixerGroup::AudioMixerGroup(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

void AudioMixerGroup::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    if ((awakeMode & kCreatedAtRunTime) != 0)
        m_GroupID.Init();
}

template <class TransferFunction> void AudioMixerGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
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

AudioMixer::~AudioMixer()
{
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
    if (m_StartSnapshot.Resolve() == nullptr && !m_Snapshots.Empty())
        m_StartSnapshot = m_Snapshots[0];
}

void AudioMixer::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    if (AudioManager* manager = GetAudioManager())
        manager->AddAudioMixer(*this);
}

void AudioMixer::BeforeDestroy()
{
    if (AudioManager* manager = GetAudioManager())
        manager->RemoveAudioMixer(*this);
    FreeConstant();
    Super::BeforeDestroy();
}

void AudioMixer::CreateEmptyConstant()
{
    void* block = m_BlobAllocator.Allocate(sizeof(AudioMixerConstant), alignof(AudioMixerConstant));
    m_MixerConstant = block != nullptr ? new (block) AudioMixerConstant() : nullptr;
}

void AudioMixer::FreeConstant()
{
    if (m_MixerConstant != nullptr)
        m_MixerConstant->~AudioMixerConstant();
    m_MixerConstant = nullptr;
    m_BlobAllocator.ReleaseAll();
}

template <class TransferFunction> bool AudioMixer::TransferConstantRecord(TransferFunction& transfer)
{
    BlobTransferContext context;
    context.allocator = &m_BlobAllocator;
    const intptr_t previous = transfer.GetUserData();
    SetBlobTransferContext(transfer, &context);
    transfer.Transfer(*m_MixerConstant, "m_MixerConstant");
    transfer.SetUserData(previous);
    return !context.failed;
}

template <class TransferFunction> bool AudioMixer::ReadConstant(TransferFunction& transfer)
{
    FreeConstant();
    CreateEmptyConstant();
    if (m_MixerConstant == nullptr)
        return false;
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
    if constexpr (TransferFunction::IsReading())
    {
        ReadConstant(transfer);
        return;
    }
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
    return ReadConstant(read) && read.GetPosition() == size;
}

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
    AudioMixerGroup::RegisterClass(registry);
    AudioMixerSnapshot::RegisterClass(registry);
}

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
    for (const PPtr<AudioMixerSnapshot>& reference : m_Snapshots)
        if (AudioMixerSnapshot* snapshot = reference.Resolve())
            if (std::strcmp(snapshot->GetName(), name) == 0)
                return snapshot;
    return nullptr;
}
