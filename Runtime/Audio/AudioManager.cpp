/*
 * Runs the kit's system from creation to close and ticks the components that use it. AwakeFromLoad
 * creates the system through InitFMOD, where StartOutput opens the device before the master DSP
 * and channel groups are built; a changed start setting goes through ReloadFMOD. Update advances
 * mixers, starts scheduled sources, ticks the components and then updates the kit. Components hang
 * in intrusive lists, one list at a time. CloseFMOD makes them give up their kit objects before
 * the system closes, and m_Active remembers the settings it was started with.
 */
#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/ScriptAudioBufferPool.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Runtime/Audio/AudioEffectHost.h"
#include "Runtime/Audio/AudioKitServices.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/PluginPreload.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Shell/Loop/BatchModeWindow.h"
#include "Runtime/Shell/Loop/PlayerMessagePump.h"

namespace
{
// The kit's debug flags the engine wants: timestamps and thread display.
constexpr unsigned kWantedDebugLevel = 0x09000000;
// Passed with TIMEUNIT_RAWBYTES, so it counts bytes as stored in the file, not decoded samples.
constexpr unsigned kStreamFileBufferBytes = 64000;
// Goes to setSoftwareFormat as the largest input width. GetFilterBufferCapacity reads that back,
// so raising it also enlarges the script buffers.
constexpr int kMaxInputChannels = 8;

// The kit's own text for a result (the log macros take the plain name).
const char* KitErrorText(FMOD::RESULT result)
{
    return (FMOD::ErrorString)(result);
}

// Guards the three globals below, which belong to the process and not to one manager.
std::mutex g_OverrideLock;
int g_OutputOverride = FMOD::OUTPUTTYPE_AUTODETECT;
String g_OutputPath;
String g_OutputFailure;

// Records the file output's failure once, says so and asks the run to quit.
void ReportOutputFailure(FMOD::System& system)
{
    char text[1100] = {};
    // An empty text means nothing has failed, so Update can call this every frame.
    if (system.getOutputFailure(text, int(sizeof(text))) != FMOD::OK || text[0] == '\0')
        return;
    {
        std::lock_guard<std::mutex> guard(g_OverrideLock);
        // The first failure is the one kept. Later calls return here, so the error is logged and
        // the quit requested once.
        if (!g_OutputFailure.Empty())
            return;
        g_OutputFailure = String(text);
    }
    // Outside the guarded block, so the lock is not held while logging and posting the quit.
    ErrorString(FormatString("Audio output failed: %s", text));
    PostPlayerQuitMessage(0);
}

// Joins the clock's two 32-bit halves into one 64-bit tick count: hi 1 and lo 5 give 4294967301. A
// null system or a failed read gives 0, which a caller cannot tell from a clock that has just
// started.
uint64_t ReadClock(FMOD::System* system)
{
    unsigned hi = 0, lo = 0;
    if (system == nullptr || system->getDSPClock(&hi, &lo) != FMOD::OK)
        return 0;
    return uint64_t(hi) << 32 | lo;
}

// The master DSP's process: counts mixed frames into the shared record (its
// effect data) and passes its input on unchanged. Runs on the mixer thread.
int MasterDSPProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    // Relaxed order is enough for a bare count, as the add has no other memory to publish.
    static_cast<AudioDSPStateRecord*>(state->effectData)->dspTick.fetch_add(length, std::memory_order_relaxed);
    // Skipped when the kit mixes in place, as memcpy must not be given overlapping buffers. 1024
    // frames of 2 channels are 1024 x 2 x 4 = 8192 bytes.
    if (in != out)
        std::memcpy(out, in, size_t(length) * size_t(inChannels) * sizeof(float));
    return 0;
}

void ReleaseEffectEntry(EffectRegistryEntry* entry)
{
    DeleteLabelled(entry, kMemAudio);
}

bool IsDebuggerAttached()
{
    // Linux gives the tracing process's ID as TracerPid, and 0 when there is none. If the file
    // cannot be opened the answer is no, so CheckMainThread raises no trap.
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return false;
    char line[256];
    long tracer = 0;
    while (std::fgets(line, sizeof(line), status) != nullptr)
        if (std::sscanf(line, "TracerPid: %ld", &tracer) == 1)
            break;
    std::fclose(status);
    return tracer != 0;
}
} // namespace

// One record for the whole process, made at the first call. The mixer thread adds to its tick
// while the manager writes the rate and flags, hence the atomic fields.
AudioDSPStateRecord& GetAudioDSPStateRecord()
{
    static AudioDSPStateRecord record;
    return record;
}

// Members and lists.

AudioListMember::~AudioListMember()
{
    // A member destroyed while linked takes itself out, so no neighbour is left pointing at freed
    // memory.
    if (m_List != nullptr)
        m_List->Remove(*this);
}

// Appends a member after unlinking it from whichever list holds it, this one included. Pushing A
// onto the list A, B therefore gives B, A, and ScheduleStarts can move a source between lists with
// this one call.
void AudioMemberList::PushBack(AudioListMember& member)
{
    if (member.m_List != nullptr)
        member.m_List->Remove(member);
    member.m_List = this;
    member.m_Previous = m_Last;
    member.m_Next = nullptr;
    if (m_Last != nullptr)
        m_Last->m_Next = &member;
    else
        m_First = &member;
    m_Last = &member;
}

// The mirror of PushBack, with the same unlinking first. In an empty list the member becomes both
// the first and the last.
void AudioMemberList::PushFront(AudioListMember& member)
{
    if (member.m_List != nullptr)
        member.m_List->Remove(member);
    member.m_List = this;
    member.m_Previous = nullptr;
    member.m_Next = m_First;
    if (m_First != nullptr)
        m_First->m_Previous = &member;
    else
        m_Last = &member;
    m_First = &member;
}

void AudioMemberList::Remove(AudioListMember& member)
{
    // A member of another list, or of none, is left alone, so callers may remove without checking
    // where it is.
    if (member.m_List != this)
        return;
    // No neighbour on a side means the member was that end, so the list's own end pointer moves
    // instead.
    if (member.m_Previous != nullptr)
        member.m_Previous->m_Next = member.m_Next;
    else
        m_First = member.m_Next;
    if (member.m_Next != nullptr)
        member.m_Next->m_Previous = member.m_Previous;
    else
        m_Last = member.m_Previous;
    member.m_List = nullptr;
    member.m_Previous = member.m_Next = nullptr;
}

