/*
 * Opens sounds through the kit, tracks them while they load, starts the voices waiting on them and
 * frees them once nobody refers to them. A SoundHandle points to a counted block, and the block
 * points to the SoundHandle::Instance that owns the kit sound, so handles can outlive the
 * instance. SoundManager moves each instance from a loading list to a loaded list and finally to a
 * disposed list, and Update drives these moves and must be called repeatedly. Disposal is only
 * queued; the deletion happens in Update or FlushDisposedSounds. The last part converts sample
 * data between floats and the sound's own format under a kit lock.
 */
#include "Runtime/Audio/sound/SoundManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"

namespace
{
SoundManager* s_SoundManager = nullptr;

constexpr int kAACCompressionFormat = 7;
constexpr unsigned kAACSkippedFrames = 2112;

const char* KitText(FMOD::RESULT result)
{
    // The parentheses around the name keep a function-like macro called ErrorString from being
    // expanded here.
    return (FMOD::ErrorString)(result);
}

// Returns null when there is no audio manager. Callers have to handle that case: playing and
// creating report ERR_UNINITIALIZED, and flushing frees what is left without the kit.
FMOD::System* KitSystem()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}
} // namespace

// Counted blocks.

WeakInstanceRef* WeakInstanceRef::Create(void* target)
{
    // The creator owns the first count without calling Retain: the instance's constructor makes
    // none, yet its destructor releases once. If the allocation fails the instance has no block,
    // and handles made from it are empty.
    WeakInstanceRef* block = NewLabelled<WeakInstanceRef>(kMemAudio);
    if (block != nullptr)
        block->target = target;
    return block;
}

void WeakInstanceRef::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // With two references the first call sees 2 and keeps the block, and the second sees 1 and
    // deletes it. Only the block is deleted, never its target. The acquire-release order makes the
    // other holders' writes visible before the deletion.
    if (count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteLabelled(this, kMemAudio);
}

template <> const char* SoundUserDataGeneric::GetUserDataString<SoundHandle::Instance>()
{
    return "const char *__cdecl SoundUserDataGeneric::GetUserDataString<class SoundHandle::Instance>(void)";
}
template <> const char* SoundUserDataGeneric::GetUserDataString<SoundChannelInstance>()
{
    return "const char *__cdecl SoundUserDataGeneric::GetUserDataString<class SoundChannelInstance>(void)";
}
template <> uint32_t SoundUserDataGeneric::GetTag<SoundHandle::Instance>()
{
    // The tag is the CRC32 of the type's text, so editing that text changes the tag. It is
    // computed on the first call and then kept, and the texts must differ between types for the
    // tags to tell them apart.
    static const uint32_t tag = ComputeCRC32OfString(GetUserDataString<SoundHandle::Instance>());
    return tag;
}
template <> uint32_t SoundUserDataGeneric::GetTag<SoundChannelInstance>()
{
    static const uint32_t tag = ComputeCRC32OfString(GetUserDataString<SoundChannelInstance>());
    return tag;
}

// Handles.

SoundHandle::SoundHandle(Instance* instance)
{
    // A null instance, or one that gave up its block in Dispose, yields an empty handle, not an
    // error.
    if (instance != nullptr && instance->m_Ref != nullptr)
    {
        m_Ref = instance->m_Ref;
        m_Ref->Retain();
    }
}

SoundHandle::SoundHandle(const SoundHandle& other) : m_Ref(other.m_Ref)
{
    if (m_Ref != nullptr)
        m_Ref->Retain();
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    // Covers self-assignment and two empty handles. It also avoids dropping the count to the
    // disposal threshold and raising it again.
    if (m_Ref == other.m_Ref)
        return *this;
    // The old instance is looked up before its block is released, because the block may be gone
    // afterwards. Its reference check has to come last: only when this handle's count has been
    // dropped can the instance see that nobody else holds it.
    Instance* old = GetInstance();
    if (other.m_Ref != nullptr)
        other.m_Ref->Retain();
    WeakInstanceRef* previous = m_Ref;
    m_Ref = other.m_Ref;
    if (previous != nullptr)
        previous->Release();
    if (old != nullptr)
        old->ReleaseIfNotReferenced();
    return *this;
}

SoundHandle::~SoundHandle()
{
    // If this handle is the last one on a loaded sound, the count goes from 2 to 1 and
    // ReleaseIfNotReferenced queues the sound. If the sound was disposed earlier, the target is
    // already null and only the block is released.
    Instance* old = GetInstance();
    if (m_Ref != nullptr)
        m_Ref->Release();
    m_Ref = nullptr;
    if (old != nullptr)
        old->ReleaseIfNotReferenced();
}

SoundHandle::Instance* SoundHandle::GetInstance() const
{
    // Null in two cases: the handle never had a block, or its sound was disposed or destroyed and
    // cleared the target. A result must not be kept across calls that may dispose the sound.
    return m_Ref != nullptr ? static_cast<Instance*>(m_Ref->target) : nullptr;
}

SoundHandleAPI* SoundHandle::operator->() const
{
    CheckMainThread("class SoundHandleAPI *__thiscall SoundHandle::operator ->(void) const");
    return GetInstance();
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    CheckMainThread("class SoundChannel __thiscall SoundHandle::CreateChannel(bool)");
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->m_LoadState == SoundHandleShared::kLoadFailed)
        return SoundChannel();
    // The handle is passed by reference because the instance may replace it with a handle to a
    // sibling sound. After the call this handle can refer to a different instance than before.
    return instance->CreateChannel(*this, paused);
}

// The handle's sound.

SoundHandleShared::LoadState SoundHandleAPI::GetLoadState() const
{
    CheckMainThread("enum SoundHandleShared::LoadState __thiscall SoundHandleAPI::GetLoadState(void) const");
    const auto* instance = static_cast<const SoundHandle::Instance*>(this);
    return instance != nullptr ? instance->m_LoadState : SoundHandleShared::kLoadNone;
}

