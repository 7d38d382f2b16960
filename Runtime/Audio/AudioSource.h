#pragma once

#include <vector>

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/VideoAudioFeed.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"

class TypeRegistry;

// The component that plays sound at its game object's position: one main
// voice, any number of one-shot voices, routed through a dry and a wet
// channel group into one of the audio manager's groups.
class AudioMixerGroup;

class AudioSource : public AudioBehaviour
{
    SORVI_DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    enum RolloffMode
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2,
    };
    enum CurveType
    {
        kCurveRolloff = 0,
        kCurveSpatialBlend = 1,
        kCurveReverbZoneMix = 2,
        kCurveSpread = 3,
    };

    AudioSource(MemoryLabel label, ObjectCreationMode mode);
    ~AudioSource() override;

    void Reset() override;
    void CheckConsistency() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void BeforeDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void DynamicUpdate() override;
    void FixedUpdate() override;

    // Manager hooks.
    void ReleaseKitObjects() override;
    void ApplyScheduledStart(uint64_t startTick) override;
    void RefreshPlayState() override;
    void RefreshPause() override { UpdatePauseState(); }
    void RefreshActiveEffects() override { SetSpatializerActive(true); }

    // Playback.
    void Play(double time);
    void PlayDelayedSamples(uint64_t delaySamples); // the script's Play(delay)
    void PlayDelayed(float seconds) { Play(seconds < 0.0f ? 0.0 : -double(seconds)); }
    void PlayScheduled(double time) { Play(time < 0.0 ? 0.0 : time); }
    void SetScheduledStartTime(double time);
    void SetScheduledEndTime(double time);
    void Stop(bool stopOneShots);
    void Pause();
    void UnPause();
    bool IsPlaying() const;
    bool IsVirtual() const;
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void SetClip(AudioClip* clip);
    AudioClip* GetClip() const { return m_AudioClip; }
    double GetTime() const;
    void SetTime(double seconds);
    unsigned GetSamplePosition() const;
    void SetSamplePosition(unsigned samples);
    void GetOutputData(float* samples, int count, int channel) const;
    void GetSpectrumData(float* samples, int count, int channel, int window) const;

    // Video audio feeds: null for 0 or more than 8 channels, or a rate
    // outside 1 to 192000 Hz.
    VideoAudioFeed* CreateVideoAudioFeed(int channels, int sampleRate);
    void DestroyVideoAudioFeed(VideoAudioFeed* feed);
    void ResumeVideoFeeds();
    void MuteVideoFeeds();
    void ReleaseVideoFeeds();
    // Frees a feed its source gave up (orphaned) or never had.
    static void FreeVideoAudioFeed(VideoAudioFeed* feed);
    size_t GetVideoFeedCount() const { return m_VideoFeeds.size(); }

    // Voices report here.
    void OnChannelEnded(SoundChannelInstance* channel);
    void RefreshEffectActivity() { SetSpatializerActive(false); }
    bool HasSpatializer() const { return m_SpatializerDSP != nullptr; }

    // Routing and per-voice update.
    void CreateChannelGroups();
    void ReleaseChannelGroups();
    void UpdateGroupRouting();
    void ApplyFilters();
    bool CollectFilterDSPs(std::vector<FMOD::DSP*>& list, bool create);
    void SetSpatializerActive(bool force);
    void UpdateChannels();
    void UpdateChannel(SoundChannelInstance& channel);
    float GetAttenuation() const;
    float CalculateRolloff(float distance) const;
    void TouchConeOrientations();
    void ApplyParameters();
    void UpdatePauseState();

    // Settings.
    void SetVolume(float volume);
    float GetVolume() const { return m_Volume; }
    void SetPitch(float pitch);
    float GetPitch() const { return m_Pitch; }
    void SetPriority(int priority);
    void SetDopplerLevel(float level);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetPan(float pan);
    void SetLoop(bool loop);
    void SetMute(bool mute);
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetIgnoreListenerPause(bool ignore);
    void SetIgnoreListenerVolume(bool ignore);
    void SetBypassEffects(bool bypass);
    void SetBypassListenerEffects(bool bypass);
    void SetBypassReverbZones(bool bypass);
    // Routes the source into the group (none: the manager's groups).
    void SetOutputAudioMixerGroup(AudioMixerGroup* group);
    void SetSpatialBlend(float blend);
    float GetSpatialBlend() const;
    void SetReverbZoneMix(float mix);
    float GetReverbZoneMix() const;
    void SetSpread(float degrees);
    float GetSpread() const;
    void SetCustomCurve(int type, const AnimationCurve& curve);
    AnimationCurve GetCustomCurve(int type) const;
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetSpatialize(bool spatialize);
    void SetSpatializePostEffects(bool postEffects);
    // A parameter of the source's spatializer effect; false without one or
    // when the kit refuses.
    bool SetSpatializerFloat(int index, float value);
    bool GetSpatializerFloat(int index, float* value) const;

    SoundChannel GetMainChannel() const { return m_Channel; }
    FMOD::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
    FMOD::ChannelGroup* GetWetGroup() const { return m_wetGroup; }
    bool NeedsUpgrade() const { return m_NeedsUpgrade; }

    static void RegisterClass(TypeRegistry& registry);