void AudioMemberList::Clear()
{
    // Each Remove moves m_First on, which ends the loop. The members themselves stay alive, merely
    // in no list.
    while (m_First != nullptr)
        Remove(*m_First);
}

// Checks.

void CheckMainThread(const char* signature)
{
    if (CurrentThread::IsMainThread())
        return;
    // The misuse is only reported: control goes back to the caller, which carries on.
    ErrorString(FormatString("Function %s may only be called from main thread!", signature));
    // Only a debugger that is there catches the trap; without one it would
    // end the process.
    if (IsDebuggerAttached())
        std::raise(SIGTRAP);
}

// Logs a failed kit call with its place and the kit's text, then returns. The caller carries on
// regardless, so a step that has to succeed must test the result itself.
void CheckFMODResultImpl(FMOD::RESULT result, const char* file, int line, const char* call)
{
    if (result == FMOD::OK)
        return;
    ErrorString(FormatString("%s(%d) : Error executing %s (%s)", file, line, call, KitErrorText(result)));
}

// The manager.

AudioManager::AudioManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    Reset();
    GetGlobalCallbacks().afterScriptsReloaded.Register(nullptr, &AudioManager::ScriptsReloaded, this);
}

AudioManager::~AudioManager()
{
    // Taken out with the same function and pointer it was registered with. Left behind, the
    // callback would be handed a destroyed manager.
    GetGlobalCallbacks().afterScriptsReloaded.Unregister(&AudioManager::ScriptsReloaded, this);
    // Cleanup normally ran before destruction; a manager destroyed without
    // it still gives its kit system back.
    BeforeDestroy();
}

void AudioManager::Reset()
{
    Super::Reset();
    m_Volume = 1.0f;
    m_RolloffScale = 1.0f;
    m_DopplerFactor = 1.0f;
    m_DefaultSpeakerMode = 2;
    // Zero here and in m_DSPBufferSize asks for the kit's own value: StartOutput then keeps the
    // current rate and the buffer length it first read.
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin = String();
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
}

