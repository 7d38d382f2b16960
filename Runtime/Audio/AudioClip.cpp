/*
 * Gives an audio clip its FMOD sound and answers for its length, format and load state.
 * CreateSound picks the source in a fixed order: a movie, a download, a script, else the stored
 * resource through the sound manager. The first three kinds carry a legacy record, and many
 * getters switch on its presence. FMOD hands the read callbacks just a sound, so they find the
 * clip through its user data under s_StreamedClipLock. A clip being destroyed cuts that path under
 * the same lock before its legacy record is freed.
 */
#include "Runtime/Audio/AudioClip.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/MovieSound.h"
#include "Runtime/Audio/ScriptAudioBufferPool.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
// In bytes, and exclusive: a queue holds at most 65535. For 16-bit stereo at 44100 Hz (176400
// bytes a second) that is about 0.37 seconds of movie sound.
constexpr size_t kQueueLimit = 65536;
// One lock guards the queues of all clips, so hold it just for short work on the vector.
std::mutex s_QueueLock;
// Held by a stream callback (a movie clip's, a script clip's) for as long as
// it reads the clip, and by a clip leaving the stream thread's reach (taken
// before s_QueueLock).
std::mutex s_StreamedClipLock;

// The tracker pair is the plain pair with bit 0x4000 added, and within a pair 0x20 is exchanged
// for 0x40. None of them says how the data is held: CalculateFMODMode adds exactly one creation
// flag.
constexpr unsigned kTrackerHardwareMode = 0x4032;
constexpr unsigned kTrackerSoftwareMode = 0x4052;
constexpr unsigned kHardwareMode = 0x32;
constexpr unsigned kSoftwareMode = 0x52;
constexpr float kShortStreamSeconds = 0.5f;

const char kUnloadingWhileLoading[] =
    "Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, some scripts may "
    "be doing too many dynamic load/unload operations which will negatively affect performance.";
} // namespace

// The manager can be missing, switched off or without an FMOD system; all three count as disabled.
// Methods here ask this before they touch a sound, and several then report success or fall back to
// stored fields.
bool IsAudioDisabledNow()
{
    AudioManager* manager = GetAudioManager();
    return manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr;
}

// The data holder.

SampleClip::SampleClip(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    m_Ref = WeakInstanceRef::Create(this);
    m_ModifiedNode.owner = this;
}

// Repeats the clean-up of BeforeDestroy for a clip that did not go through it. m_Ref is set to
// null after its release in both places, so the reference is released once whichever path runs.
SampleClip::~SampleClip()
{
    m_ModifiedNode.RemoveFromList();
    if (m_Ref != nullptr)
    {
        LeaveStreamer();
        m_Ref->Release();
        m_Ref = nullptr;
    }
}

void SampleClip::BeforeDestroy()
{
    if (SoundManager* manager = GetSoundManager())
        manager->UnregisterModifiedClip(*this);
    if (m_Ref != nullptr)
    {
        LeaveStreamer();
        m_Ref->Release();
        m_Ref = nullptr;
    }
    Super::BeforeDestroy();
}

// Waits for a callback that is reading the clip, then clears the weak reference so that later
// callbacks find no clip. It does not release the reference, and calling it again does no harm,
// which lets the derived destructor call it ahead of the base one.
void SampleClip::LeaveStreamer()
{
    if (m_Ref == nullptr)
        return;
    std::lock_guard<std::mutex> guard(s_StreamedClipLock);
    m_Ref->target = nullptr;
}

int SampleClip::GetLoadState() const
{
    if (IsAudioDisabledNow())
        return 0;
    return m_Sound.GetInstance() != nullptr ? m_Sound.GetInstance()->m_LoadState : 0;
}

// The asset.

template <class TransferFunction> void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // None of these fields is an object reference, so a remap pass skips them. Their order and the
    // Align calls are the stored layout: moving one shifts what is read after it in binary data.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_LoadType, "m_LoadType");
        transfer.Transfer(m_Channels, "m_Channels");
        transfer.Transfer(m_Frequency, "m_Frequency");
        transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
        transfer.Align();
        transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
        transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
        transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
        transfer.Transfer(m_Legacy3D, "m_Legacy3D");
        transfer.Align();
        transfer.Transfer(m_Resource, "m_Resource");
        transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
        transfer.Align();
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

void AudioClip::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<SampleClip>(registry, {271, "SampleClip"});
    RegisterObjectClass<AudioClip>(registry, {83, "AudioClip"});
}

// Adjusts the stored type without changing it. A stereo stream of 0.3 seconds is held compressed
// in memory, while one of exactly 0.5 seconds still streams. With six channels the first branch
// decides alone: compressed in memory becomes streaming if the compression format is not 0, and a
// short stream stays a stream.
int AudioClip::GetEffectiveLoadType() const
{
    if (m_Channels > 2)
        return m_LoadType == kCompressedInMemory && m_CompressionFormat != 0 ? int(kStreaming) : m_LoadType;
    if (m_LoadType == kStreaming && m_Length < kShortStreamSeconds)
        return kCompressedInMemory;
    return m_LoadType;
}