namespace
{
// Filters out sounds that are not fully loaded. The getters below therefore return 0 for a sound
// that is still loading or has failed, and a caller can't tell that from a real 0.
const SoundHandle::Instance* LoadedInstance(const SoundHandleAPI* api)
{
    const auto* instance = static_cast<const SoundHandle::Instance*>(api);
    if (instance == nullptr || instance->m_LoadState != SoundHandleShared::kLoaded || instance->m_Sound == nullptr)
        return nullptr;
    return instance;
}
} // namespace

unsigned SoundHandleAPI::GetLengthPCM() const
{
    CheckMainThread("unsigned int __thiscall SoundHandleAPI::GetLengthPCM(void) const");
    const SoundHandle::Instance* instance = LoadedInstance(this);
    unsigned length = 0;
    if (instance != nullptr)
        CheckFMODResultAs(instance->m_Sound->getLength(&length, FMOD::TIMEUNIT_PCM),
                          "instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_PCM)");
    return length;
}

float SoundHandleAPI::GetLengthMS() const
{
    CheckMainThread("float __thiscall SoundHandleAPI::GetLengthMS(void) const");
    const SoundHandle::Instance* instance = LoadedInstance(this);
    unsigned length = 0;
    if (instance != nullptr)
        CheckFMODResultAs(instance->m_Sound->getLength(&length, FMOD::TIMEUNIT_MS),
                          "instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_MS)");
    return float(length);
}

int SoundHandleAPI::GetNumChannels() const
{
    CheckMainThread("int __thiscall SoundHandleAPI::GetNumChannels(void) const");
    const SoundHandle::Instance* instance = LoadedInstance(this);
    int channels = 0;
    if (instance != nullptr)
        CheckFMODResult(instance->m_Sound->getFormat(NULL, NULL, &channels, NULL));
    return channels;
}

float SoundHandleAPI::GetFrequency() const
{
    CheckMainThread("float __thiscall SoundHandleAPI::GetFrequency(void) const");
    const SoundHandle::Instance* instance = LoadedInstance(this);
    float frequency = 0.0f;
    if (instance != nullptr)
        CheckFMODResult(instance->m_Sound->getDefaults(&frequency, NULL, NULL, NULL));
    return frequency;
}

// Instances.

SoundHandle::Instance::Instance()
{
    m_Node.owner = this;
    // The kit is later given the address of m_UserData, so an instance must stay at the same
    // address for as long as its kit sound is open.
    m_UserData.Set(this);
    m_Ref = WeakInstanceRef::Create(this);
}

SoundHandle::Instance::~Instance()
{
    // Stopping a playing voice reports its end at once, which deletes it.
    while (SoundChannelInstance* channel = m_Channels.First())
    {
        // A voice without a kit channel has nothing that would report its end, so it is unlinked
        // and deleted here. Unlinking also lets the loop advance, since it takes the first voice
        // each time.
        if (channel->m_StoppedBeforeStart || channel->GetFMODChannel() == nullptr)
        {
            channel->m_ChannelsNode.RemoveFromList();
            DeleteLabelled(channel, kMemAudio);
        }
        else
        {
            channel->Stop();
            // A kit that did not report the end leaves the voice to us.
            if (m_Channels.First() == channel)
            {
                channel->m_ChannelsNode.RemoveFromList();
                DeleteLabelled(channel, kMemAudio);
            }
        }
    }
    m_PendingChannels.Clear();
    if (m_Ref != nullptr)
    {
        // The target is cleared before the instance gives up its own count. Handles that still
        // hold the block then find null instead of a destroyed instance.
        m_Ref->target = nullptr;
        m_Ref->Release();
        m_Ref = nullptr;
    }
    LeaveSiblings();
    // At most one kit sound is released. When m_FSB is set, m_Sound is one of its subsounds and
    // goes with it; when m_FSB is null, m_Sound was opened directly and is owned here.
    if (m_FSB != nullptr)
        CheckFMODResult(m_FSB->release());
    else if (m_Sound != nullptr)
        CheckFMODResult(m_Sound->release());
    m_Node.RemoveFromList();
    if (m_ClipRef != nullptr)
        m_ClipRef->Release();
    m_ClipRef = nullptr;
}

void SoundHandle::Instance::JoinSiblings(Instance& other)
{
    // Siblings form a ring, and an instance on its own points to itself. It leaves its present
    // ring first, or its old neighbours would keep pointing at it.
    LeaveSiblings();
    m_SiblingNext = other.m_SiblingNext;
    m_SiblingPrev = &other;
    // Has to run before the next line overwrites other.m_SiblingNext, which is still needed to
    // reach the old neighbour. Joining C to A in the ring A, B gives A, C, B.
    other.m_SiblingNext->m_SiblingPrev = this;
    other.m_SiblingNext = this;
}

void SoundHandle::Instance::LeaveSiblings()
{
    // In a ring of one these writes land on the instance itself and change nothing, so leaving
    // twice is harmless. That happens when a sound is disposed and later destroyed.
    m_SiblingPrev->m_SiblingNext = m_SiblingNext;
    m_SiblingNext->m_SiblingPrev = m_SiblingPrev;
    m_SiblingPrev = m_SiblingNext = this;
}