// Runs from CheckConsistency and again at the head of StartOutput, so the kit gets values in range
// whichever path set them. A loaded m_RealVoiceCount of 0 becomes 1, and an m_VirtualVoiceCount of
// 10000 becomes 4095.
void AudioManager::ApplyClamps()
{
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = std::clamp(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = std::clamp(m_DopplerFactor, 0.0f, 10.0f);
    m_DefaultSpeakerMode = std::clamp(m_DefaultSpeakerMode, 1, 7);
    m_SampleRate = std::clamp(m_SampleRate, 0, 96000);
    m_DSPBufferSize = std::clamp(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = std::clamp(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = std::clamp(m_RealVoiceCount, 1, 255);
}

void AudioManager::CheckConsistency()
{
    Super::CheckConsistency();
    ApplyClamps();
}

// The names, with their mixed spellings, and the order are part of the saved format, so a change
// to either affects data already written. The Align calls restore alignment after the string and
// after the two bools.
template <class TransferFunction> void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    transfer.Align();
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
    transfer.Align();
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(AudioManager)

void AudioManager::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    AwakeFromLoad();
}

// Takes effect at the next StartOutput; a running system is left as it is. A null path is stored
// as an empty string, which StartOutput turns back into null driver data.
void AudioManager::SetOutputTypeOverride(int outputType, const char* path)
{
    std::lock_guard<std::mutex> guard(g_OverrideLock);
    g_OutputOverride = outputType;
    g_OutputPath = String(path != nullptr ? path : "");
}

// Hands out a copy made under the lock, empty until ReportOutputFailure has recorded something.
String AudioManager::GetOutputOverrideFailure()
{
    std::lock_guard<std::mutex> guard(g_OverrideLock);
    return g_OutputFailure;
}

// Records and logs a failed start but undoes nothing, so the caller must return or recover. One
// caller does go on: StartOutput continues with no drivers when they cannot be counted.
void AudioManager::FailStartup(const char* message, FMOD::RESULT result)
{
    m_LastErrorString = FormatString("%s%s", message, KitErrorText(result));
    m_LastFMODErrorResult = result;
    ErrorString(m_LastErrorString);
}

// Brings the kit into line with the settings, and does the same again when they have changed on a
// running system. Values fixed at the start of the system need a reload, while volume, rolloff
// scale and effect virtualisation are applied in place.
void AudioManager::AwakeFromLoad()
{
    if (m_DisableAudio)
        return;
    if (m_FMODSystem == nullptr)
    {
        InitFMOD();
        m_IsPaused = false;
        if (m_FMODSystem == nullptr)
            return;
    }
    // m_Active holds the values asked for, not those the kit settled on. If mode 6 was asked for
    // and the driver allowed 2, comparing with 2 would force a reload on every call. Straight
    // after a successful InitFMOD the two sets match and this branch is passed over.
    if (m_SampleRate != m_Active.sampleRate || m_DSPBufferSize != m_Active.dspBufferSize ||
        m_DefaultSpeakerMode != m_Active.speakerMode || m_VirtualVoiceCount != m_Active.virtualVoiceCount ||
        m_RealVoiceCount != m_Active.realVoiceCount)
    {
        // The sound system is reloaded on the same kit system object.
        ReloadFMOD();
        if (m_FMODSystem == nullptr)
            return;
    }
    else if (m_VirtualizeEffects != m_Active.virtualizeEffects)
    {
        // This setting needs no new system, so the listed sources just refresh their effects.
        m_Sources.ForEach([](AudioListMember& m) { m.RefreshActiveEffects(); });
        m_Active.virtualizeEffects = m_VirtualizeEffects;
    }
    m_ListenerVolume = m_Volume;
    // The groups can be null while the system exists, when InitFMOD stopped before making them.
    if (m_ChannelGroup_FX_UseVolume != nullptr)
        CheckFMODResult(m_ChannelGroup_FX_UseVolume->setVolume(m_Volume));
    if (m_ChannelGroup_NoFX_UseVolume != nullptr)
        CheckFMODResult(m_ChannelGroup_NoFX_UseVolume->setVolume(m_Volume));
    // Doppler is the engine's own; the kit applies none.
    CheckFMODResult(m_FMODSystem->set3DSettings(0.0f, 1.0f, m_RolloffScale));
}

// Creates the system if there is none, starts its output, then builds the master DSP, the groups
// and the sound manager on top. An existing system is kept and set up again. Returns false without
// a message when audio is disabled; the failing steps log their cause.
bool AudioManager::InitFMOD()
{
    if (m_DisableAudio)
        return false;
    unsigned level = 0;
    const FMOD::RESULT levelResult = FMOD::Debug_GetLevel(&level);
    if (levelResult == FMOD::ERR_UNSUPPORTED)
        ErrorString("This version of FMOD does not support debug output. Please rebuild Sorvi with the Debug (-D "
                    "postfixed) version of the FMOD libraries, or turn off the FMOD logging switches.");
    else if (levelResult == FMOD::OK && level != kWantedDebugLevel)
        FMOD::Debug_SetLevel(kWantedDebugLevel);

    if (m_FMODSystem == nullptr)
    {
        // The hooks must be in place before System_Create makes the kit's first allocation, since
        // a block from one allocator cannot be freed through another.
        FMOD::Memory_Initialize(nullptr, 0, &AudioKitAlloc, &AudioKitRealloc, &AudioKitFree, FMOD::MEMORY_ALL);
        FMOD::RESULT result = FMOD::System_Create(&m_FMODSystem);
        if (result != FMOD::OK)
        {
            // Nulled so that the tests for a system elsewhere in the manager see that there is
            // none.
            m_FMODSystem = nullptr;
            FailStartup("FMOD failed to initialize ... ", result);
            return false;
        }
        CheckFMODResult(m_FMODSystem->setFileSystem(&AudioKitFileOpen, &AudioKitFileClose, &AudioKitFileRead,
                                                    &AudioKitFileSeek, -1));
    }
    unsigned version = 0;
    CheckFMODResult(m_FMODSystem->getVersion(&version));
    FMOD::RESULT result = m_FMODSystem->setStreamBufferSize(kStreamFileBufferBytes, FMOD::TIMEUNIT_RAWBYTES);
    if (result != FMOD::OK)
    {
        FailStartup("FMOD failed to initialize ... ", result);
        return false;
    }
    result = m_FMODSystem->setCallback(&AudioManager::SystemCallback);
    if (result != FMOD::OK)
    {
        FailStartup("FMOD failed to setup system callbacks ... ", result);
        return false;
    }
    result = m_FMODSystem->set3DRolloffCallback(&SoundChannelRolloffCallback);
    if (result != FMOD::OK)
    {
        FailStartup("FMOD failed to setup channel callbacks ... ", result);
        return false;
    }

    if (!StartOutput())
    {
        // A system whose output will not start is closed and given up. Setting m_DisableAudio
        // makes AwakeFromLoad and InitFMOD return at once for as long as it stays set.
        CloseFMOD();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
        m_DisableAudio = true;
        return false;
    }

    result = m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster);
    if (result != FMOD::OK)
    {
        FailStartup("FMOD failed to setup channel groups ... ", result);
        return false;
    }

    int rate = 0;
    // Read back from the kit, not taken from the settings, which may be 0 or may have been
    // refused.
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    unsigned bufferLength = 0;
    m_FMODSystem->getDSPBufferSize(&bufferLength, nullptr);
    AudioDSPStateRecord& record = GetAudioDSPStateRecord();
    record.sampleRate.store(uint32_t(rate));
    record.dspBufferLength.store(bufferLength);
    // Set before the master DSP exists. From then on the mixer thread adds to the tick, and a
    // later store would wipe out frames already counted.
    record.dspTick.store(ReadClock(m_FMODSystem));

    if (!CreateMasterDSP())
        return false;

    struct Group
    {
        const char* name;
        FMOD::ChannelGroup** group;
    };
    const Group groups[] = {{"FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume},
                            {"FX_UseVol", &m_ChannelGroup_FX_UseVolume},
                            {"NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume},
                            {"NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume}};
    for (const Group& g : groups)
    {
        result = m_FMODSystem->createChannelGroup(g.name, g.group);
        if (result != FMOD::OK)
        {
            FailStartup("FMOD failed to setup channel groups ... ", result);
            return false;
        }
    }
    // Makes two chains under the master: FX_IgnoreVolume holds FX_UseVolume, and NoFX_IgnoreVolume
    // holds NoFX_UseVolume. A DSP on FX_IgnoreVolume therefore also processes FX_UseVolume, while
    // a volume set on a UseVolume group does not touch its parent.
    const std::pair<FMOD::ChannelGroup*, FMOD::ChannelGroup*> links[] = {
        {m_ChannelGroup_FMODMaster, m_ChannelGroup_FX_IgnoreVolume},
        {m_ChannelGroup_FX_IgnoreVolume, m_ChannelGroup_FX_UseVolume},
        {m_ChannelGroup_FMODMaster, m_ChannelGroup_NoFX_IgnoreVolume},
        {m_ChannelGroup_NoFX_IgnoreVolume, m_ChannelGroup_NoFX_UseVolume}};
    for (const auto& link : links)
    {
        result = link.first->addGroup(link.second);
        if (result != FMOD::OK)
        {
            FailStartup("FMOD failed to setup channel groups ... ", result);
            return false;
        }
    }

    // Has to follow the linking above, because it finds its target by walking the master group's
    // inputs.
    RerouteReverbs();
    CopyActiveConfiguration();
    m_SoundManager = NewLabelled<SoundManager>(kMemAudio);
    // Set before the callbacks fire, so their handlers run with a sound manager in place.
    SetSoundManager(m_SoundManager);
    LogOutputChoice();
    GetGlobalCallbacks().audioOutputReinitialized.Invoke();
    return true;
}

void AudioManager::LogOutputChoice() const
{
    int output = 0;
    m_FMODSystem->getOutput(&output);
    String line;
    if (output == FMOD::OUTPUTTYPE_AUTODETECT || output == FMOD::OUTPUTTYPE_ALSA)
    {
        // A driver that cannot be read counts as driver 0, and an empty name is logged as
        // "default".
        int driver = 0;
        char name[256] = {};
        if (m_FMODSystem->getDriver(&driver) != FMOD::OK || driver < 0)
            driver = 0;
        m_FMODSystem->getDriverInfo(driver, name, int(sizeof(name)), nullptr);
        line = FormatString("Audio output: ALSA device \"%s\"", name[0] != '\0' ? name : "default");
    }
    else if (output == FMOD::OUTPUTTYPE_WAVWRITER_NRT)
        line = "Audio output: a WAV file, one block per frame";
    else if (output == FMOD::OUTPUTTYPE_NOSOUND_NRT)
        line = "Audio output: none, one block per frame";
    else
        line = "Audio output: no sound device opened; playing silent";
    LogString(line);
}

// Wraps MasterDSPProcess as a plugin effect, gives it the shared record as effect data and puts it
// on the master group, where the mix of the groups below passes through it.
bool AudioManager::CreateMasterDSP()
{
    // The entry outlives the DSP made from it: CloseFMOD releases the DSP and leaves this, so a
    // restart uses it again. BeforeDestroy frees it.
    if (m_MasterEffect == nullptr)
    {
        AudioEffectDefinition definition{};
        definition.structSize = sizeof(definition);
        definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
        definition.interfaceVersion = kAudioEffectHostVersion;
        std::snprintf(definition.name, sizeof(definition.name), "%s", "MasterDSP");
        definition.process = &MasterDSPProcess;
        m_MasterEffect = NewLabelled<EffectRegistryEntry>(kMemAudio, definition);
    }
    m_MasterDSP = m_MasterEffect != nullptr
                      ? CreatePluginEffectDSP(*m_MasterEffect, m_FMODSystem, &GetAudioDSPStateRecord(), nullptr)
                      : nullptr;
    if (m_MasterDSP == nullptr)
    {
        FailStartup("FMOD failed to setup channel groups ... ", FMOD::ERR_MEMORY);
        return false;
    }
    CheckFMODResult(m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL));
    return true;
}

// Called early in StartOutput, which reads m_Active further down, and again once InitFMOD has
// built everything.
void AudioManager::CopyActiveConfiguration()
{
    m_Active.speakerMode = m_DefaultSpeakerMode;
    m_Active.sampleRate = m_SampleRate;
    m_Active.dspBufferSize = m_DSPBufferSize;
    m_Active.virtualVoiceCount = m_VirtualVoiceCount;
    m_Active.realVoiceCount = m_RealVoiceCount;
    m_Active.virtualizeEffects = m_VirtualizeEffects;
}

// Sets the kit up step by step and ends in init. The buffer size, software format and channel
// count have to be set before init, as the kit does not take them on a running system. Returns
// false with the cause logged, and InitFMOD then gives the system up.
bool AudioManager::StartOutput()
{
    ApplyClamps();
    int outputOverride;
    String outputPath;
    {
        std::lock_guard<std::mutex> guard(g_OverrideLock);
        outputOverride = g_OutputOverride;
        outputPath = g_OutputPath;
    }
    if (outputOverride != FMOD::OUTPUTTYPE_AUTODETECT)
        CheckFMODResult(m_FMODSystem->setOutput(outputOverride));

    int drivers = 0;
    FMOD::RESULT result = m_FMODSystem->getNumDrivers(&drivers);
    if (result != FMOD::OK)
    {
        FailStartup("FMOD failed to get number of drivers ... ", result);
        // Drivers that cannot be counted are treated as none, so the start goes on with silent
        // output instead of failing here.
        drivers = 0;
    }
    if (drivers == 0 || m_DisableAudio)
    {
        result = m_FMODSystem->setOutput(FMOD::OUTPUTTYPE_NOSOUND);
        if (result != FMOD::OK)
        {
            FailStartup("FMOD failed to initialize nosound device ... ", result);
            return false;
        }
    }

    int driver = 0;
    if (m_FMODSystem->getDriver(&driver) != FMOD::OK || driver < 0)
        driver = 0;
    result = m_FMODSystem->getDriverCaps(driver, &m_DriverCaps, nullptr, nullptr, &m_DriverSpeakerMode);
    if (result != FMOD::OK)
    {
        FailStartup("FMOD failed to get driver capabilities ... ", result);
        return false;
    }

    // Must come before the sample rate is chosen below, since that reads m_Active and not the
    // setting.
    CopyActiveConfiguration();
    int speakerMode = m_DefaultSpeakerMode;
    // The driver's mode is taken only when it is lower: 6 wanted on a driver with 2 gives 2, while
    // 2 wanted on a driver with 6 stays 2. Prologic is exempt, as its surround mix is encoded into
    // a stereo signal.
    if (m_DriverSpeakerMode < m_DefaultSpeakerMode && m_DefaultSpeakerMode != FMOD::SPEAKERMODE_PROLOGIC)
        speakerMode = m_DriverSpeakerMode;

    // Recognised, but the kit's profiling is never switched on.
    (void)HasCommandLineArgument(CommandLineOption::FmodProfiler);
    const unsigned initFlags = 0;

    result = m_FMODSystem->setSpeakerMode(speakerMode);
    if (result != FMOD::OK)
    {
        WarningString("FMOD could not set speaker mode to the one specified in the project settings. Falling back to "
                      "stereo.");
        result = m_FMODSystem->setSpeakerMode(FMOD::SPEAKERMODE_STEREO);
        if (result != FMOD::OK)
        {
            FailStartup("FMOD failed to set speaker mode ... ", result);
            return false;
        }
    }

    unsigned length = 0;
    int buffers = 0;
    result = m_FMODSystem->getDSPBufferSize(&length, &buffers);
    if (result != FMOD::OK)
    {
        FailStartup("FMOD failed to get number of DSP buffers", result);
        return false;
    }
    // Kept from the first start that gets here, while the kit still reports its own length. After
    // a run with 512 set, the kit may report 512, and a setting put back to 0 must return to the
    // first length instead.
    if (m_DefaultDSPBufferLength == 0)
        m_DefaultDSPBufferLength = length;
    const unsigned wantedLength = m_DSPBufferSize != 0 ? unsigned(m_DSPBufferSize) : m_DefaultDSPBufferLength;
    result = m_FMODSystem->setDSPBufferSize(wantedLength, buffers);
    if (result != FMOD::OK)
    {
        FailStartup("FMOD failed to set DSP Buffer size ... ", result);
        return false;
    }

    int currentRate = 0, format = 0, outputChannels = 0, inputChannels = 0, resampler = 0, bits = 0;
    result = m_FMODSystem->getSoftwareFormat(&currentRate, &format, &outputChannels, &inputChannels, &resampler, &bits);
    if (result == FMOD::OK)
    {
        const int rate = m_Active.sampleRate != 0 ? m_Active.sampleRate : currentRate;
        result = m_FMODSystem->setSoftwareFormat(rate, format, 0, kMaxInputChannels, resampler);
        // A rate the kit rejects as invalid falls back to the one it had. Other errors go on to
        // the test below and fail the start.
        if (result == FMOD::ERR_INVALID_PARAM)
            result = m_FMODSystem->setSoftwareFormat(currentRate, format, 0, kMaxInputChannels, resampler);
    }
    if (result != FMOD::OK)
    {
        FailStartup("FMOD failed to get driver capabilities ... ", result);
        return false;
    }

    // The two voice limits go to different calls. m_RealVoiceCount caps the voices mixed at once,
    // while m_VirtualVoiceCount, given to init, caps those that can exist; the defaults are 32 and
    // 512.
    result = m_FMODSystem->setSoftwareChannels(m_RealVoiceCount);
    if (result != FMOD::OK)
    {
        FailStartup("FMOD failed to set software channel count ... ", result);
        return false;
    }

    // Points into the local outputPath, which lives until this function returns and so outlasts
    // init.
    void* driverData = outputPath.Empty() ? nullptr : const_cast<char*>(outputPath.CStr());
    result = m_FMODSystem->init(m_VirtualVoiceCount, initFlags, driverData);
    if (result != FMOD::OK && outputOverride == FMOD::OUTPUTTYPE_WAVWRITER_NRT)
    {
        // A file output asked for by name is not replaced by another.
        ReportOutputFailure(*m_FMODSystem);
        FailStartup("FMOD failed to open the WAV output ... ", result);
        return false;
    }
    // Any other failed start gets one more try on the silent output, without driver data. The two
    // tests below then judge the result of that second init.
    if (result != FMOD::OK)
    {
        ErrorString("FMOD failed to initialize the output device, attempting to initialize the null output.");
        CheckFMODResult(m_FMODSystem->setOutput(FMOD::OUTPUTTYPE_NOSOUND));
        result = m_FMODSystem->init(m_VirtualVoiceCount, initFlags, nullptr);
    }
    if (result == FMOD::ERR_OUTPUT_FORMAT)
    {
        FailStartup("FMOD failed to initialize. This may be because your sound card is configured to give "
                    "applications exclusive access, thus preventing Sorvi from using this device. You can change this "
                    "in Control Panel > Audio Devices and Sound Themes > Playback Device > Properties > Options ... ",
                    result);
        return false;
    }
    if (result != FMOD::OK)
    {
        FailStartup("FMOD failed to initialize ... ", result);
        return false;
    }
    return true;
}

// Moves the kit's reverb units from beside the master group to a place beneath it, so that their
// sound passes through the master's own chain. The units are inputs of the DSP that the master
// feeds, and the target is the first input of the master head's first input. If a link on that
// path is missing, the function returns before it has moved anything.
void AudioManager::RerouteReverbs()
{
    if (m_FMODSystem == nullptr || m_ChannelGroup_FMODMaster == nullptr)
        return;
    CheckFMODResult(m_FMODSystem->update());
    FMOD::DSP* dspMaster = nullptr;
    FMOD::DSP* dspMasterParent = nullptr;
    FMOD::DSP* dspTarget = nullptr;
    if (m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster) != FMOD::OK || dspMaster == nullptr)
        return;
    if (dspMaster->getOutput(0, &dspMasterParent, NULL) != FMOD::OK || dspMasterParent == nullptr)
        return;
    if (dspMaster->getInput(0, &dspTarget, NULL) != FMOD::OK || dspTarget == nullptr)
        return;
    if (dspTarget->getInput(0, &dspTarget, NULL) != FMOD::OK || dspTarget == nullptr)
        return;
    int inputs = 0;
    dspMasterParent->getNumInputs(&inputs);
    // Goes from the last input down, because cutting one off shifts the indices of those after it.
    for (int i = inputs - 1; i >= 0; --i)
    {
        FMOD::DSP* dspToBeRerouted = nullptr;
        if (dspMasterParent->getInput(i, &dspToBeRerouted, NULL) != FMOD::OK || dspToBeRerouted == nullptr)
            continue;
        char name[32] = {};
        dspToBeRerouted->getInfo(name, nullptr, nullptr);
        // Compares ten characters, the length of the text, so a longer name that begins with it
        // matches too.
        if (std::strncmp(name, "SFX Reverb", 10) != 0)
            continue;
        // Cuts the outputs and keeps the inputs, so the reverb is still fed by whatever fed it
        // before.
        CheckFMODResult(dspToBeRerouted->disconnectAll(false, true));
        CheckFMODResult(dspTarget->addInput(dspToBeRerouted, NULL));
    }
}

// Mode 0 follows scaled game time and the others unscaled time. In a 20 ms frame at time scale
// 0.5, a mode 0 mixer advances 0.01 s and another 0.02 s. Without a time manager both get 0.
void AudioManager::UpdateMixers()
{
    const TimeManager* time = GetTimeManager();
    const float scaled = time != nullptr ? time->GetDeltaTime() : 0.0f;
    const float unscaled = time != nullptr ? float(time->GetUnscaledDeltaTime()) : 0.0f;
    m_Mixers.ForEach(
        [&](AudioListMember& m)
        {
            AudioMixer& mixer = static_cast<AudioMixer&>(m);
            mixer.Update(mixer.m_UpdateMode == 0 ? scaled : unscaled);
        });
}

// The kit's update follows the component ticks so that it picks up their changes in the same
// frame. ScheduleStarts comes before the source tick, so a source it moves into m_Sources is
// ticked in this call as well.
void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    UpdateMixers();
    ScheduleStarts();
    m_Listeners.ForEach([](AudioListMember& m) { m.AudioFrameUpdate(); });
    m_Sources.ForEach([](AudioListMember& m) { m.AudioFrameUpdate(); });
    m_ReverbZones.ForEach([](AudioListMember& m) { m.AudioFrameUpdate(); });
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    AudioDSPStateRecord& record = GetAudioDSPStateRecord();
    record.sampleRate.store(uint32_t(rate));
    // Bit 0 is set from the first update on, and bit 1 follows the player's pause: the value is 1
    // while running and 3 while paused, other bits being kept.
    uint32_t flags = record.flags.load() | 1u;
    if (GetPlayerPauseState() != 0)
        flags |= 2u;
    else
        flags &= ~2u;
    record.flags.store(flags);
    CheckFMODResult(m_FMODSystem->update());
    ReportOutputFailure(*m_FMODSystem);
    // A device change the kit could not follow rebuilds the whole system.
    if (m_ResetNeeded)
    {
        // Cleared before the reload; clearing it afterwards would wipe out a request raised while
        // the reload runs.
        m_ResetNeeded = false;
        ReloadFMOD();
    }
    NotifyConfigurationChanged();
}

void AudioManager::FixedUpdate()
{
    m_Listeners.ForEach([](AudioListMember& m) { m.AudioFixedUpdate(); });
    m_Sources.ForEach([](AudioListMember& m) { m.AudioFixedUpdate(); });
}

// Works in two passes. The first gives the waiting sources their start ticks from one clock
// reading, so equal delays begin together. The second moves them into m_Sources and refreshes
// their play and pause state.
void AudioManager::ScheduleStarts()
{
    const uint64_t clock = ReadClock(m_FMODSystem);
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    m_ScheduledSources.ForEach(
        [&](AudioListMember& source)
        {
            const double value = source.m_ScheduledValue;
            // Zero means no set time: the source gets no start tick and simply joins the others
            // below.
            if (value != 0.0)
            {
                uint64_t start;
                // A positive value is a time on the GetDSPTime scale, which leaves paused ticks
                // out, so they are added back: at 48000 Hz with 24000 paused ticks, 2.0 gives
                // 24000 + 96000 = 120000. A negative value is a delay from now, so -0.5 gives the
                // clock plus 24000.
                if (value > 0.0)
                    start = m_AccumulatedPauseTicks + uint64_t(double(rate) * value);
                else
                    start = clock + uint64_t(double(rate) * -value);
                source.ApplyScheduledStart(start);
            }
        });
    // Then every one joins the sources; a refresh may (un)schedule others,
    // so the list is taken from its head each time.
    while (AudioListMember* source = m_ScheduledSources.First())
    {
        // PushBack takes the source off the scheduled list, and that is what moves the loop on.
        m_Sources.PushBack(*source);
        source->RefreshPlayState();
        source->RefreshPause();
    }
}

void AudioManager::SetPause(bool pause)
{
    if (m_IsPaused == pause)
        return;
    m_IsPaused = pause;
    ResyncPause();
}

void AudioManager::SetApplicationPause(bool pause)
{
    if (m_ApplicationPaused == pause)
        return;
    m_ApplicationPaused = pause;
    ResyncPause();
}

// Both pause flags share one recorded interval, opened when the first is set and closed when
// neither is. Paused at tick 48000 and resumed at 96000, it adds 48000 to m_AccumulatedPauseTicks.
// Sources are refreshed even if the other flag keeps the pause going, since some ignore one of the
// two.
void AudioManager::ResyncPause()
{
    const uint64_t clock = ReadClock(m_FMODSystem);
    const bool paused = m_IsPaused || m_ApplicationPaused;
    // A pause may begin at tick 0, so whether one is recorded is kept apart
    // from its start tick.
    if (paused && !m_PauseRecorded)
    {
        m_PauseStartTicks = clock;
        m_PauseRecorded = true;
    }
    else if (!paused && m_PauseRecorded)
    {
        m_AccumulatedPauseTicks += clock - m_PauseStartTicks;
        m_PauseStartTicks = 0;
        m_PauseRecorded = false;
    }
    m_Sources.ForEach([](AudioListMember& m) { m.RefreshPause(); });
}

// An application pause stops every source; the listener pause spares those that ask to ignore it.
bool AudioManager::IsAudioPaused(bool ignoreListenerPause) const
{
    return m_ApplicationPaused || (m_IsPaused && !ignoreListenerPause);
}

// Seconds on the mixer clock less the paused ones: at 48000 Hz, a clock of 240000 with 48000
// paused ticks gives 4.0. During a pause the start tick stands in for the clock, so the time holds
// still and goes on from the same value afterwards. No system or no rate gives 0.
double AudioManager::GetDSPTime() const
{
    if (m_FMODSystem == nullptr)
        return 0.0;
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (rate <= 0)
        return 0.0;
    const uint64_t ticks = (m_IsPaused || m_ApplicationPaused) && m_PauseRecorded
                               ? m_PauseStartTicks - m_AccumulatedPauseTicks
                               : ReadClock(m_FMODSystem) - m_AccumulatedPauseTicks;
    return double(ticks) / double(rate);
}

uint64_t AudioManager::GetDSPClock() const
{
    return ReadClock(m_FMODSystem);
}

// Changes the running volume and leaves the saved m_Volume alone, so the next AwakeFromLoad puts
// the saved one back. On the early return m_ListenerVolume keeps its old value too.
void AudioManager::SetListenerVolume(float volume)
{
    // A start that failed before the groups were made has none to set.
    if (m_FMODSystem == nullptr || m_ChannelGroup_FX_UseVolume == nullptr || m_ChannelGroup_NoFX_UseVolume == nullptr)
        return;
    CheckFMODResult(m_ChannelGroup_FX_UseVolume->setVolume(volume));
    CheckFMODResult(m_ChannelGroup_NoFX_UseVolume->setVolume(volume));
    m_ListenerVolume = volume;
}

// Counts samples over all channels: 2 output channels, 8 input channels and 1024 frames give 8 x
// 1024 = 8192. The lower limits of 1 keep the result above 0 even without a system.
size_t AudioManager::GetFilterBufferCapacity() const
{
    // A block of the widest of the output and the largest input.
    int outChannels = 0, maxInputChannels = 0;
    unsigned bufferLength = 0;
    if (m_FMODSystem != nullptr)
    {
        m_FMODSystem->getSoftwareFormat(nullptr, nullptr, &outChannels, &maxInputChannels, nullptr, nullptr);
        m_FMODSystem->getDSPBufferSize(&bufferLength, nullptr);
    }
    return size_t(std::max({outChannels, maxInputChannels, 1})) * size_t(std::max(bufferLength, 1u));
}

// Makes the pool on first use. One that exists is returned even if audio has been disabled since;
// without one, disabled audio or a missing system gives null.
ScriptAudioBufferPool* AudioManager::GetScriptBuffers()
{
    if (m_ScriptBuffers != nullptr || m_DisableAudio || m_FMODSystem == nullptr)
        return m_ScriptBuffers;
    m_ScriptBuffers = NewLabelled<ScriptAudioBufferPool>(kMemAudio, GetFilterBufferCapacity());
    return m_ScriptBuffers;
}

void AudioManager::ScriptsReloaded(const void* userData)
{
    // The arrays of the old domain are gone: both are made again.
    const AudioManager* self = static_cast<const AudioManager*>(userData);
    if (self->m_ScriptBuffers != nullptr && !self->m_DisableAudio)
        self->m_ScriptBuffers->Recreate(self->GetFilterBufferCapacity());
}

// Takes down what was built on the system, users before what they use, then closes it. The system
// object itself is not released here, so callers finished with it must do that themselves.
void AudioManager::CloseFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    // Script filters keep their bypass over a reload; their DSPs go with
    // the kit.
    std::vector<AudioCustomFilter*>* filters = GetAudioCustomFilters();
    if (filters != nullptr)
        for (AudioCustomFilter* filter : *filters)
            if (FMOD::DSP* dsp = filter->GetDSP())
            {
                AudioCustomFilter* customFilter = nullptr;
                FMOD::RESULT result = dsp->getUserData((void**)&customFilter);
                CheckFMODResult(result);
                if (result == FMOD::OK && customFilter != nullptr)
                    CheckFMODResult(dsp->getBypass(&customFilter->m_SavedBypassState));
            }
    m_Sources.ForEach([](AudioListMember& m) { m.ReleaseKitObjects(); });
    m_ScheduledSources.ForEach([](AudioListMember& m) { m.ReleaseKitObjects(); });
    m_Listeners.ForEach([](AudioListMember& m) { m.ReleaseKitObjects(); });
    m_ReverbZones.ForEach([](AudioListMember& m) { m.ReleaseKitObjects(); });
    // Components out of the lists (idle sources with their groups, disabled
    // zones, the filters beside them) give theirs up too.
    DynamicArray<Object*> behaviours(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<AudioBehaviour>(), behaviours);
    for (Object* object : behaviours)
        if (AudioBehaviour* behaviour = ObjectCast<AudioBehaviour>(object))
            behaviour->ReleaseKitObjects();
    m_Mixers.ForEach([](AudioListMember& m) { m.ReleaseKitObjects(); });
    if (filters != nullptr)
        for (AudioCustomFilter* filter : *filters)
            if (FMOD::DSP* dsp = filter->GetDSP())
            {
                CheckFMODResult(dsp->release());
                filter->ForgetDSP();
            }
    FMOD::ChannelGroup** groups[] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume,
                                     &m_ChannelGroup_FX_UseVolume, &m_ChannelGroup_NoFX_UseVolume};
    for (FMOD::ChannelGroup** group : groups)
    {
        if (*group != nullptr)
            CheckFMODResult((*group)->release());
        *group = nullptr;
    }
    if (m_MasterDSP != nullptr)
        CheckFMODResult(m_MasterDSP->release());
    m_MasterDSP = nullptr;
    // The master group belongs to the kit, so its pointer is dropped and not released.
    m_ChannelGroup_FMODMaster = nullptr;
    // Has to run while m_SoundManager still exists, because clips are unloaded through it.
    ReleaseClipSounds();
    if (m_SoundManager != nullptr)
    {
        DeleteLabelled(m_SoundManager, kMemAudio);
        if (GetSoundManager() == m_SoundManager)
            SetSoundManager(nullptr);
        m_SoundManager = nullptr;
    }
    CheckFMODResult(m_FMODSystem->close());
}