// Builds the mode from a base, an optional background flag and one creation flag. A plain software
// clip that streams and loads in the background gets 0x52 with NONBLOCKING and CREATESTREAM. A
// tracker clip never gets NONBLOCKING; its message is logged on each call, because the mode is not
// cached.
unsigned AudioClip::CalculateFMODMode() const
{
    const bool hardware = m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8;
    unsigned mode;
    if (m_IsTrackerFormat)
    {
        mode = hardware ? kTrackerHardwareMode : kTrackerSoftwareMode;
        if (m_LoadInBackground)
            ErrorStringObject("At present background loading of tracked music files is not supported and will "
                              "therefore block the system. Consider changing the load type of the AudioClip such that "
                              "it is loaded when the scene is initialized.",
                              this);
    }
    else
    {
        mode = hardware ? kHardwareMode : kSoftwareMode;
        if (m_LoadInBackground)
            mode |= FMOD::NONBLOCKING;
    }
    switch (GetEffectiveLoadType())
    {
    case kDecompressOnLoad:
        mode |= FMOD::CREATESAMPLE;
        break;
    case kCompressedInMemory:
        mode |= FMOD::CREATECOMPRESSEDSAMPLE;
        break;
    default:
        mode |= FMOD::CREATESTREAM;
        break;
    }
    return mode;
}

// An FMOD stream can play on one channel at a time, so it needs an instance per channel; tracker
// music held in memory is treated the same way. The stream test reads the mode, so pass the result
// of CalculateFMODMode.
unsigned AudioClip::HandleFlags(unsigned mode) const
{
    const bool trackerInMemory = m_IsTrackerFormat && GetEffectiveLoadType() == kCompressedInMemory;
    return (mode & FMOD::CREATESTREAM) != 0 || trackerInMemory ? unsigned(kSoundInstancePerChannel) : 0u;
}

// Leaves m_Sound as it was when audio is off or the clip has no stored source, so callers must
// check the handle and not assume a load.
void AudioClip::LoadSound()
{
    SoundManager* manager = GetSoundManager();
    if (IsAudioDisabledNow() || manager == nullptr || m_Resource.m_Source.Empty())
        return;
    const unsigned mode = CalculateFMODMode();
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, mode, HandleFlags(mode), this);
}

// An invalid handle means that no sound can be made now. The movie, script and resource branches
// also fill m_Sound, but the download branch just returns its handle, so a caller must assign the
// result.
SoundHandle AudioClip::CreateSound()
{
    if (IsAudioDisabledNow())
        return SoundHandle();
    if (m_LegacyData != nullptr && m_LegacyData->m_Movie != nullptr)
    {
        SoundManager* manager = GetSoundManager();
        // A movie that does not yet know its channels or rate ends here, and the clip's feed state
        // lets IsReadyToPlay try again later.
        if (manager == nullptr || m_Channels < 1 || m_Frequency <= 0)
            return SoundHandle();
        FMOD::CREATESOUNDEXINFO exinfo{};
        exinfo.cbsize = int(sizeof(exinfo));
        exinfo.length = 0xFFFFFFFFu; // as long as the movie queues
        exinfo.numchannels = m_Channels;
        exinfo.defaultfrequency = m_Frequency;
        exinfo.format = FMOD::SOUND_FORMAT_PCM16;
        exinfo.pcmreadcallback = &AudioClip::moviepcmread;
        // FMOD_OPENUSER | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL | FMOD_CREATESTREAM.
        CheckFMODResultAs(manager->CreateSoundInternal(GetName(), 0x4D2u, &exinfo, m_Sound, 0, this),
                          "GetSoundManager()->CreateSoundInternal (GetName(), mode, &exinfo, m_Sound, 0, this)");
        return m_Sound;
    }
    // A movie clip is marked as fed too, so the movie test has to come first. Once its movie is
    // let go, the clip lands here without a data stream.
    if (m_LegacyData != nullptr && m_LegacyData->m_IsFed)
    {
        // A fed clip without a data stream keeps the sound it has.
        if (m_LegacyData->m_DataStream == nullptr)
            return m_Sound;
        AudioClipLegacyData& legacy = *m_LegacyData;
        AudioManager* audio = GetAudioManager();
        SoundManager* manager = GetSoundManager();
        // Unless the clip may stream while downloading, it waits for the complete download. The
        // invalid handle makes ReloadSound keep the clip in its waiting state.
        if (audio == nullptr || manager == nullptr ||
            (!legacy.m_StreamWhileDownloading && !legacy.m_DataStream->IsDownloadComplete()))
            return SoundHandle();
        SoundHandle::Instance* sound =
            audio->CreateSoundFromDownload(legacy.m_DataStream, legacy.m_SoundType, legacy.m_SoundFormat, m_Frequency,
                                           m_Channels, legacy.m_StreamWhileDownloading, legacy.m_FedCompressed, this);
        return sound != nullptr ? manager->GetHandleFromFMODSound(sound, 0, this) : SoundHandle();
    }
    if (m_LegacyData != nullptr && m_LegacyData->m_IsScriptSound)
    {
        SoundManager* manager = GetSoundManager();
        if (manager == nullptr)
            return SoundHandle();
        FMOD::CREATESOUNDEXINFO exinfo{};
        exinfo.cbsize = int(sizeof(exinfo));
        // The length is in bytes, 4 for each float sample: 2 channels of 44100 samples give
        // 352800. Negative counts become 0 before the cast, which would otherwise turn them into
        // huge values.
        exinfo.length =
            uint64_t(std::max(m_Channels, 0)) * uint64_t(std::max(m_LegacyData->m_ScriptLengthSamples, 0)) * 4u;
        exinfo.numchannels = m_Channels;
        exinfo.defaultfrequency = m_Frequency;
        exinfo.format = m_LegacyData->m_SoundFormat;
        exinfo.suggestedsoundtype = m_LegacyData->m_SoundType;
        exinfo.pcmreadcallback = &AudioClip::ScriptPCMReadCallback;
        exinfo.pcmsetposcallback = &AudioClip::ScriptPCMSetPositionCallback;
        // FMOD_OPENUSER | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL, streamed or a sample.
        const unsigned mode = m_LegacyData->m_ScriptStream ? 0x4D2u : 0x552u;
        CheckFMODResultAs(manager->CreateSoundInternal(GetName(), mode, &exinfo, m_Sound, 0, this),
                          "GetSoundManager()->CreateSoundInternal (GetName(), mode, &exinfo, m_Sound, 0, this)");
        return m_Sound;
    }
    LoadSound();
    return m_Sound;
}

