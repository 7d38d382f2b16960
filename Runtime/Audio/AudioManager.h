#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Audio/Kit/Kit.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/GameManager.h"

class SoundManager;
class TypeRegistry;

// Process-wide state the master DSP and native effects share with the
// manager. The master DSP advances the tick counter on the mixer thread; the
// manager refreshes the rest on the main thread.
struct AudioDSPStateRecord
{
    std::atomic<uint64_t> dspTick{0};
    std::atomic<uint32_t> flags{0}; // bit 0: an audio update ran; bit 1: the player is paused
    std::atomic<uint32_t> sampleRate{0};
    std::atomic<uint32_t> dspBufferLength{0};
};
AudioDSPStateRecord& GetAudioDSPStateRecord();

// A member of one of the manager's component lists, linked and unlinked by
// the component itself. The hooks are what the manager drives; every one is
// optional.
class AudioListMember
{
public:
    virtual ~AudioListMember();
    virtual void AudioFrameUpdate() {}
    virtual void AudioFixedUpdate() {}
    // The component gives up its kit objects (the kit system is closing).
    virtual void ReleaseKitObjects() {}
    // Sources: the start tick on the DSP clock of a scheduled start.
    virtual void ApplyScheduledStart(uint64_t startTick) { (void)startTick; }
    // Sources: the play state and pause are refreshed.
    virtual void RefreshPlayState() {}
    virtual void RefreshPause() {}
    // Sources: which effect units are active is refreshed (the project's
    // effect virtualisation changed).
    virtual void RefreshActiveEffects() {}

    bool IsLinked() const { return m_List != nullptr; }

private:
    friend class AudioMemberList;
    class AudioMemberList* m_List = nullptr;
    AudioListMember* m_Previous = nullptr;
    AudioListMember* m_Next = nullptr;
    double m_ScheduledValue = 0.0;
    friend class AudioManager;
};

// An intrusive list of members: a member is in at most one list at a time.
class AudioMemberList
{
public:
    ~AudioMemberList() { Clear(); }
    void PushBack(AudioListMember& member);
    void PushFront(AudioListMember& member);
    void Remove(AudioListMember& member);
    bool Contains(const AudioListMember& member) const { return member.m_List == this; }
    void Clear();
    AudioListMember* First() const { return m_First; }
    static AudioListMember* Next(const AudioListMember& member) { return member.m_Next; }
    bool Empty() const { return m_First == nullptr; }

    // Calls f on every member; f may unlink the member it is given.
    template <class F> void ForEach(F&& f)
    {
        for (AudioListMember* m = m_First; m != nullptr;)
        {
            AudioListMember* next = m->m_Next;
            f(*m);
            m = next;
        }
    }

private:
    AudioListMember* m_First = nullptr;
    AudioListMember* m_Last = nullptr;
};

// The sound system's configuration as scripts see it.
struct AudioSettingsConfiguration
{
    int speakerMode = 0;
    int dspBufferSize = 0;
    int sampleRate = 0;
    int numRealVoices = 0;
    int numVirtualVoices = 0;
};