void AudioManager::ReleaseClipSounds()
{
    DynamicArray<Object*> clips(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<AudioClip>(), clips);
    for (Object* object : clips)
    {
        AudioClip* clip = ObjectCast<AudioClip>(object);
        if (clip == nullptr)
            continue;
        // Sounds made on the loading thread for clips not awake yet go too.
        clip->DiscardPendingSound();
        // The test comes after the discard, so pending sounds go even when audio is disabled.
        if (m_DisableAudio)
            continue;
        clip->m_Sound.Release();
        if (!clip->m_Resource.m_Source.Empty() && m_SoundManager != nullptr)
            m_SoundManager->UnloadClip(*clip);
    }
}

// Can run twice, as the destructor calls it again. The lists are left empty and each pointer is
// nulled once its object is freed, so nothing is released a second time.
void AudioManager::BeforeDestroy()
{
    m_Sources.Clear();
    m_Listeners.Clear();
    m_ScheduledSources.Clear();
    m_ReverbZones.Clear();
    // Mixers outlive the manager, so their kit objects go while the kit does.
    m_Mixers.ForEach([](AudioListMember& m) { m.ReleaseKitObjects(); });
    m_Mixers.Clear();
    if (m_FMODSystem != nullptr)
    {
        CloseFMOD();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
    }
    if (m_ScriptBuffers != nullptr)
        DeleteLabelled(m_ScriptBuffers, kMemAudio);
    m_ScriptBuffers = nullptr;
    for (EffectRegistryEntry* entry : m_EffectDefinitions)
        ReleaseEffectEntry(entry);
    m_EffectDefinitions.clear();
    // Freed after CloseFMOD has released the master DSP that was made from it.
    ReleaseEffectEntry(m_MasterEffect);
    m_MasterEffect = nullptr;
}