// Turns the clip into one whose samples a script supplies, dropping its former sound first. False
// means that audio is off and nothing was changed; true does not promise a valid sound, since the
// result of CreateSound is not checked.
bool AudioClip::InitScriptSound(const char* name, int lengthSamples, int channels, int frequency, bool stream)
{
    if (IsAudioDisabledNow())
        return false;
    AudioClipLegacyData& legacy = EnsureLegacyData();
    Reset();
    m_Sound.Release();
    if (!m_Resource.m_Source.Empty())
        if (SoundManager* manager = GetSoundManager())
            manager->UnloadClip(*this);
    m_Frequency = frequency;
    legacy.m_ScriptLengthSamples = lengthSamples;
    m_Channels = channels;
    // Matches SOUND_FORMAT_PCMFLOAT set below: the script delivers 32-bit floats.
    m_BitsPerSample = 32;
    legacy.m_IsScriptSound = true;
    legacy.m_ScriptStream = stream;
    legacy.m_SoundFormat = FMOD::SOUND_FORMAT_PCMFLOAT;
    // 22050 samples at 44100 Hz last 0.5 seconds; a rate of 0 or less gives 0 and avoids the
    // division.
    m_Length = frequency > 0 ? float(lengthSamples) / float(frequency) : 0.0f;
    SetName(name);
    // Has to come before CreateSound, as FMOD may call the read callback while it is still
    // creating the sound.
    BindScriptCallbacks();
    m_Sound = CreateSound();
    return true;
}

// Looks up everything a script callback needs while still on the calling thread, and stores it in
// the legacy record. TakeScriptCallbackTarget later copies these values, so FMOD's threads do no
// lookups of their own.
void AudioClip::BindScriptCallbacks()
{
    AudioClipLegacyData& legacy = EnsureLegacyData();
    // Without the scripting runtime there is no script to call back.
    if (!GetScriptingBackend().IsRuntimeLoaded())
        return;
    legacy.m_ScriptDomain = ScriptingDomainGet();
    // The script's array exists before a kit thread asks for it.
    AudioManager* manager = GetAudioManager();
    legacy.m_Pool = manager != nullptr ? manager->GetScriptBuffers() : nullptr;
    // Without a managed object there is nobody to call, so the methods are not looked up; the
    // domain and pool are already stored by then.
    if (GetScriptingHandle().GetTarget() == nullptr)
        return;
    legacy.m_PCMReaderInvoker =
        GetScriptingMethod("SorviEngine.dll", "SorviEngine", "AudioClip", "InvokePCMReaderCallback_Internal");
    legacy.m_PCMSetPositionInvoker =
        GetScriptingMethod("SorviEngine.dll", "SorviEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal");
}

namespace
{
const char kReadSignature[] =
    "FMOD_RESULT __stdcall AudioClip::ScriptPCMReadCallback(struct FMOD_SOUND *,void *,unsigned int)";
const char kSetPositionSignature[] =
    "FMOD_RESULT __stdcall AudioClip::ScriptPCMSetPositionCallback(struct FMOD_SOUND *,int,unsigned int,unsigned int)";

// The clip behind a kit sound's user data, or null. Call with
// s_StreamedClipLock held: a clip leaving the stream thread's reach clears
// what this reads under it.
AudioClip* ClipOfUserData(void* userData)
{
    // Either step can come back empty: the user data may no longer resolve to an instance, or the
    // instance may have lost its clip. A clip of another SampleClip kind also yields null through
    // the cast.
    SoundHandle::Instance* instance = SoundUserDataGeneric::Resolve<SoundHandle::Instance>(userData);
    return instance != nullptr ? dynamic_cast<AudioClip*>(instance->GetClip()) : nullptr;
}

// What a script callback needs of its clip, copied under s_StreamedClipLock.
// The script then runs on the copies and reads nothing of the native clip, so
// a destruction waits only for the copying, never for script code: a script
// may block, call back into the engine or need the main thread, where the
// destruction holds the object lock. The managed clip stays reachable from
// the calling thread's stack (the collector scans it) while its script runs.
struct ScriptCallbackTarget
{
    ScriptingDomainPtr domain = nullptr;
    // Null when there was no audio manager at binding time; the read callback then delivers
    // silence.
    ScriptAudioBufferPool* pool = nullptr;
    ScriptingObjectPtr managedClip = nullptr;
    ScriptingMethod reader;
    ScriptingMethod setPosition;
};

// The script clip of a kit sound copied into out; false when there is none
// (a clip without the legacy record is reported with the callback's
// signature, after the lock is let go: a log handler may run scripts).
bool TakeScriptCallbackTarget(FMOD::Sound* sound, const char* signature, ScriptCallbackTarget& out)
{
    void* userData = nullptr;
    if (sound == nullptr || sound->getUserData(&userData) != FMOD::OK)
        return false;
    {
        std::lock_guard<std::mutex> hold(s_StreamedClipLock);
        AudioClip* clip = ClipOfUserData(userData);
        if (clip == nullptr)
            return false;
        if (const AudioClipLegacyData* legacy = clip->GetLegacyData())
        {
            // A movie or downloaded clip has a legacy record but no script, so it is turned away
            // without a message.
            if (!legacy->m_IsScriptSound)
                return false;
            out.domain = legacy->m_ScriptDomain;
            out.pool = legacy->m_Pool;
            out.reader = legacy->m_PCMReaderInvoker;
            out.setPosition = legacy->m_PCMSetPositionInvoker;
            // Fetched while the lock keeps the native clip in place, because the handle belongs to
            // it. The result may be null, which both callbacks check before they call the script.
            out.managedClip = clip->GetScriptingHandle().GetTarget();
            return true;
        }
    }
    ErrorString(FormatString("Trying to call %s on non-legacy AudioClip!", signature));
    return false;
}

// Whether the kit sound still has its clip: one destroyed while its script
// reads is not called again.
bool SoundHasClip(FMOD::Sound* sound)
{
    void* userData = nullptr;
    if (sound->getUserData(&userData) != FMOD::OK)
        return false;
    std::lock_guard<std::mutex> hold(s_StreamedClipLock);
    // The answer holds just for this moment, since the clip may go once the lock is dropped. The
    // caller runs on its copies and uses the answer to decide whether to ask the script for more.
    return ClipOfUserData(userData) != nullptr;
}

// Fills floats of out from the script's reader, in parts the pool's array
// holds; the number filled (short after a script exception or once the
// clip is gone). Call with the pool's reader lock held.
size_t ReadFromScript(FMOD::Sound* sound, const ScriptCallbackTarget& script, float* out, size_t floats)
{
    size_t done = 0;
    // The first pass skips the check because the target was taken a moment ago. With a capacity of
    // 4096, a request for 10000 floats runs as parts of 4096, 4096 and 1808, and the clip is
    // looked up again before the second and third.
    while (done < floats && (done == 0 || SoundHasClip(sound)))
    {
        const size_t part = std::min(floats - done, script.pool->GetReaderCapacity());
        ScriptingArrayPtr array = script.pool->GetReaderBuffer(part);
        if (array == nullptr)
            break;
        ManagedCall call;
        call.InitForObject(script.managedClip, script.reader);
        call.AddObject(reinterpret_cast<ScriptingObjectPtr>(array));
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
        // The part in progress is dropped: done counts just the parts that were copied after a
        // clean return.
        if (exception != nullptr)
            break;
        // Copy before the next pass, which asks the pool for its buffer again. The reader lock
        // keeps other clips away from it in the meantime.
        std::memcpy(out + done, ScriptingArrayElementPtr(array, 0, sizeof(float)), part * sizeof(float));
        done += part;
    }
    return done;
}
} // namespace