FMOD::RESULT SoundHandle::Instance::UpdateLoadState()
{
    CheckMainThread("FMOD_RESULT __thiscall SoundHandle::Instance::UpdateLoadState(void)");
    using namespace SoundHandleShared;
    // Each call moves the load forward by at most one state: base, then subsound, then loaded, or
    // failed from either. The returned result tells whether the poll itself worked. A load that
    // fails is reported through m_LoadState while the return value is OK.
    int state = FMOD::OPENSTATE_READY;
    if (m_LoadState == kLoadingBase)
    {
        const FMOD::RESULT result = m_FSB->getOpenState(&state, nullptr, nullptr);
        if (result != FMOD::OK)
            return result;
        if (state == FMOD::OPENSTATE_ERROR)
            m_LoadState = kLoadFailed;
        if (state != FMOD::OPENSTATE_READY)
            return FMOD::OK;
        int subsounds = 0;
        FMOD::Sound* subsound = nullptr;
        CheckFMODResultAs(m_FSB->getNumSubSounds(&subsounds), "sound->getNumSubSounds (&numSubSounds)");
        // An index within range picks that subsound, which then has to become ready in its turn.
        // With 3 subsounds, index 2 is taken, while 3 or -1 falls through to using the opened
        // sound itself.
        if (m_SubsoundIndex >= 0 && m_SubsoundIndex < subsounds &&
            m_FSB->getSubSound(m_SubsoundIndex, &subsound) == FMOD::OK && subsound != nullptr)
        {
            m_Sound = subsound;
            m_LoadState = kLoadingSubsound;
        }
        else
        {
            // Ownership moves from m_FSB to m_Sound. If both stayed set, the sound would be
            // treated as a container with a subsound in it.
            m_Sound = m_FSB;
            m_FSB = nullptr;
            CheckFMODResult(m_Sound->setUserData(&m_UserData));
            m_LoadState = kLoaded;
        }
        return FMOD::OK;
    }
    if (m_LoadState == kLoadingSubsound)
    {
        const FMOD::RESULT result = m_Sound->getOpenState(&state, nullptr, nullptr);
        if (result != FMOD::OK)
            return result;
        if (state == FMOD::OPENSTATE_READY)
        {
            CheckFMODResult(m_Sound->setUserData(&m_UserData));
            m_LoadState = kLoaded;
        }
        else if (state == FMOD::OPENSTATE_ERROR)
            m_LoadState = kLoadFailed;
    }
    return FMOD::OK;
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    CheckMainThread("void __thiscall SoundHandle::Instance::ReleaseIfNotReferenced(void)");
    // A count of 1 is the instance's own reference, so no handle is left, including the one a
    // voice can hold in m_SoundHandle. Sounds that are still loading are left alone here and stay
    // in the loading list.
    if (m_Ref == nullptr || m_Ref->GetCount() != 1)
        return;
    if (m_LoadState == SoundHandleShared::kLoaded || m_LoadState == SoundHandleShared::kLoadFailed)
        if (SoundManager* manager = GetSoundManager())
            manager->DisposeSound(this);
}

void SoundHandle::Instance::Dispose()
{
    CheckMainThread("void __thiscall SoundHandle::Instance::Dispose(void)");
    // Keeps the count above 1 while voices stop. A stopped voice may drop its own handle, and
    // without this one that could queue the sound in the middle of the loop.
    SoundHandle keep(this);
    m_Channels.ForEach([](SoundChannelInstance& channel) { channel.Stop(); });
    if (m_Ref != nullptr)
    {
        m_Ref->target = nullptr;
        m_Ref->Release();
        m_Ref = nullptr;
    }
    LeaveSiblings();
    // Only queues the instance, so it still exists when this method returns. Deletion comes in a
    // later pass over the disposed list, which also allows Dispose to be called while a list of
    // sounds is being walked.
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
    // The temporary handle's block lost its target above; dropping it
    // touches nothing of this instance.
}

namespace
{
// Plays the sound on a free kit channel, paused, and binds it; the
// messages of the failures as the sound layer logs them.
enum class PlayOutcome
{
    // CreateChannel deletes a voice whose outcome is failed and keeps a deferred one in the
    // pending list. StartPendingChannels takes a voice off that list only when it was bound.
    kBound,
    kDeferred,
    kFailed,
};

PlayOutcome PlayOnKit(SoundHandle::Instance& instance, SoundChannelInstance& channel)
{
    FMOD::System* system = KitSystem();
    FMOD::Channel kitChannel;
    // The third argument starts the channel paused, so that the voice's settings can be sent
    // before anything is heard. The caller's pause state is applied afterwards.
    const FMOD::RESULT result = system != nullptr
                                    ? system->playSound(FMOD::CHANNEL_FREE, instance.m_Sound, true, &kitChannel)
                                    : FMOD::ERR_UNINITIALIZED;
    // An OK result alone is not enough: the handle must also have been filled in with a system, or
    // there is nothing to bind.
    if (result == FMOD::OK && kitChannel.m_System != nullptr)
    {
        // kitChannel is a local, so the pointer is good only during this call and the voice has to
        // copy what it needs from it.
        channel.SetFMODChannel(&kitChannel);
        return PlayOutcome::kBound;
    }
    if (result == FMOD::ERR_CHANNEL_ALLOC)
    {
        WarningStringObject("Ran out of virtual channels. Sound will not be played.", instance.GetClip());
        return PlayOutcome::kFailed;
    }
    if (result == FMOD::ERR_NOT_READY)
    {
        WarningString(FormatString("Streaming system overload -- deferring playback. FMOD Error: %s", KitText(result)));
        return PlayOutcome::kDeferred;
    }
    ErrorString(FormatString("Sound could not be played. FMOD Error: %s", KitText(result)));
    return PlayOutcome::kFailed;
}
} // namespace

SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    CheckMainThread("class SoundChannel __thiscall SoundHandle::Instance::CreateChannel(class SoundHandle &,bool)");
    using namespace SoundHandleShared;
    if (m_Disposed)
    {
        ErrorString("Error: Trying to play disposed sound!\n");
        return SoundChannel();
    }
    SoundManager* manager = GetSoundManager();
    // With this flag a sound carries one voice per instance. If a voice exists already, a fresh
    // instance of the same resource is opened for the new one. The last argument forces that;
    // otherwise GetHandle could return an existing shared sound.
    if ((m_Flags & kSoundInstancePerChannel) != 0 && !m_Channels.Empty() && manager != nullptr)
    {
        SoundHandle sibling = manager->GetHandle(m_Resource, m_SubsoundIndex, m_Mode, m_Flags, GetClip(), true);
        Instance* created = sibling.GetInstance();
        if (created == nullptr)
            return SoundChannel();
        // Joined before the load state is checked. That is fine for a failed instance too, since
        // Dispose takes it out of the ring again.
        created->JoinSiblings(*this);
        if (created->m_LoadState == kLoadFailed)
        {
            created->Dispose();
            return SoundChannel();
        }
        // Replaces the caller's handle, so from here on it refers to the sibling. The recursive
        // call below goes no deeper, because the new instance has no voices yet.
        handle = sibling;
        if (created->m_LoadState == kLoaded)
            return created->CreateChannel(handle, paused);
        SoundChannel channel = SoundChannel::Create(handle, paused);
        // The voice joins two lists: the pending one, so that it starts when the load completes,
        // and the voice list, so that disposing the sound reaches it.
        created->m_PendingChannels.PushBack(channel->m_PendingNode);
        created->m_Channels.PushBack(channel->m_ChannelsNode);
        return channel;
    }
    SoundChannel channel = SoundChannel::Create(handle, paused);
    if (!channel.IsValid())
        return channel;
    if (m_LoadState == kLoaded)
    {
        switch (PlayOnKit(*this, *channel.GetInstance()))
        {
        case PlayOutcome::kBound:
            break;
        case PlayOutcome::kDeferred:
            // The voice stays valid and is returned to the caller although no kit channel is bound
            // yet. Settings made in the meantime collect in its parameter buffer.
            m_PendingChannels.PushBack(channel->m_PendingNode);
            break;
        case PlayOutcome::kFailed:
            // Nothing else would end the voice that was never bound.
            DeleteLabelled(channel.GetInstance(), kMemAudio);
            return SoundChannel();
        }
    }
    else if (m_LoadState == kLoadingBase || m_LoadState == kLoadingSubsound)
        m_PendingChannels.PushBack(channel->m_PendingNode);
    // Reached by bound, deferred and still loading voices alike. A failed one has returned above
    // and must not be linked, since it has been deleted.
    m_Channels.PushBack(channel->m_ChannelsNode);
    return channel;
}