// The audio project settings and the owner of the kit system (global manager
// slot 3): it starts the kit with the settings, builds the channel groups and
// the master DSP, runs the audio components once per frame, implements pause
// and the DSP time scripts see, and shuts the kit down in a fixed order.
class AudioManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    AudioManager(MemoryLabel label, ObjectCreationMode mode);
    ~AudioManager() override;

    void Reset() override;
    void CheckConsistency() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void BeforeDestroy() override;

    void AwakeFromLoad();
    bool InitFMOD();
    void CloseFMOD();
    void Update();
    void FixedUpdate();

    void SetPause(bool pause);
    void SetApplicationPause(bool pause);
    bool GetPause() const { return m_IsPaused; }
    bool IsAudioPaused(bool ignoreListenerPause) const;
    double GetDSPTime() const;
    uint64_t GetDSPClock() const;

    void SetListenerVolume(float volume);
    float GetListenerVolume() const { return m_ListenerVolume; }

    FMOD::System* GetFMODSystem() const { return m_FMODSystem; }
    FMOD::ChannelGroup* GetChannelGroup_FMODMaster() const { return m_ChannelGroup_FMODMaster; }
    FMOD::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    FMOD::DSP* GetMasterDSP() const { return m_MasterDSP; }
    // The script sample buffers, made on first use (null while audio is
    // off or without a scripting runtime); main thread only.
    class ScriptAudioBufferPool* GetScriptBuffers();
    // The registry of native effect definitions, refreshed from the loaded
    // plug-ins first; null (and count 0) when it is empty or audio is off.
    struct EffectRegistryEntry** GetAudioEffectDefinitions(int& count);
    bool HasSpatializerPlugin() const { return !m_SpatializerPlugin.Empty(); }
    // The spatializer effect named by the settings, or null.
    struct EffectRegistryEntry* FindSpatializerDefinition();

    // Reverb output through the master group's chain (at start, and when a
    // reverb zone creates its kit reverb).
    void RerouteReverbs();

    // Component lists.
    void AddAudioSource(AudioListMember& source);
    void RemoveAudioSource(AudioListMember& source);
    void ScheduleSource(AudioListMember& source, double startValue);
    void UnscheduleSource(AudioListMember& source);
    bool IsScheduled(const AudioListMember& source) const { return m_ScheduledSources.Contains(source); }
    uint64_t GetAccumulatedPauseTicks() const { return m_AccumulatedPauseTicks; }
    void AddAudioListener(AudioListMember& listener);
    void RemoveAudioListener(AudioListMember& listener);
    // Mixers, oldest first: one that joins again moves to the end.
    void AddAudioMixer(AudioListMember& mixer);
    void RemoveAudioMixer(AudioListMember& mixer) { m_Mixers.Remove(mixer); }
    bool HasAudioMixer(const AudioListMember& mixer) const { return m_Mixers.Contains(mixer); }
    // Calls f on every mixer, oldest first, and on every source.
    template <class F> void ForEachAudioMixer(F&& f) { m_Mixers.ForEach(f); }
    template <class F> void ForEachAudioSource(F&& f) { m_Sources.ForEach(f); }
    void AddReverbZone(AudioListMember& zone);
    void RemoveReverbZone(AudioListMember& zone);
    AudioListMember* GetActiveListener() const { return m_Listeners.First(); }

    // Settings.
    bool IsAudioDisabled() const { return m_DisableAudio; }
    void SetDisableAudio(bool disable) { m_DisableAudio = disable; }
    float GetVolume() const { return m_Volume; }
    int GetSpeakerMode() const { return m_DefaultSpeakerMode; }
    // The speaker mode the output driver reported at start.
    int GetDriverSpeakerMode() const { return m_DriverSpeakerMode; }
    int GetSampleRate() const { return m_SampleRate; }
    int GetDSPBufferSize() const { return m_DSPBufferSize; }
    int GetRealVoiceCount() const { return m_RealVoiceCount; }
    int GetVirtualVoiceCount() const { return m_VirtualVoiceCount; }
    float GetRolloffScale() const { return m_RolloffScale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    void SetRealVoiceCount(int count) { m_RealVoiceCount = count; }
    void SetVirtualVoiceCount(int count) { m_VirtualVoiceCount = count; }
    void SetSampleRate(int rate) { m_SampleRate = rate; }
    void SetDSPBufferSize(int size) { m_DSPBufferSize = size; }
    void SetSpeakerMode(int mode) { m_DefaultSpeakerMode = mode; }
    int GetProfilerCaptureFlags() const { return m_ProfilerCaptureFlags; }
    const String& GetSpatializerPlugin() const { return m_SpatializerPlugin; }
    void SetSpatializerPlugin(const String& name) { m_SpatializerPlugin = name; }
    bool GetVirtualizeEffects() const { return m_VirtualizeEffects; }
    void SetVirtualizeEffects(bool virtualize) { m_VirtualizeEffects = virtualize; }
    void SetRolloffScale(float scale) { m_RolloffScale = scale; }

    // The kit output the manager asks for; autodetect unless a test or a
    // headless run chose another (the WAV writer takes `path`).
    static void SetOutputTypeOverride(int outputType, const char* path = nullptr);
    // Why the chosen file output could not be opened or written (the file
    // named), empty while it works; the run is asked to quit when it fails.
    static String GetOutputOverrideFailure();

    // Configuration and output devices.
    AudioSettingsConfiguration GetConfiguration() const;
    bool SetConfiguration(const AudioSettingsConfiguration& configuration);
    void ReloadFMOD();
    void NotifyConfigurationChanged();
    bool SetOutputDevice(const FMOD::GUID* guid);
    int GetNumDrivers() const;
    // Called with device-was-changed each time the configuration changed.
    GlobalCallbackList<bool>& GetConfigurationChangedCallbacks() { return m_ConfigurationChanged; }
    static FMOD::RESULT SystemCallback(FMOD::System* system, int type, void* data1, void* data2);

    // A legacy clip's kit sound read from a download as it arrives (through
    // the kit file callbacks over its bytes); null, with the kit's error
    // stored, when the kit makes none (not ready while too little arrived).
    SoundHandle::Instance* CreateSoundFromDownload(class AudioDataStream* stream, int type, int format, int frequency,
                                                   int channels, bool streamed, bool compressed, class AudioClip* clip);

    // Recording.
    std::vector<String> GetRecordDevices();
    int GetRecordDeviceIndex(const String& name);
    class AudioClip* StartRecording(int index, bool loop, int seconds, int frequency);
    void SetPreferredRecordDevice(const FMOD::GUID* guid);

    static void RegisterClass(TypeRegistry& registry);

private:
    struct ActiveConfiguration
    {
        int speakerMode = 2;
        int sampleRate = 0;
        int dspBufferSize = 0;
        int virtualVoiceCount = 512;
        int realVoiceCount = 32;
        bool virtualizeEffects = false;
    };

    void ApplyClamps();
    bool StartOutput();
    void FailStartup(const char* message, FMOD::RESULT result);
    void ResyncPause();
    void ScheduleStarts();
    // Every mixer advances by the frame time its update mode asks for.
    void UpdateMixers();
    void CopyActiveConfiguration();
    bool CreateMasterDSP();
    // Every clip gives up its sounds (the kit system is closing).
    void ReleaseClipSounds();
    // The script filter buffer's length in floats.
    size_t GetFilterBufferCapacity() const;
    // After a reload of the script assemblies: the script buffers anew.
    static void ScriptsReloaded(const void* userData);
    // Logs which output the kit plays through.
    void LogOutputChoice() const;

    // Serialized.
    float m_Volume = 1.0f;
    float m_RolloffScale = 1.0f;
    float m_DopplerFactor = 1.0f;
    int m_DefaultSpeakerMode = 2;
    int m_SampleRate = 0;
    int m_DSPBufferSize = 0;
    int m_VirtualVoiceCount = 512;
    int m_RealVoiceCount = 32;
    String m_SpatializerPlugin;
    bool m_DisableAudio = false;
    bool m_VirtualizeEffects = true;

    // Run time.
    float m_ListenerVolume = 1.0f;
    bool m_IsPaused = false;
    bool m_ApplicationPaused = false;
    AudioMemberList m_Sources;
    AudioMemberList m_Listeners;
    AudioMemberList m_ScheduledSources;
    AudioMemberList m_ReverbZones;
    AudioMemberList m_Mixers;
    FMOD::System* m_FMODSystem = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    FMOD::DSP* m_MasterDSP = nullptr;
    struct EffectRegistryEntry* m_MasterEffect = nullptr;
    class ScriptAudioBufferPool* m_ScriptBuffers = nullptr;
    std::vector<struct EffectRegistryEntry*> m_EffectDefinitions;
    SoundManager* m_SoundManager = nullptr;
    unsigned m_DriverCaps = 0;
    int m_DriverSpeakerMode = 2;
    ActiveConfiguration m_Active;
    String m_LastErrorString;
    int m_LastFMODErrorResult = 0;
    uint64_t m_AccumulatedPauseTicks = 0;
    uint64_t m_PauseStartTicks = 0;
    bool m_PauseRecorded = false;
    unsigned m_DefaultDSPBufferLength = 0;
    int m_ProfilerCaptureFlags = 1;
    bool m_ConfigurationChangedPending = false;
    bool m_DeviceWasChanged = false;
    bool m_ResetNeeded = false;
    int m_NotificationDepth = 0;
    FMOD::GUID m_CurrentOutputDevice{};
    FMOD::GUID m_PreferredRecordDevice{};
    std::map<String, int> m_RecordDeviceNames;
    GlobalCallbackList<bool> m_ConfigurationChanged;
};

// The manager in slot 3, or null.
AudioManager* GetAudioManager();

// Logs "Function <signature> may only be called from main thread!" off the
// main thread, and then breaks into a debugger when one is attached.
void CheckMainThread(const char* signature);
// Logs "<file>(<line>) : Error executing <call> (<kit error text>)" for a
// nonzero kit result; the caller goes on.
void CheckFMODResultImpl(FMOD::RESULT result, const char* file, int line, const char* call);
#define CheckFMODResult(call) CheckFMODResultImpl((call), __FILE__, __LINE__, #call)
// The same with the call's text given (where the call written differs).
#define CheckFMODResultAs(call, text) CheckFMODResultImpl((call), __FILE__, __LINE__, text)