// Runs the script's reader on an FMOD thread and always fills the whole block once a target is
// found. Without a target it returns the end-of-file error and leaves the block alone.
FMOD::RESULT AudioClip::ScriptPCMReadCallback(FMOD::Sound* sound, void* data, unsigned int length)
{
    ScriptCallbackTarget script;
    if (!TakeScriptCallbackTarget(sound, kReadSignature, script))
        return FMOD::ERR_FILE_EOF;
    float* out = static_cast<float*>(data);
    // FMOD counts in bytes: a length of 4096 is 1024 floats over all channels.
    const size_t floats = length / sizeof(float);
    size_t done = 0;
    if (script.pool != nullptr && script.managedClip != nullptr && !script.reader.IsNull())
    {
        // The thread belongs to FMOD and must be attached to the script domain before managed code
        // runs on it. The attachment lasts to the end of this block, so it outlives the reader
        // lock.
        ScopedScriptThreadAttach attach(script.domain);
        // Clips that share the pool take turns here. s_StreamedClipLock is no longer held, so a
        // slow script delays other readers but not the destruction of a clip.
        CriticalSection& lock = script.pool->GetReaderLock();
        lock.Lock();
        done = ReadFromScript(sound, script, out, floats);
        lock.Unlock();
    }
    // After a script exception, without a script or once the clip is gone
    // the rest of the block is silence.
    std::fill(out + done, out + floats, 0.0f);
    return FMOD::OK;
}

FMOD::RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD::Sound* sound, int, unsigned int position, unsigned)
{
    ScriptCallbackTarget script;
    if (!TakeScriptCallbackTarget(sound, kSetPositionSignature, script))
        return FMOD::ERR_FILE_COULD_NOT_SEEK;
    // A script clip without a position callback still counts as a successful seek; the error above
    // is kept for a sound with no script clip behind it.
    if (script.managedClip == nullptr || script.setPosition.IsNull())
        return FMOD::OK;
    ScopedScriptThreadAttach attach(script.domain);
    ManagedCall call;
    call.InitForObject(script.managedClip, script.setPosition);
    call.AddInt(int32_t(position));
    // Receives an exception from the script so that it does not travel into FMOD; the seek is
    // reported as done either way.
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    return FMOD::OK;
}

// Drops the present sound and makes a new one from whatever source the clip has. For a legacy
// clip, feed state 0 means that nothing is awaited, and 3 makes IsReadyToPlay try again.
bool AudioClip::ReloadSound()
{
    if (IsAudioDisabledNow())
        return false;
    // The clip gives up its own handle before the manager is told to unload the clip.
    m_Sound.Release();
    if (!m_Resource.m_Source.Empty())
        if (SoundManager* manager = GetSoundManager())
            manager->UnloadClip(*this);
    m_Sound = CreateSound();
    if (!m_Sound.IsValid())
    {
        // A fed clip tries again once more of its data has arrived.
        if (m_LegacyData != nullptr && m_LegacyData->m_IsFed)
            m_LegacyData->m_FeedState = 3;
        return false;
    }
    if (m_LegacyData != nullptr)
        m_LegacyData->m_FeedState = 0;
    return true;
}