// Creating kit sounds.

FMOD::RESULT CreateFMODSound(SoundHandle::Instance** out, const char* name, unsigned mode, SampleClip* clip,
                             uint64_t length, uint64_t fileOffset, FMOD::CREATESOUNDEXINFO* exinfo)
{
    if (out == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    *out = nullptr;
    FMOD::System* system = KitSystem();
    if (system == nullptr)
        return FMOD::ERR_UNINITIALIZED;
    // Used when the caller passes no exinfo. A caller's own struct is written to as well: userdata
    // is replaced, and the suggested type is reset if the first attempt fails on the format.
    FMOD::CREATESOUNDEXINFO local{};
    if (exinfo == nullptr)
    {
        local.cbsize = int(sizeof(local));
        local.length = length;
        local.fileoffset = fileOffset;
        if ((mode & FMOD::NONBLOCKING) == 0)
            local.suggestedsoundtype = FMOD::SOUND_TYPE_FSB;
        exinfo = &local;
    }
    SoundHandle::Instance* instance = NewLabelled<SoundHandle::Instance>(kMemAudio);
    if (instance == nullptr)
        return FMOD::ERR_MEMORY;
    // Provisional for blocking opens: IntegrateFMODSound later overwrites it with the final state.
    instance->m_LoadState =
        (mode & FMOD::NONBLOCKING) != 0 ? SoundHandleShared::kLoadingBase : SoundHandleShared::kLoadingSubsound;
    instance->m_Mode = mode;
    if (clip != nullptr && clip->m_Ref != nullptr)
    {
        // Holds a counted reference to the clip's block, not the clip itself, so the clip can go
        // away while the sound lives. The instance's destructor releases it.
        instance->m_ClipRef = clip->m_Ref;
        instance->m_ClipRef->Retain();
    }
    // Set before the open starts, so that kit callbacks running during the open can already find
    // the instance.
    exinfo->userdata = &instance->m_UserData;
    FMOD::Sound* sound = nullptr;
    FMOD::RESULT result = system->createSound(name, mode, exinfo, &sound);
    // A format error may only mean that the suggested type was wrong, so the open is tried once
    // more with the kit detecting the type itself. Other errors are not retried.
    if (result == FMOD::ERR_FORMAT)
    {
        exinfo->suggestedsoundtype = FMOD::SOUND_TYPE_UNKNOWN;
        result = system->createSound(name, mode, exinfo, &sound);
    }
    if (result != FMOD::OK || sound == nullptr)
    {
        // With file callbacks of its own the name is the caller's handle, not
        // a text; a download not ready yet is tried again later, unreported.
        const bool ownFiles = exinfo->useropen != nullptr;
        if (!(ownFiles && result == FMOD::ERR_NOT_READY))
            ErrorString(FormatString(
                "Error: Cannot create FMOD::Sound instance for resource %s, (%s)",
                ownFiles ? (clip != nullptr ? clip->GetName() : "") : (name != nullptr ? name : ""), KitText(result)));
        DeleteLabelled(instance, kMemAudio);
        // An OK result without a sound is turned into an error, so callers need to compare only
        // with OK. The deleted instance had no kit sound yet, so its destructor releases none.
        return result != FMOD::OK ? result : FMOD::ERR_INTERNAL;
    }
    // A new sound is stored as the container first. The callers then decide whether a subsound is
    // used or the sound itself moves to m_Sound.
    instance->m_FSB = sound;
    *out = instance;
    return FMOD::OK;
}

// The manager.

SoundManager* GetSoundManager()
{
    return s_SoundManager;
}

void SetSoundManager(SoundManager* manager)
{
    s_SoundManager = manager;
}

SoundManager::SoundManager()
{
    // A static function is registered, and it finds the manager through GetSoundManager when the
    // event fires. The manager must therefore also be set with SetSoundManager, or the event does
    // nothing.
    GetGlobalCallbacks().exitPlayMode.Register(&SoundManager::OnExitPlayModeStatic);
}

void SoundManager::OnExitPlayModeStatic()
{
    if (SoundManager* manager = GetSoundManager())
        manager->OnExitPlayMode();
}

SoundManager::~SoundManager()
{
    GetGlobalCallbacks().exitPlayMode.Unregister(&SoundManager::OnExitPlayModeStatic);
    FMOD::System* system = KitSystem();
    // Pending opens are driven to their end first, with Update polling them and the kit's update
    // letting them proceed. Without a system, or when its update fails, the loop gives up and the
    // remaining sounds are queued for disposal as they are.
    while (!m_LoadingSounds.Empty())
    {
        Update();
        if (system == nullptr || system->update() != FMOD::OK)
            break;
    }
    m_LoadingSounds.ForEach([this](SoundHandle::Instance& instance) { DisposeSound(&instance); });
    m_LoadedSounds.ForEach([](SoundHandle::Instance& instance) { instance.Dispose(); });
    // Must follow the two loops above, which only queue sounds. Once it returns, the disposed list
    // is empty.
    FlushDisposedSounds();
    m_AllChannels.Clear();
    m_ModifiedClips.Clear();
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subsoundIndex, unsigned mode, unsigned flags,
                                    SampleClip* clip, bool forceNew)
{
    CheckMainThread("class SoundHandle __thiscall SoundManager::GetHandle(const struct StreamedResource &,int,unsigned "
                    "int,unsigned int,class SampleClip *,bool)");
    // Only sounds that are loaded and flagged as shared are reused, and resource, subsound and
    // mode must all match. A matching sound that is still loading is not found, so a second
    // request during that time opens it again.
    if (!forceNew)
    {
        SoundHandle::Instance* found = nullptr;
        m_LoadedSounds.ForEach(
            [&](SoundHandle::Instance& instance)
            {
                if (found == nullptr && instance.m_Resource == resource && instance.m_SubsoundIndex == subsoundIndex &&
                    instance.m_Mode == mode && (instance.m_Flags & kSoundShared) != 0)
                    found = &instance;
            });
        if (found != nullptr)
            return SoundHandle(found);
    }
    SoundHandle::Instance* instance = nullptr;
    // The whole 64-bit region is handed on.
    if (CreateFMODSound(&instance, resource.m_Source.CStr(), mode, clip, resource.m_Size, resource.m_Offset, nullptr) !=
        FMOD::OK)
        return SoundHandle();
    instance->m_SubsoundIndex = subsoundIndex;
    return IntegrateFMODSound(instance, resource, flags, subsoundIndex, SoundHandleShared::kLoadingBase);
}

SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource,
                                             unsigned flags, int subsoundIndex, SoundHandleShared::LoadState state)
{
    CheckMainThread("class SoundHandle __thiscall SoundManager::IntegrateFMODSound(class SoundHandle::Instance *,const "
                    "struct StreamedResource &,unsigned int,int,enum SoundHandleShared::LoadState)");
    using namespace SoundHandleShared;
    if (instance == nullptr)
        return SoundHandle();
    instance->m_SubsoundIndex = subsoundIndex;
    // A blocking open has finished by now, so the subsound is chosen at once, by the same rule
    // UpdateLoadState applies to nonblocking ones. The sound then goes straight to the loaded
    // list.
    if ((instance->m_Mode & FMOD::NONBLOCKING) == 0 && state == kLoadingBase)
    {
        FMOD::Sound* base = instance->m_FSB;
        int subsounds = 0;
        FMOD::Sound* subsound = nullptr;
        CheckFMODResultAs(base->getNumSubSounds(&subsounds), "sound->getNumSubSounds (&numSubSounds)");
        if (subsounds > 0 && subsoundIndex >= 0 && subsoundIndex < subsounds &&
            base->getSubSound(subsoundIndex, &subsound) == FMOD::OK && subsound != nullptr)
            instance->m_Sound = subsound;
        else
        {
            instance->m_Sound = base;
            instance->m_FSB = nullptr;
        }
        state = kLoaded;
    }
    instance->m_Flags = flags;
    instance->m_LoadState = state;
    instance->m_Resource = resource;
    // For a nonblocking open m_Sound is still null at this point; UpdateLoadState sets the user
    // data when the load completes.
    if (instance->m_Sound != nullptr)
        CheckFMODResult(instance->m_Sound->setUserData(&instance->m_UserData));
    (state == kLoaded ? m_LoadedSounds : m_LoadingSounds).PushBack(instance->m_Node);
    SampleClip* clip = instance->GetClip();
    FMOD::Sound* looped = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    // The loop range is moved past the frames skipped at the start. A clip of 2 seconds at 44100
    // Hz has 88200 frames, so its loop runs from 2112 to 90312.
    if (clip != nullptr && clip->m_CompressionFormat == kAACCompressionFormat && looped != nullptr)
        CheckFMODResult(looped->setLoopPoints(kAACSkippedFrames, FMOD::TIMEUNIT_PCM,
                                              kAACSkippedFrames + unsigned(float(clip->m_Frequency) * clip->m_Length),
                                              FMOD::TIMEUNIT_PCM));
    return SoundHandle(instance);
}

SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance* instance, unsigned flags, SampleClip*)
{
    CheckMainThread("class SoundHandle __thiscall SoundManager::GetHandleFromFMODSound(class SoundHandle::Instance "
                    "*,unsigned int,class SampleClip *)");
    if (instance == nullptr || (instance->m_FSB == nullptr && instance->m_Sound == nullptr))
        return SoundHandle();
    SoundHandle::Instance* found = nullptr;
    // If a loaded instance already wraps the same kit sound, its handle is returned, which avoids
    // two instances owning one kit sound.
    if (instance->m_Sound != nullptr)
        m_LoadedSounds.ForEach(
            [&](SoundHandle::Instance& loaded)
            {
                if (found == nullptr && loaded.m_Sound == instance->m_Sound)
                    found = &loaded;
            });
    if (found != nullptr)
        return SoundHandle(found);
    // IntegrateFMODSound expects a sound in the loading state to be in m_FSB, so one stored in
    // m_Sound is moved there. The index -1 passed below matches no subsound, so the sound itself
    // ends up being used.
    if (instance->m_FSB == nullptr)
    {
        instance->m_FSB = instance->m_Sound;
        instance->m_Sound = nullptr;
    }
    return IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandleShared::kLoadingBase);
}

FMOD::RESULT SoundManager::CreateSoundInternal(const char* name, unsigned mode, FMOD::CREATESOUNDEXINFO* exinfo,
                                               SoundHandle& out, unsigned flags, SampleClip* clip)
{
    CheckMainThread("FMOD_RESULT __thiscall SoundManager::CreateSoundInternal(const char *,unsigned "
                    "int,FMOD_CREATESOUNDEXINFO *,class SoundHandle &,unsigned int,class SampleClip *)");
    SoundHandle::Instance* instance = nullptr;
    const FMOD::RESULT result = CreateFMODSound(&instance, name, mode, clip, 0, 0, exinfo);
    if (result != FMOD::OK)
    {
        out = SoundHandle();
        return result;
    }
    // The sound is played as opened and subsounds are not looked for, so it moves to m_Sound right
    // away. Leaving it in m_FSB would give IntegrateFMODSound no sound to attach the user data to.
    instance->m_Sound = instance->m_FSB;
    instance->m_FSB = nullptr;
    out = IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandleShared::kLoaded);
    return FMOD::OK;
}