// Native effect definitions.

EffectRegistryEntry** AudioManager::GetAudioEffectDefinitions(int& count)
{
    // Set first, so the caller has a count of 0 on the early return as well.
    count = 0;
    if (m_DisableAudio)
        return nullptr;
    // The caller is given this vector's own storage, so the pointer holds only until a later call
    // changes the list.
    if (m_EffectDefinitions.capacity() == 0)
        m_EffectDefinitions.reserve(1024);
    // Starts a mark and sweep. Built-in entries count as seen from the outset; the rest must turn
    // up again among the loaded plugins or be released at the end.
    for (EffectRegistryEntry* entry : m_EffectDefinitions)
        entry->seen = entry->builtInType != 0;
    const int plugins = GetNativePluginCount();
    for (int plugin = 0; plugin < plugins; ++plugin)
    {
        AudioEffectDefinition** definitions = nullptr;
        const int found = GetNativePluginAudioEffectDefinitions(plugin, &definitions);
        for (int i = 0; i < found && definitions != nullptr; ++i)
        {
            const AudioEffectDefinition* definition = definitions[i];
            if (definition == nullptr)
                continue;
            // Bounded, because the name is a fixed array that a plugin might fill without a
            // closing zero.
            const size_t nameLength = strnlen(definition->name, sizeof(definition->name) - 1);
            // Length and characters must both match, so "Echo" does not hide "EchoPro". When two
            // plugins define the same name, the entry already listed stays and the other is
            // skipped.
            auto known = std::find_if(m_EffectDefinitions.begin(), m_EffectDefinitions.end(),
                                      [&](const EffectRegistryEntry* entry)
                                      {
                                          return std::strlen(entry->GetName()) == nameLength &&
                                                 std::strncmp(entry->GetName(), definition->name, nameLength) == 0;
                                      });
            if (known != m_EffectDefinitions.end())
            {
                (*known)->seen = true;
                continue;
            }
            EffectRegistryEntry* entry = NewLabelled<EffectRegistryEntry>(kMemAudio, *definition);
            if (entry == nullptr)
                continue;
            // An entry that failed to build is dropped, not remembered, so its definition is tried
            // again at the next call.
            if (entry->failed)
            {
                ReleaseEffectEntry(entry);
                continue;
            }
            entry->seen = true;
            m_EffectDefinitions.push_back(entry);
        }
    }
    for (size_t i = 0; i < m_EffectDefinitions.size();)
    {
        if (m_EffectDefinitions[i]->seen)
        {
            ++i;
            continue;
        }
        // The last entry fills the gap and i stays put, so that entry is checked next. Removing B
        // from A, B, C, D gives A, D, C, so the order is not kept.
        ReleaseEffectEntry(m_EffectDefinitions[i]);
        m_EffectDefinitions[i] = m_EffectDefinitions.back();
        m_EffectDefinitions.pop_back();
    }
    count = int(m_EffectDefinitions.size());
    return count != 0 ? m_EffectDefinitions.data() : nullptr;
}