// Makes the sound ahead of time and parks it in m_PendingSound, without touching m_Sound or the
// manager's handles; OnCreatedOrLoaded integrates it later. Clips that stream, do not preload,
// have no source or already have a pending sound are passed over.
void AudioClip::CreateSoundOnLoadingThread()
{
    AudioManager* audio = GetAudioManager();
    if (audio == nullptr || audio->IsAudioDisabled() || GetSoundManager() == nullptr || !m_PreloadAudioData ||
        m_LoadType == kStreaming || m_Resource.m_Source.Empty() || m_PendingSound != nullptr)
        return;
    // The whole 64-bit region is handed on.
    if (CreateFMODSound(&m_PendingSound, m_Resource.m_Source.CStr(), CalculateFMODMode(), this, m_Resource.m_Size,
                        m_Resource.m_Offset, nullptr) != FMOD::OK)
        m_PendingSound = nullptr;
}

// Deletes a sound that was made ahead but never integrated. It does nothing when there is none, so
// the load, destroy and destructor paths can all call it.
void AudioClip::DiscardPendingSound()
{
    if (m_PendingSound == nullptr)
        return;
    // Without a sound manager the kit has closed and its sounds are gone.
    if (GetSoundManager() == nullptr)
        m_PendingSound->m_FSB = nullptr;
    DeleteLabelled(m_PendingSound, kMemAudio);
    m_PendingSound = nullptr;
}

void AudioClip::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    SoundManager* manager = GetSoundManager();
    // The parked sound is used just when the awake mode has bit 2 and a manager exists; otherwise
    // it is discarded below and a preloading clip makes its sound afresh.
    if ((awakeMode & 2) != 0 && m_PendingSound != nullptr && manager != nullptr)
    {
        SoundHandle::Instance* pending = m_PendingSound;
        // Cleared before the hand-over, so that a later DiscardPendingSound cannot delete an
        // instance that the handle now uses.
        m_PendingSound = nullptr;
        pending->m_SubsoundIndex = m_SubsoundIndex;
        const unsigned mode = CalculateFMODMode();
        // Enters the sound as still loading: GetScriptLoadState reports 1 for a plain clip until
        // the instance moves on to another state.
        m_Sound = manager->IntegrateFMODSound(pending, m_Resource, HandleFlags(mode), m_SubsoundIndex,
                                              SoundHandleShared::kLoadingBase);
        return;
    }
    DiscardPendingSound();
    // Other clips get their sound later, from LoadAudioData or from the first CreateChannel.
    if (m_PreloadAudioData && m_LoadType != kStreaming)
        ReloadSound();
}

void AudioClip::BeforeDestroy()
{
    DiscardPendingSound();
    if (!IsAudioDisabledNow())
    {
        m_Sound.Release();
        if (!m_Resource.m_Source.Empty())
            if (SoundManager* manager = GetSoundManager())
                manager->UnloadClip(*this);
    }
    // Covers the case where audio is off and the block above was skipped.
    m_Sound.Release();
    Super::BeforeDestroy();
}

// True does not mean that the data is loaded, or even that audio is on; the load state tells. A
// clip goes on the manager's modified list when its state departs from its preload setting: here
// when it is loaded without preloading, in UnloadAudioData when it is unloaded despite it.
bool AudioClip::LoadAudioData()
{
    if (IsAudioDisabledNow())
        return true;
    LoadSound();
    if (!m_PreloadAudioData)
        if (SoundManager* manager = GetSoundManager())
            manager->RegisterModifiedClip(*this);
    return true;
}

bool AudioClip::UnloadAudioData()
{
    if (IsAudioDisabledNow())
        return true;
    // A sound still on its way is unloaded all the same; the warning is just about the cost.
    if (SoundHandle::Instance* instance = m_Sound.GetInstance())
        if (instance->m_LoadState != SoundHandleShared::kLoaded &&
            instance->m_LoadState != SoundHandleShared::kLoadFailed)
            WarningStringObject(kUnloadingWhileLoading, this);
    m_Sound.Release();
    if (SoundManager* manager = GetSoundManager())
    {
        manager->UnloadClip(*this);
        if (m_PreloadAudioData)
            manager->RegisterModifiedClip(*this);
    }
    return true;
}

// A plain clip uses its stored length, even with no sound loaded. A legacy clip asks its movie, or
// else its sound, where 1500 ms become 1.5 seconds; with neither it reports 0.
float AudioClip::GetLength() const
{
    if (IsAudioDisabledNow() || m_LegacyData == nullptr)
        return m_Length;
    if (const MovieSoundFeed* movie = m_LegacyData->m_Movie)
        return movie->GetMovieLength();
    const SoundHandle::Instance* sound = m_Sound.GetInstance();
    return sound != nullptr ? sound->GetLengthMS() * 0.001f : 0.0f;
}

int AudioClip::GetSampleCount() const
{
    // Counts samples per channel: 44100 Hz for 2.5 seconds gives 110250 whatever the channel
    // count. The movie branch below multiplies by the channels as well, so 10 seconds of stereo at
    // 48000 Hz give 960000.
    if (IsAudioDisabledNow() || m_LegacyData == nullptr)
        return int(float(m_Frequency) * m_Length);
    if (const MovieSoundFeed* movie = m_LegacyData->m_Movie)
    {
        // Every sample of every channel; none while the length is unknown.
        const float duration = movie->GetMovieLength();
        return duration < 0.0f ? 0 : int(float(m_Frequency) * duration * float(m_Channels));
    }
    const SoundHandle::Instance* sound = m_Sound.GetInstance();
    return sound != nullptr ? int(sound->GetLengthPCM()) : 0;
}

// A legacy clip whose sound is not made yet reports 0 channels here, although GetFrequency falls
// back to the stored rate in the same state.
int AudioClip::GetChannelCount() const
{
    if (IsAudioDisabledNow() || m_LegacyData == nullptr)
        return m_Channels;
    const SoundHandle::Instance* sound = m_Sound.GetInstance();
    return sound != nullptr ? sound->GetNumChannels() : 0;
}