void SoundManager::UpdateChannels()
{
    CheckMainThread("void __thiscall SoundManager::UpdateChannels(void)");
    m_AllChannels.ForEach([](SoundChannelInstance& channel) { channel.RetryBufferedPositions(); });
}

void SoundManager::StartPendingChannels(SoundHandle::Instance& instance)
{
    // Together these two tell a sound nobody waited for from one whose voices were all stopped
    // during the load. No voices: kept. Two voices, one stopped: kept. Two voices, both stopped:
    // disposed.
    bool any = false;
    bool allStopped = true;
    instance.m_PendingChannels.ForEach(
        [&](SoundChannelInstance& channel)
        {
            any = true;
            if (channel.m_StoppedBeforeStart)
            {
                channel.m_PendingNode.RemoveFromList();
                return;
            }
            allStopped = false;
            if (PlayOnKit(instance, channel) != PlayOutcome::kBound)
                return;
            // Runs only for a bound voice, whose kit channel was started paused; the pause state
            // goes last so that the volume is already right when it becomes audible.
            channel.UpdateVolume();
            channel.UpdatePauseState();
            channel.m_PendingNode.RemoveFromList();
        });
    if (any && allStopped)
        DisposeSound(&instance);
    else
        m_LoadedSounds.PushBack(instance.m_Node);
}

void SoundManager::Update()
{
    CheckMainThread("void __thiscall SoundManager::Update(void)");
    UpdateChannels();
    int loading = 0;
    // The body can move the current instance to the loaded or disposed list, so the walk has to
    // cope with the current node leaving.
    m_LoadingSounds.ForEach(
        [&](SoundHandle::Instance& instance)
        {
            ++loading;
            ++instance.m_PollCount;
            instance.UpdateLoadState();
            if (instance.m_LoadState == SoundHandleShared::kLoaded)
                StartPendingChannels(instance);
            else if (instance.m_LoadState == SoundHandleShared::kLoadFailed)
                instance.Dispose();
        });
    int disposed = 0, stillLoading = 0;
    // Runs after the loading pass, so a sound whose load failed above is disposed and deleted
    // within the same Update. Pointers to instances must not be kept across this call.
    m_DisposedSounds.ForEach(
        [&](SoundHandle::Instance& instance)
        {
            ++disposed;
            if (instance.m_LoadState == SoundHandleShared::kLoaded ||
                instance.m_LoadState == SoundHandleShared::kLoadFailed)
                DeleteLabelled(&instance, kMemAudio);
            else
            {
                // An instance that is still opening is only polled, and deleted in a later pass.
                // If each step is ready at once, a sound waiting for its base takes three passes:
                // to the subsound, to loaded, then deletion.
                ++stillLoading;
                instance.UpdateLoadState();
            }
        });
    m_StatLoading = loading;
    m_StatLoaded = m_LoadedSounds.Count();
    m_StatDisposed = disposed;
    m_StatDisposedLoading = stillLoading;
}

void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    CheckMainThread("void __thiscall SoundManager::DisposeSound(class SoundHandle::Instance *)");
    // Queuing twice has no effect. The flag also makes CreateChannel refuse the sound. Voices are
    // not stopped and handles are not emptied here; Dispose does that before it calls this method.
    if (instance == nullptr || instance->m_Disposed)
        return;
    instance->m_Disposed = true;
    m_DisposedSounds.PushBack(instance->m_Node);
}

void SoundManager::FlushDisposedSounds()
{
    CheckMainThread("void __thiscall SoundManager::FlushDisposedSounds(void)");
    FMOD::System* system = KitSystem();
    bool first = true;
    // Blocks the calling thread until the queue is empty. The first pass runs without a wait, and
    // each further one waits at least 10 ms, so three passes take 20 ms or more. The kit's update
    // is called here because opens need it to advance.
    while (!m_DisposedSounds.Empty())
    {
        if (!first)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        first = false;
        Update();
        if (system != nullptr)
            system->update();
        else if (!m_DisposedSounds.Empty())
        {
            // Without a kit nothing can finish opening: free what is left.
            m_DisposedSounds.ForEach([](SoundHandle::Instance& i) { DeleteLabelled(&i, kMemAudio); });
        }
    }
}

void SoundManager::UnloadClip(SampleClip& clip)
{
    CheckMainThread("void __thiscall SoundManager::UnloadClip(class SampleClip *)");
    auto unload = [&](SoundHandle::Instance& instance)
    {
        // Sounds are matched by resource, not by clip, so sounds made through another clip with
        // the same resource are disposed too.
        if (instance.m_Resource == clip.m_Resource)
            instance.Dispose();
    };
    m_LoadingSounds.ForEach(unload);
    m_LoadedSounds.ForEach(unload);
    // Frees every queued sound, not just this clip's, and returns only when they are gone.
    // Skipping it would leave the resource open until later Update calls.
    FlushDisposedSounds();
    clip.m_ModifiedNode.RemoveFromList();
}

void SoundManager::RegisterModifiedClip(SampleClip& clip)
{
    CheckMainThread("void __thiscall SoundManager::RegisterModifiedClip(class SampleClip *)");
    // Unlinked first, so a clip registered twice is in the list once, at its end.
    clip.m_ModifiedNode.RemoveFromList();
    m_ModifiedClips.PushBack(clip.m_ModifiedNode);
}

void SoundManager::UnregisterModifiedClip(SampleClip& clip)
{
    clip.m_ModifiedNode.RemoveFromList();
}