private:
    struct OneShot
    {
        SoundChannel channel;
    };

    // The main voice, the one-shots and (withFeeds) the video feed voices.
    template <class F> void VisitVoices(bool withFeeds, F&& f);
    template <class F> void ForEachVoice(F&& f) { VisitVoices(true, f); }
    template <class F> void ForEachClipVoice(F&& f) { VisitVoices(false, f); }
    static void InitializeClass();
    // Plays a script filter's DSP as the main voice (the source has no
    // clip); false, with its message, when it cannot.
    bool PlayFilterDSP(FMOD::DSP* dsp);
    class AudioCustomFilter* FindCustomFilterOfDSP(FMOD::DSP* dsp) const;
    void ForgetPlayingFilter();
    void ReleaseSpatializer();
    // The source's and the listener's matrices for the spatializer.
    void WriteSpatializerMatrices();
    // Where the spatializer data keeps the source's values.
    static constexpr int kSpatialBlendValue = 0, kSpreadValue = 2, kStereoPanValue = 3;
    // The manager when the source may play (audio on, the source active and
    // enabled: else its warning), with the groups made and the clip loaded.
    AudioManager* PrepareToPlay(AudioClip* clip);
    AnimationCurve* CurveOfType(int type);
    const AnimationCurve* CurveOfType(int type) const;
    float EvaluateCurve(const AnimationCurve& curve, float distance) const;
    Vector3f GetPosition() const;
    void RemoveFromManagerIfIdle(bool ignoreVideoFeeds);
    void UpgradeFromVersion1(float minVolume, float maxVolume, float rolloffFactor);

public:
    // Serialized settings.
    AnimationCurve panLevelCustomCurve;
    AnimationCurve reverbZoneMixCustomCurve;
    AnimationCurve spreadCustomCurve;
    AnimationCurve rolloffCustomCurve;
    int m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_Pan2D = 0.0f;
    float m_Pitch = 1.0f;
    float m_Volume = 1.0f;
    int m_RolloffMode = kRolloffLogarithmic;
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_Spatialize = false;
    bool m_SpatializePostEffects = false;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    bool m_IgnoreListenerPause = false;
    PPtr<AudioClip> m_AudioClip;
    PPtr<AudioMixerGroup> m_OutputAudioMixerGroup;
    bool m_IgnoreListenerVolume = false;
    bool m_PlayOnAwake = true;

private:
    std::vector<OneShot*> m_OneShots;
    std::vector<VideoAudioFeed*> m_VideoFeeds;
    SoundChannel m_Channel;
    FMOD::ChannelGroup* m_dryGroup = nullptr;
    FMOD::ChannelGroup* m_wetGroup = nullptr;
    bool m_HasScheduledStart = false;
    bool m_HasScheduledEnd = false;
    int m_VelocityUpdateMode = 0;
    Vector3f m_LastPosition;
    uint64_t m_PauseDSPClock = 0;
    unsigned m_SamplePosition = 0;
    bool m_IsPaused = true;
    FMOD::DSP* m_PlayingDSP = nullptr;
    class AudioCustomFilter* m_PlayingFilter = nullptr;
    FMOD::DSP* m_SpatializerDSP = nullptr;
    // Shared with the spatializer plug-in; owned by its effect state.
    struct AudioEffectSpatializerData* m_SpatializerData = nullptr;
    bool m_NeedsUpgrade = false;
};

// Copies `curve` into `stored` with its key times scaled to end at 1; false
// (nothing changed) when it equals the stored curve already.
bool ReplaceCurveEndingAtOne(AnimationCurve& stored, const AnimationCurve& curve);

// The room level (mB) of a reverb-zone send level: up to +1000 above 1.
int ReverbRoomFromMix(float mix);
// The pitch factor of a voice moving at vel (the listener at listenerVel):
// sound at 340 m/s, scale = the project's Doppler factor x the source's
// level, blended with 1 by the spatial blend.
float ComputeDopplerPitch(const Vector3f& pos, const Vector3f& vel, const Vector3f& listenerPos,
                          const Vector3f& listenerVel, float blend, float scale);

// The active listener's world position and velocity (zero without one).
bool GetActiveListenerState(Vector3f* position, Vector3f* velocity);