// Refreshes the definitions first, even when no plugin is named, so entries from an earlier call
// may be gone afterwards. A match needs both the spatializer flag and the exact name; otherwise
// the result is null.
EffectRegistryEntry* AudioManager::FindSpatializerDefinition()
{
    int count = 0;
    EffectRegistryEntry** entries = GetAudioEffectDefinitions(count);
    if (m_SpatializerPlugin.Empty())
        return nullptr;
    for (int i = 0; i < count; ++i)
    {
        const EffectDefinitionRecord* record = entries[i]->record;
        if (record != nullptr && (record->definition.flags & kAudioEffectFlagSpatializer) != 0 &&
            m_SpatializerPlugin == record->definition.name)
            return entries[i];
    }
    return nullptr;
}

// Component lists.

void AudioManager::AddAudioMixer(AudioListMember& mixer)
{
    m_Mixers.Remove(mixer);
    m_Mixers.PushBack(mixer);
}

// Puts the source at the front, taking it out of the scheduled list if it was there. One already
// first is left alone, and one further back moves up.
void AudioManager::AddAudioSource(AudioListMember& source)
{
    if (m_Sources.First() != &source)
        m_Sources.PushFront(source);
}

void AudioManager::RemoveAudioSource(AudioListMember& source)
{
    // The source is in one of these lists at most, and Remove ignores the list that does not hold
    // it.
    m_Sources.Remove(source);
    m_ScheduledSources.Remove(source);
}