int AudioClip::GetFrequency() const
{
    const SoundHandle::Instance* sound = m_Sound.GetInstance();
    if (m_LegacyData != nullptr && sound != nullptr && !IsAudioDisabledNow())
        return int(sound->GetFrequency());
    return m_Frequency;
}

// Returns 0 for not loaded, 1 for loading, 2 for loaded and 3 for failed. A legacy clip reports
// just 0 or 2, and asking may create its sound, because IsReadyToPlay retries a waiting clip.
int AudioClip::GetScriptLoadState() const
{
    if (m_LegacyData != nullptr)
        return IsReadyToPlay() ? 2 : 0;
    switch (GetLoadState())
    {
    case SoundHandleShared::kLoadingBase:
    case SoundHandleShared::kLoadingSubsound:
        return 1;
    case SoundHandleShared::kLoaded:
        return 2;
    case SoundHandleShared::kLoadFailed:
        return 3;
    default:
        return 0;
    }
}

// More than a query for a fed clip: while the feed state is not 0, each call tries to make the
// sound, so polling is what turns arriving data into one. A plain clip is ready once its instance
// is loaded, and nothing is started for it here.
bool AudioClip::IsReadyToPlay() const
{
    if (IsAudioDisabledNow())
        return false;
    if (m_LegacyData != nullptr)
    {
        // A fed clip makes its sound once enough has arrived.
        if (!m_LegacyData->m_IsFed || m_LegacyData->m_IsScriptSound || m_LegacyData->m_FeedState == 0)
            return true;
        // The method is const for its callers, but a retry replaces the sound and the feed state.
        AudioClip& self = const_cast<AudioClip&>(*this);
        // A movie clip takes the channels and rate its movie knows by now.
        if (m_LegacyData->m_Movie != nullptr)
            self.CreateMovieSound();
        else
            self.ReloadSound();
        // Set here again because CreateMovieSound returns early when the present sound still fits
        // the movie, and then leaves the feed state at 3.
        self.m_LegacyData->m_FeedState = self.m_Sound.IsValid() ? 0 : 3;
        return self.m_Sound.IsValid();
    }
    const SoundHandle::Instance* instance = m_Sound.GetInstance();
    return instance != nullptr && instance->m_LoadState == SoundHandleShared::kLoaded;
}

// Makes the sound on demand, then starts a channel on it. The start time is a 64-bit DSP clock
// value in two halves, so 0x100000005 is passed as 1 and 5; when both are 0, no delay is set.
SoundChannel AudioClip::CreateChannel(bool paused, unsigned startTimeHi, unsigned startTimeLo)
{
    if (IsAudioDisabledNow())
        return SoundChannel();
    // A movie clip whose movie loaded before the sound system was up makes
    // its sound now.
    if (!m_Sound.IsValid() && GetMoviePlayback() != nullptr)
        CreateMovieSound();
    else if (!m_Sound.IsValid())
        LoadSound();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    if (SoundChannelInstance* instance = channel.GetInstance(); instance != nullptr && (startTimeHi | startTimeLo) != 0)
        instance->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, startTimeHi, startTimeLo);
    // The movie follows the channel that plays its sound.
    if (m_LegacyData != nullptr && m_LegacyData->m_Movie != nullptr && channel.IsValid())
        m_LegacyData->m_Movie->SetAudioChannel(channel);
    return channel;
}

bool AudioClip::GetData(float* data, unsigned frames, unsigned offset) const
{
    SoundHandle::Instance* instance = m_Sound.GetInstance();
    return instance != nullptr && instance->GetData(data, frames, offset);
}

bool AudioClip::SetData(const float* data, unsigned frames, unsigned offset)
{
    SoundHandle::Instance* instance = m_Sound.GetInstance();
    if (instance == nullptr || !instance->SetData(data, frames, offset))
        return false;
    // Registered after a successful write only, so a refused one leaves the clip unmarked.
    if (SoundManager* manager = GetSoundManager())
        manager->RegisterModifiedClip(*this);
    return true;
}

// Adopts a sound that already exists and reads the clip's format back from it. False comes before
// the sound is touched; true is also returned when no FMOD sound lies behind the handle, and the
// format fields then keep their old values.
bool AudioClip::InitFromFMODSound(SoundHandle::Instance* sound)
{
    SoundManager* manager = GetSoundManager();
    if (IsAudioDisabledNow() || manager == nullptr)
        return false;
    AudioClipLegacyData& legacy = EnsureLegacyData();
    m_Sound.Release();
    if (!m_Resource.m_Source.Empty())
        manager->UnloadClip(*this);
    BindScriptCallbacks();
    m_Sound = manager->GetHandleFromFMODSound(sound, 0, this);
    legacy.m_FeedState = 0;
    SoundHandle::Instance* instance = m_Sound.GetInstance();
    // Prefers the instance's m_Sound and falls back to m_FSB when that is null.
    FMOD::Sound* kitSound =
        instance != nullptr ? (instance->m_Sound != nullptr ? instance->m_Sound : instance->m_FSB) : nullptr;
    if (kitSound == nullptr)
        return true;
    float frequency = 0.0f;
    int channels = 0, bits = 0;
    unsigned length = 0;
    kitSound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    kitSound->getFormat(nullptr, nullptr, &channels, &bits);
    kitSound->getLength(&length, FMOD::TIMEUNIT_PCM);
    m_Frequency = int(frequency);
    m_Channels = channels;
    m_BitsPerSample = bits;
    // A length of 88200 samples at 44100 Hz gives 2 seconds; a rate of 0 gives 0.
    m_Length = frequency > 0.0f ? float(length) / frequency : 0.0f;
    return true;
}

// Legacy clips.