void SoundManager::OnExitPlayMode()
{
    CheckMainThread("void __thiscall SoundManager::OnExitPlayMode(void)");
    m_ModifiedClips.ForEach(
        [this](SampleClip& clip)
        {
            // A preloaded clip gets the samples its file holds back.
            if (clip.m_PreloadAudioData)
            {
                // Taken off the list even when it is not persistent and so not reloaded. In the
                // other branch UnloadClip does the removal.
                clip.m_ModifiedNode.RemoveFromList();
                if (clip.IsPersistent())
                    GetObjectLoader().ReloadFromDisk(&clip);
                return;
            }
            // This only warns; the clip is unloaded either way, and UnloadClip then waits for the
            // open to finish.
            if (clip.GetLoadState() != SoundHandleShared::kLoaded &&
                clip.GetLoadState() != SoundHandleShared::kLoadFailed &&
                clip.GetLoadState() != SoundHandleShared::kLoadNone)
                WarningString(
                    "Dynamically unloading a sound that hasn't finished loading yet. If you see this message a "
                    "lot, some scripts may be doing too many dynamic load/unload operations which will "
                    "negatively affect performance.");
            UnloadClip(clip);
        });
}

// Sample data.

namespace
{
bool AcceptedFormat(int format)
{
    return format == FMOD::SOUND_FORMAT_PCM8 || format == FMOD::SOUND_FORMAT_PCM16 ||
           format == FMOD::SOUND_FORMAT_PCM24 || format == FMOD::SOUND_FORMAT_PCMFLOAT;
}

int64_t SaturatedProduct(float value, double scale, int64_t low, int64_t high)
{
    const double product = double(value) * scale;
    // NaN has to be caught first, because it fails both comparisons below and converting it to an
    // integer is undefined. Infinities are handled by the limits.
    if (std::isnan(product))
        return 0;
    // Limits are tested before the cast, since a value out of range could not be converted. For 8
    // bits, 1.0 gives 128 and is held at 127, -1.0 gives exactly -128, and -0.3 gives -38.4, which
    // becomes -38.
    if (product >= double(high))
        return high;
    if (product <= double(low))
        return low;
    return int64_t(product); // truncated toward zero
}
} // namespace

// Float values into a sample's format: products are truncated toward zero
// and saturated to the format's range.
void ConvertFromFloat(int format, const float* first, const float* last, void* destination)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (const float* at = first; at != last; ++at)
    {
        switch (format)
        {
        case FMOD::SOUND_FORMAT_PCM8:
            *reinterpret_cast<int8_t*>(out) = int8_t(SaturatedProduct(*at, 128.0, -128, 127));
            out += 1;
            break;
        case FMOD::SOUND_FORMAT_PCM16:
        {
            // Copied with memcpy since the destination is a byte pointer that need not be aligned
            // for 16-bit access.
            const int16_t v = int16_t(SaturatedProduct(*at, 32768.0, -32768, 32767));
            std::memcpy(out, &v, 2);
            out += 2;
            break;
        }
        case FMOD::SOUND_FORMAT_PCM24:
        {
            // Written as three bytes, lowest first. The value 0.5 becomes 4194304, or 0x400000,
            // and is stored as 00 00 40.
            const int32_t v = int32_t(SaturatedProduct(*at, 8388608.0, -8388608, 8388607));
            out[0] = uint8_t(v & 0xFF);
            out[1] = uint8_t((v >> 8) & 0xFF);
            out[2] = uint8_t((v >> 16) & 0xFF);
            out += 3;
            break;
        }
        // Floats are copied bit for bit, so values outside -1 to 1 are kept and not saturated.
        case FMOD::SOUND_FORMAT_PCMFLOAT:
            std::memcpy(out, at, 4);
            out += 4;
            break;
        default:
            return;
        }
    }
}

void ConvertToFloat(int format, const uint8_t* first, const uint8_t* last, float* destination)
{
    const unsigned size = FMOD::BytesPerValue(format);
    if (!AcceptedFormat(format) || size == 0)
    {
        ErrorString("Conversion from this format NOT supported");
        return;
    }
    // Only whole values are read; leftover bytes at the end are ignored. Dividing by the full
    // negative range maps the lowest integer to exactly -1.0, while the highest stays just below
    // 1.0, such as 127 / 128 = 0.9921875.
    for (const uint8_t* at = first; at + size <= last; at += size)
    {
        switch (format)
        {
        case FMOD::SOUND_FORMAT_PCM8:
            *destination++ = float(*reinterpret_cast<const int8_t*>(at)) * (1.0f / 128.0f);
            break;
        case FMOD::SOUND_FORMAT_PCM16:
        {
            int16_t v;
            std::memcpy(&v, at, 2);
            *destination++ = float(v) * (1.0f / 32768.0f);
            break;
        }
        case FMOD::SOUND_FORMAT_PCM24:
        {
            int32_t v = int32_t(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16);
            // Extends the sign from bit 23 to the upper byte. The bytes 00 00 C0 give 0xC00000,
            // which becomes -4194304 and then -0.5; without this step the result would be 1.5.
            if ((v & 0x800000) != 0)
                v |= int32_t(0xFF000000u);
            *destination++ = float(v) * (1.0f / 8388608.0f);
            break;
        }
        // Only float samples get here, because AcceptedFormat has already turned away the rest.
        default:
            std::memcpy(destination++, at, 4);
            break;
        }
    }
}