// PushBack also takes the source out of m_Sources, so it gets no frame tick until ScheduleStarts
// moves it back. The meaning of startValue's sign is settled there.
void AudioManager::ScheduleSource(AudioListMember& source, double startValue)
{
    m_ScheduledSources.Remove(source);
    source.m_ScheduledValue = startValue;
    m_ScheduledSources.PushBack(source);
}

// Leaves a waiting source in no list, since it is not put back into m_Sources; one that was not
// waiting is unaffected.
void AudioManager::UnscheduleSource(AudioListMember& source)
{
    m_ScheduledSources.Remove(source);
}

// The listener added last stands first. Adding one that is further back moves it to the front.
void AudioManager::AddAudioListener(AudioListMember& listener)
{
    if (m_Listeners.First() != &listener)
        m_Listeners.PushFront(listener);
}

void AudioManager::RemoveAudioListener(AudioListMember& listener)
{
    m_Listeners.Remove(listener);
}

void AudioManager::AddReverbZone(AudioListMember& zone)
{
    if (m_ReverbZones.First() != &zone)
        m_ReverbZones.PushFront(zone);
}

void AudioManager::RemoveReverbZone(AudioListMember& zone)
{
    m_ReverbZones.Remove(zone);
}

void AudioManager::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{11, "AudioManager"};
    // GetAudioManager looks in this same slot, so the two must agree.
    info.facts.globalManagerSlot = kAudioManagerSlot;
    RegisterObjectClass<AudioManager>(registry, info);
}

// Looks the manager up on every call. Callers test the result for null before using it.
AudioManager* GetAudioManager()
{
    return ObjectCast<AudioManager>(GlobalManagerSlots::GetManager(kAudioManagerSlot));
}