int GetAudioTypeFromExtension(const char* url)
{
    if (url == nullptr)
        return 0;
    const char* dot = std::strrchr(url, '.');
    // A slash after the last dot means that the dot belongs to a folder: "music.v2/theme" has no
    // extension. Anything after the extension counts as part of it, so "theme.ogg?x=1" matches no
    // entry and gives 0.
    if (dot == nullptr || std::strchr(dot, '/') != nullptr)
        return 0;
    std::string extension(dot + 1);
    // Lets "OGG" match "ogg". The cast is needed because tolower is undefined for negative char
    // values, which bytes beyond ASCII can have.
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    struct Entry
    {
        const char* extension;
        int type;
    };
    static const Entry kTypes[] = {{"ogg", FMOD::SOUND_TYPE_OGGVORBIS}, {"mp2", FMOD::SOUND_TYPE_MPEG},
                                   {"mp3", FMOD::SOUND_TYPE_MPEG},      {"wav", FMOD::SOUND_TYPE_WAV},
                                   {"it", FMOD::SOUND_TYPE_IT},         {"xm", FMOD::SOUND_TYPE_XM},
                                   {"s3m", FMOD::SOUND_TYPE_S3M},       {"mod", FMOD::SOUND_TYPE_MOD}};
    for (const Entry& entry : kTypes)
        if (extension == entry.extension)
            return entry.type;
    return 0;
}

// Leaves out MPEG, which InitFromStream refuses too. Tracker types pass, though InitFromStream
// accepts them just for a full download.
bool IsSupportedStreamExtension(const char* fileName)
{
    const int type = GetAudioTypeFromExtension(fileName);
    return type != 0 && type != FMOD::SOUND_TYPE_MPEG;
}

AudioClip::~AudioClip()
{
    // The stream thread may still play this clip's sound (a source keeps its
    // channel): it must not read the legacy data freed below.
    LeaveStreamer();
    DiscardPendingSound();
    if (m_LegacyData != nullptr)
    {
        // The clip owns its data stream, but not the movie, which is left alone. The base
        // destructor's LeaveStreamer would come too late for this record, as it runs after this
        // body.
        delete m_LegacyData->m_DataStream;
        DeleteLabelled(m_LegacyData, kMemAudio);
    }
}

// Creating the record changes the clip's kind: from then on the getters ask the movie or the sound
// instead of the stored fields. Nothing here removes it before the destructor.
AudioClipLegacyData& AudioClip::EnsureLegacyData()
{
    if (m_LegacyData == nullptr)
        m_LegacyData = NewLabelled<AudioClipLegacyData>(kMemAudio);
    return *m_LegacyData;
}

bool AudioClip::CheckLegacy(const char* signature) const
{
    if (m_LegacyData != nullptr)
        return true;
    ErrorStringObject(FormatString("Trying to call %s on non-legacy AudioClip!", signature), this);
    return false;
}

// Takes the whole block or nothing; false leaves the bytes with the caller to offer again. With
// 60000 bytes queued, 5535 more fit and 5536 are refused.
bool AudioClip::QueueAudioData(const void* bytes, unsigned length)
{
    if (!CheckLegacy("bool __thiscall AudioClip::QueueAudioData(const void *const ,unsigned int)"))
        return false;
    std::lock_guard<std::mutex> guard(s_QueueLock);
    std::vector<uint8_t>& queue = m_LegacyData->m_Queue;
    if (queue.size() + size_t(length) >= kQueueLimit)
        return false;
    const uint8_t* first = static_cast<const uint8_t*>(bytes);
    queue.insert(queue.end(), first, first + length);
    return true;
}

// Also all or nothing, unlike moviepcmread, which takes what there is and pads the rest with
// silence. The erase moves the remaining bytes to the front.
bool AudioClip::GetQueuedAudioData(void* buffer, unsigned length)
{
    if (!CheckLegacy("bool __thiscall AudioClip::GetQueuedAudioData(void **,unsigned int)"))
        return false;
    std::lock_guard<std::mutex> guard(s_QueueLock);
    std::vector<uint8_t>& queue = m_LegacyData->m_Queue;
    if (queue.size() < length)
        return false;
    std::memcpy(buffer, queue.data(), length);
    queue.erase(queue.begin(), queue.begin() + length);
    return true;
}

void AudioClip::SetMoviePlayback(MovieSoundFeed* movie)
{
    // A movie is not attached while audio is off; one is always let go.
    if (movie != nullptr && IsAudioDisabledNow())
        return;
    AudioClipLegacyData& legacy = EnsureLegacyData();
    if (legacy.m_Movie == movie)
        return;
    // Goes before the data stream is deleted below, because a downloaded sound reads through that
    // stream.
    m_Sound.Release();
    legacy.m_Movie = movie;
    if (movie != nullptr)
    {
        // A movie clip is fed: its sound is made once the movie knows its
        // channels and rate (IsReadyToPlay and CreateMovieSound try again).
        legacy.m_IsFed = true;
        delete legacy.m_DataStream;
        legacy.m_DataStream = nullptr;
        m_Channels = movie->GetMovieAudioChannels();
        m_Frequency = movie->GetMovieAudioFrequency();
        m_BitsPerSample = 16;
        legacy.m_SoundFormat = FMOD::SOUND_FORMAT_PCM16;
        legacy.m_SoundType = FMOD::SOUND_TYPE_RAW;
        // Marks the clip as waiting even if the movie already knows its format; the sound is made
        // by IsReadyToPlay or CreateChannel.
        legacy.m_FeedState = 3;
    }
    // Runs for a null movie too, so bytes of the former movie are not heard with the next one.
    std::lock_guard<std::mutex> guard(s_QueueLock);
    legacy.m_Queue.clear();
}