namespace
{
const char* ClipName(const SoundHandle::Instance& instance)
{
    SampleClip* clip = instance.GetClip();
    return clip != nullptr ? clip->GetName() : "[UNLOADED]";
}

// A lock can return two ranges, because a region that runs past the end of the sound continues at
// its start. ptr2 is null when one range is enough. Lengths are in bytes.
struct LockedRegion
{
    void* ptr1 = nullptr;
    void* ptr2 = nullptr;
    unsigned len1 = 0;
    unsigned len2 = 0;
    unsigned valueBytes = 0;
    unsigned channels = 0;
    int format = 0;
};

// Steps 1 to 6 shared by both directions; false when refused.
bool LockSampleRegion(const SoundHandle::Instance* instance, bool writing, unsigned& frames, unsigned offset,
                      LockedRegion& region)
{
    if (instance == nullptr || instance->m_Sound == nullptr)
        return false;
    SampleClip* clip = instance->GetClip();
    if ((instance->m_Mode & FMOD::CREATESTREAM) != 0)
    {
        ErrorStringObject(writing ? "Cannot set data on streamed samples. If the AudioClip was created via "
                                    "AudioClip.Create and no PCM read callback was provided, the 'stream' argument "
                                    "must be false. For a disk-based AudioClip changing the load type to "
                                    "DecompressOnLoad on the AudioClip will allow modification of the data."
                                  : "Cannot get data from streamed samples. If the AudioClip was created via "
                                    "AudioClip.Create and no PCM read callback was provided, the 'stream' argument "
                                    "must be false. For a disk-based AudioClip changing the load type to "
                                    "DecompressOnLoad on the AudioClip will allow modification of the data.",
                          clip);
        return false;
    }
    if (writing && (instance->m_Flags & kSoundShared) != 0)
    {
        ErrorStringObject("Cannot set data on shared sample", clip);
        return false;
    }
    int format = 0, channels = 0, bits = 0;
    CheckFMODResultAs(instance->m_Sound->getFormat(NULL, &format, &channels, &bits),
                      "instance->m_Sound->getFormat(NULL, &format, &numChannels, &bitsPerSample)");
    if (!AcceptedFormat(format) || channels < 1 || bits < 8)
    {
        ErrorStringObject(writing ? "Cannot set data on compressed samples. Changing the load type to "
                                    "DecompressOnLoad on the AudioClip will fix this."
                                  : "Cannot get data on compressed samples. Changing the load type to "
                                    "DecompressOnLoad on the AudioClip will fix this.",
                          clip);
        return false;
    }
    unsigned clipSampleCount = 0;
    CheckFMODResultAs(instance->m_Sound->getLength(&clipSampleCount, FMOD::TIMEUNIT_PCM),
                      "instance->m_Sound->getLength(&clipSampleCount, FMOD_TIMEUNIT_PCM)");
    // frames is changed for the caller too, and GetData relies on the reduced value. For a clip of
    // 1000 frames, a request for 1500 becomes 1000; the message reports 500 discarded when writing
    // and 1000 copied when reading.
    if (frames > clipSampleCount)
    {
        if (writing)
            WarningString(FormatString("Data too long to fit the audioclip: %s. %i sample(s) discarded",
                                       ClipName(*instance), int(frames - clipSampleCount)));
        else
            WarningString(FormatString("Data longer than the AudioClip: %s. %i sample(s) copied", ClipName(*instance),
                                       int(clipSampleCount)));
        frames = clipSampleCount;
    }
    region.format = format;
    region.valueBytes = unsigned(bits / 8);
    region.channels = unsigned(channels);
    // A frame holds one value per channel, so 16-bit stereo has 4 bytes and an offset of 100
    // frames is byte 400. The 64-bit type keeps large products from wrapping.
    const uint64_t frameBytes = uint64_t(region.channels) * region.valueBytes;
    const FMOD::RESULT result = instance->m_Sound->lock(uint64_t(offset) * frameBytes, uint64_t(frames) * frameBytes,
                                                        &region.ptr1, &region.ptr2, &region.len1, &region.len2);
    CheckFMODResult(result);
    // After true the region is locked, and the caller has to unlock it with the same pointers and
    // lengths. After false nothing is locked.
    return result == FMOD::OK;
}
} // namespace

bool SoundHandleAPI::SetData(const float* data, unsigned frames, unsigned offset)
{
    CheckMainThread("bool __thiscall SoundHandleAPI::SetData(const float *,unsigned int,unsigned int)");
    auto* instance = static_cast<SoundHandle::Instance*>(this);
    LockedRegion region;
    if (data == nullptr || !LockSampleRegion(instance, true, frames, offset, region))
        return false;
    const int format = region.format;
    // Byte lengths become value counts, so 400 bytes of 16-bit samples are 200 floats. The
    // caller's array must hold the reduced frame count times the channels.
    const size_t values1 = region.len1 / region.valueBytes;
    const size_t values2 = region.len2 / region.valueBytes;
    ConvertFromFloat(format, data, data + values1, region.ptr1);
    // The second range continues in data where the first one ended. Writing 200 frames at offset
    // 900 of a 1000-frame clip puts 100 at the end and the other 100 at the start.
    if (region.ptr2 != nullptr)
        ConvertFromFloat(format, data + values1, data + values1 + values2, region.ptr2);
    CheckFMODResultAs(instance->m_Sound->unlock(region.ptr1, region.ptr2, region.len1, region.len2),
                      "instance->m_Sound->unlock(ptr1, ptr2, len1, len2)");
    return true;
}

bool SoundHandleAPI::GetData(float* data, unsigned frames, unsigned offset) const
{
    CheckMainThread("bool __thiscall SoundHandleAPI::GetData(float *,unsigned int,unsigned int) const");
    const auto* instance = static_cast<const SoundHandle::Instance*>(this);
    LockedRegion region;
    if (data == nullptr || !LockSampleRegion(instance, false, frames, offset, region))
        return false;
    const int format = region.format;
    // The size in bytes that the caller's array is taken to hold, based on the frame count after
    // LockSampleRegion has reduced it.
    const uint64_t requested = uint64_t(frames) * region.channels * region.valueBytes;
    const uint8_t* p1 = static_cast<const uint8_t*>(region.ptr1);
    const uint8_t* p2 = static_cast<const uint8_t*>(region.ptr2);
    if (p2 == nullptr)
        ConvertToFloat(format, p1, p1 + region.len1, data);
    else if (uint64_t(region.len1) + region.len2 > requested)
        WarningString(FormatString("Array can not hold the number of samples (%d)",
                                   int(uint64_t(region.len1) + region.len2 - requested)));
    else
    {
        ConvertToFloat(format, p1, p1 + region.len1, data);
        // The destination advances by values, not bytes: after 400 bytes of 16-bit samples the
        // second range starts at data + 200.
        ConvertToFloat(format, p2, p2 + region.len2, data + region.len1 / region.valueBytes);
    }
    // Reached from all three branches above, including the one that only warns, because the lock
    // has been taken by then.
    CheckFMODResultAs(instance->m_Sound->unlock(region.ptr1, region.ptr2, region.len1, region.len2),
                      "instance->m_Sound->unlock(ptr1, ptr2, len1, len2)");
    return true;
}