MovieSoundFeed* AudioClip::GetMoviePlayback() const
{
    return m_LegacyData != nullptr ? m_LegacyData->m_Movie : nullptr;
}

// Makes the sound once the movie knows its format, and keeps a valid one whose channels and rate
// still match. A failure sets the feed state to 3 for another try; with audio off or no movie, the
// state is left alone.
bool AudioClip::CreateMovieSound()
{
    MovieSoundFeed* movie = GetMoviePlayback();
    if (IsAudioDisabledNow() || movie == nullptr)
        return false;
    // A movie loaded again (a rewind) keeps the sound its channel plays.
    if (m_Sound.IsValid() && m_Channels == movie->GetMovieAudioChannels() &&
        m_Frequency == movie->GetMovieAudioFrequency())
        return true;
    m_Sound.Release();
    m_Channels = movie->GetMovieAudioChannels();
    m_Frequency = movie->GetMovieAudioFrequency();
    m_BitsPerSample = 16;
    m_Length = movie->GetMovieLength();
    m_Sound = CreateSound();
    m_LegacyData->m_FeedState = m_Sound.IsValid() ? 0 : 3;
    return m_Sound.IsValid();
}

FMOD::RESULT AudioClip::moviepcmread(FMOD::Sound* sound, void* data, unsigned int length)
{
    void* userData = nullptr;
    // Silence first, so that each early return below hands FMOD a complete, quiet block.
    std::memset(data, 0, length);
    if (sound == nullptr || sound->getUserData(&userData) != FMOD::OK)
        return FMOD::OK;
    // The clip stays alive while this lock is held: its destruction waits.
    std::lock_guard<std::mutex> hold(s_StreamedClipLock);
    AudioClip* clip = ClipOfUserData(userData);
    if (clip == nullptr || clip->m_LegacyData == nullptr)
        return FMOD::OK;
    // What the movie has queued so far; the rest of the block is silence
    // (the movie is late, paused or ended).
    std::lock_guard<std::mutex> guard(s_QueueLock);
    std::vector<uint8_t>& queue = clip->m_LegacyData->m_Queue;
    // If FMOD asks for 4096 bytes and 1000 are queued, 1000 are copied and 3096 stay zero. The
    // result is still OK, so a late movie does not end the stream.
    const size_t taken = std::min(queue.size(), size_t(length));
    if (taken == 0)
        return FMOD::OK;
    std::memcpy(data, queue.data(), taken);
    queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(taken));
    return FMOD::OK;
}

void AudioClip::ClearQueue()
{
    if (!CheckLegacy("void __thiscall AudioClip::ClearQueue(void)"))
        return;
    std::lock_guard<std::mutex> guard(s_QueueLock);
    m_LegacyData->m_Queue.clear();
}

// Takes ownership of the stream only when it returns true; after a refusal the caller still has to
// delete it. A null stream is accepted and leaves the clip with just its legacy record.
bool AudioClip::InitFromStream(AudioDataStream* stream, const char* url, bool streamWhileDownloading, bool compressed,
                               int type, String* refusal)
{
    AudioClipLegacyData& legacy = EnsureLegacyData();
    if (stream == nullptr)
        return true;
    // An explicit type wins; the extension is consulted only for 0.
    if (type == 0)
        type = GetAudioTypeFromExtension(url);
    legacy.m_SoundType = type;
    // Ends a refused call in one place: logs the text, copies it out if the caller asked for it,
    // and returns false.
    const auto refuse = [&](const String& text)
    {
        ErrorStringObject(text, this);
        if (refusal != nullptr)
            *refusal = text;
        return false;
    };
    if (type == 0)
        return refuse(
            FormatString("Unable to determine the audio type from the URL (%s) . Please specify the type.", url));
    const bool tracker = type == FMOD::SOUND_TYPE_IT || type == FMOD::SOUND_TYPE_MOD || type == FMOD::SOUND_TYPE_S3M ||
                         type == FMOD::SOUND_TYPE_XM;
    if (streamWhileDownloading && tracker)
        return refuse("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded "
                      "before they can play.");
    if (type == FMOD::SOUND_TYPE_MPEG)
    {
        const char* dot = url != nullptr ? std::strrchr(url, '.') : nullptr;
        return refuse(
            FormatString("Streaming of '%s' on this platform is not supported", dot != nullptr ? dot + 1 : ""));
    }
    // Reached after all the checks, so a refused call leaves an earlier stream in place.
    delete legacy.m_DataStream;
    legacy.m_DataStream = stream;
    legacy.m_IsFed = true;
    legacy.m_StreamWhileDownloading = streamWhileDownloading;
    legacy.m_FedCompressed = compressed;
    {
        std::lock_guard<std::mutex> guard(s_QueueLock);
        // The queue stays below this size, so later appends need no new allocation while the lock
        // is held.
        legacy.m_Queue.reserve(kQueueLimit);
    }
    // The sound comes through the download's kit file callbacks once enough
    // has arrived; until then the clip is not ready to play.
    ReloadSound();
    return true;
}

// Consumes the stream in every outcome: the new clip owns it, or it is deleted here. The caller
// must not use it after a null result.
AudioClip* AudioClip::CreateFromStream(AudioDataStream* stream, const char* url, bool streamWhileDownloading,
                                       bool compressed, int type, String* refusal)
{
    AudioClip* clip = Object::Produce<AudioClip>();
    if (clip == nullptr)
    {
        delete stream;
        return nullptr;
    }
    clip->EnsureLegacyData();
    clip->Reset();
    if (!clip->InitFromStream(stream, url, streamWhileDownloading, compressed, type, refusal))
    {
        // The refusing clip never stored the stream, so its own destruction does not delete it a
        // second time.
        delete stream;
        DestroyObjectInstance(clip);
        return nullptr;
    }
    return clip;
}
