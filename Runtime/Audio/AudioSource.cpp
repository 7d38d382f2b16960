#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioEffectHost.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Files/LabelledObject.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
constexpr double kDeprecatedDelayRate = 44100.0;
constexpr float kSpeedOfSound = 340.0f;
// FMOD_LOOP_NORMAL | FMOD_3D | FMOD_SOFTWARE: the mode of DSP voices.
constexpr unsigned kSoftware3DLoopMode = 0x52;

uint64_t ReadDSPClock()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetDSPClock() : 0;
}

int SoftwareRate()
{
    AudioManager* manager = GetAudioManager();
    int rate = 0;
    if (manager != nullptr && manager->GetFMODSystem() != nullptr)
        manager->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    return rate;
}

FMOD::VECTOR ToKit(const Vector3f& v)
{
    return FMOD::VECTOR{v.x, v.y, v.z};
}

void SingleKeyCurve(AnimationCurve& curve, float value)
{
    const AnimationCurve::KeyframeType key(0.0f, value);
    curve.AssignKeys(&key, &key + 1);
}

void ClampSingleKey(AnimationCurve& curve, float low, float high)
{
    if (curve.GetKeyCount() == 1)
        curve.GetKey(0).value = std::clamp(curve.GetKey(0).value, low, high);
}

void ScaleKeyTimes(AnimationCurve& curve, float factor)
{
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        curve.GetKey(i).time *= factor;
    curve.InvalidateCache();
}

bool SameCurve(const AnimationCurve& a, const AnimationCurve& b)
{
    if (a.GetKeyCount() != b.GetKeyCount() || a.GetStoredPreInfinity() != b.GetStoredPreInfinity() ||
        a.GetStoredPostInfinity() != b.GetStoredPostInfinity())
        return false;
    for (int i = 0; i < a.GetKeyCount(); ++i)
    {
        const auto& x = a.GetKey(i);
        const auto& y = b.GetKey(i);
        if (x.time != y.time || x.value != y.value || x.inSlope != y.inSlope || x.outSlope != y.outSlope)
            return false;
    }
    return true;
}
// A voice without a kit channel counts as virtual.
bool VoiceIsVirtual(const SoundChannel& channel)
{
    bool isVirtual = true;
    if (SoundChannelInstance* voice = channel.GetInstance())
        voice->isVirtual(&isVirtual);
    return isVirtual;
}

// Stops a feed's voice and releases its DSP; the ring stays.
void ReleaseFeedVoice(VideoAudioFeed& feed)
{
    if (SoundChannelInstance* voice = feed.channel.GetInstance())
    {
        voice->m_OwnerSource = nullptr;
        voice->Stop();
    }
    feed.channel.Release();
    if (feed.dsp != nullptr)
        CheckFMODResultAs(feed.dsp->release(), "dsp->release ()");
    feed.dsp = nullptr;
}
} // namespace

AudioSource::AudioSource(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode)
{
    SingleKeyCurve(panLevelCustomCurve, 1.0f);
    SingleKeyCurve(reverbZoneMixCustomCurve, 1.0f);
    SingleKeyCurve(spreadCustomCurve, 0.0f);
}

AudioSource::~AudioSource()
{
    for (OneShot* shot : m_OneShots)
        DeleteLabelled(shot, kMemAudio);
    m_OneShots.clear();
}

// Serialization.

template <class TransferFunction> void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    if constexpr (TransferFunction::IsReading())
        m_NeedsUpgrade = !transfer.IsCurrentVersion();
    if (transfer.IsVersion(1))
    {
        float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 1.0f;
        transfer.Transfer(m_AudioClip, "m_audioClip");
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
        transfer.Align();
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        transfer.Transfer(minVolume, "m_MinVolume");
        transfer.Transfer(maxVolume, "m_MaxVolume");
        transfer.Transfer(rolloffFactor, "m_RolloffFactor");
        transfer.Transfer(m_Loop, "Loop");
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
            UpgradeFromVersion1(minVolume, maxVolume, rolloffFactor);
        return;
    }
    transfer.Transfer(m_OutputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
        transfer.Align();
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        transfer.Transfer(m_Loop, "Loop");
        transfer.Transfer(m_Mute, "Mute");
        transfer.Transfer(m_Spatialize, "Spatialize");
        transfer.Transfer(m_SpatializePostEffects, "SpatializePostEffects");
        transfer.Align();
        transfer.Transfer(m_Priority, "Priority");
        transfer.Transfer(m_DopplerLevel, "DopplerLevel");
        transfer.Transfer(m_MinDistance, "MinDistance");
        transfer.Transfer(m_MaxDistance, "MaxDistance");
        transfer.Transfer(m_Pan2D, "Pan2D");
        transfer.Transfer(m_RolloffMode, "rolloffMode");
        transfer.Transfer(m_BypassEffects, "BypassEffects");
        transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
        transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
        transfer.Align();
        transfer.Transfer(rolloffCustomCurve, "rolloffCustomCurve");
        transfer.Transfer(panLevelCustomCurve, "panLevelCustomCurve");
        transfer.Transfer(spreadCustomCurve, "spreadCustomCurve");
        transfer.Transfer(reverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
        if constexpr (TransferFunction::IsReading())
        {
            if (transfer.IsVersion(2) && m_MaxDistance != 0.0f)
            {
                const float scale = 1.0f / m_MaxDistance;
                ScaleKeyTimes(rolloffCustomCurve, scale);
                ScaleKeyTimes(panLevelCustomCurve, scale);
                ScaleKeyTimes(spreadCustomCurve, scale);
            }
        }
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

void AudioSource::UpgradeFromVersion1(float minVolume, float maxVolume, float rolloffFactor)
{
    m_RolloffMode = kRolloffCustom;
    const float volume = m_Volume;
    auto gain = [&](float d)
    {
        const float denominator = (d - 1.0f) * rolloffFactor + 1.0f;
        float g = denominator > 0.0f ? volume / denominator : volume;
        g = std::min(g, maxVolume);
        return std::max(g, minVolume);
    };
    // The keys are laid out at distances; the curve is read at distance /
    // MaxDistance, so times and slopes are put on that scale.
    const float scale = m_MaxDistance > 0.1f ? m_MaxDistance : 1.0f;
    std::vector<AnimationCurve::KeyframeType> keys;
    keys.emplace_back(0.0f, gain(0.0f));
    if (m_MaxDistance > 0.1f)
    {
        for (float t = 0.1f; t < m_MaxDistance; t *= 2.0f)
        {
            AnimationCurve::KeyframeType key(t / scale, gain(t));
            key.inSlope = (gain(t) - gain(0.9f * t)) / (0.1f * t) * scale;
            key.outSlope = (gain(1.1f * t) - gain(t)) / (0.1f * t) * scale;
            keys.push_back(key);
        }
        keys.emplace_back(1.0f, gain(m_MaxDistance));
    }
    rolloffCustomCurve.AssignKeys(keys.data(), keys.data() + keys.size());
}

void AudioSource::Reset()
{
    Super::Reset();
    m_Volume = 1.0f;
    m_Pitch = 1.0f;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Loop = m_Mute = m_Spatialize = m_SpatializePostEffects = false;
    m_BypassEffects = m_BypassListenerEffects = m_BypassReverbZones = m_IgnoreListenerPause = false;
    m_RolloffMode = kRolloffLogarithmic;
    m_Priority = 128;
    m_Pan2D = 0.0f;
    m_PlayOnAwake = true;
    for (AnimationCurve* curve :
         {&rolloffCustomCurve, &panLevelCustomCurve, &spreadCustomCurve, &reverbZoneMixCustomCurve})
        curve->AssignKeys(nullptr, nullptr);
    CheckConsistency();
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_Priority = std::clamp(m_Priority, 0, 256);
    m_Pitch = std::clamp(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = std::clamp(m_DopplerLevel, 0.0f, 5.0f);
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance + 0.000001f);
    if (rolloffCustomCurve.GetKeyCount() == 0)
    {
        const AnimationCurve::KeyframeType keys[2] = {{0.0f, 1.0f}, {1.0f, 0.0f}};
        rolloffCustomCurve.AssignKeys(keys, keys + 2);
    }
    ClampSingleKey(rolloffCustomCurve, 0.0f, 1.0f);
    for (AnimationCurve* curve : {&panLevelCustomCurve, &spreadCustomCurve})
    {
        if (curve->GetKeyCount() == 0)
            SingleKeyCurve(*curve, 0.0f);
        ClampSingleKey(*curve, 0.0f, 1.0f);
    }
    if (reverbZoneMixCustomCurve.GetKeyCount() == 0)
        SingleKeyCurve(reverbZoneMixCustomCurve, 1.0f);
    ClampSingleKey(reverbZoneMixCustomCurve, 0.0f, 1.1f);
    AudioClip* clip = m_AudioClip;
    if (m_NeedsUpgrade && clip != nullptr && panLevelCustomCurve.GetKeyCount() == 1 && !clip->m_Legacy3D)
    {
        panLevelCustomCurve.GetKey(0).value = 0.0f;
        if (reverbZoneMixCustomCurve.GetKeyCount() == 1)
            reverbZoneMixCustomCurve.GetKey(0).value = 0.0f;
    }
}

void AudioSource::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    if (IsActiveAndEnabled())
    {
        ApplyParameters();
        if ((awakeMode & (1 | 4 | 8)) != 0)
            m_LastPosition = GetPosition();
    }
    Super::OnCreatedOrLoaded(awakeMode);
}

void AudioSource::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{82, "AudioSource"};
    info.initCallback = &AudioSource::InitializeClass;
    RegisterObjectClass<AudioSource>(registry, info);
}

void AudioSource::InitializeClass()
{
    // A component added beside the source may be a filter: the chain is
    // placed again.
    GetMessageDispatchTable().SetMessageHandler(
        TypeOf<AudioSource>(), kOnDidAddComponent,
        [](Object* receiver, int, MessagePayload&) { static_cast<AudioSource*>(receiver)->ApplyFilters(); },
        TypeOf<Component>());
}

// Lifecycle.

void AudioSource::AddToManager()
{
    if (m_PlayOnAwake && IsPlayModeActive())
        Play(0.0);
    ResumeVideoFeeds();
}

void AudioSource::RemoveFromManager()
{
    Stop(true);
    ReleaseChannelGroups();
    MuteVideoFeeds();
}

void AudioSource::BeforeDestroy()
{
    ReleaseVideoFeeds();
    // No voice may report to a source that is gone.
    ForEachVoice([](SoundChannelInstance& voice) { voice.m_OwnerSource = nullptr; });
    Stop(true);
    ReleaseChannelGroups();
    if (AudioManager* manager = GetAudioManager())
        manager->RemoveAudioSource(*this);
    Super::BeforeDestroy();
}

// Video audio feeds.

VideoAudioFeed* AudioSource::CreateVideoAudioFeed(int channels, int sampleRate)
{
    constexpr int kMaxFeedChannels = 8;
    constexpr int kMaxFeedRate = 192000;
    AudioManager* manager = GetAudioManager();
    if (channels < 1 || channels > kMaxFeedChannels || sampleRate < 1 || sampleRate > kMaxFeedRate ||
        manager == nullptr || manager->GetFMODSystem() == nullptr)
        return nullptr;
    CreateChannelGroups();
    VideoAudioFeed* feed = NewLabelled<VideoAudioFeed>(kMemVideo);
    if (feed == nullptr)
        return nullptr;
    feed->channels = channels;
    feed->sampleRate = sampleRate;
    feed->ring.capacity = VideoAudioRingCapacity(channels, sampleRate);
    feed->ring.data = static_cast<uint8_t*>(
        LabelAlloc(feed->ring.capacity, 16, kMemAudio, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    FMOD::System* system = manager->GetFMODSystem();
    FMOD::DSP_DESCRIPTION dspDesc{};
    std::snprintf(dspDesc.name, sizeof(dspDesc.name), "Video Audio");
    dspDesc.channels = channels;
    dspDesc.read = &ReadVideoAudioDSP;
    dspDesc.userdata = feed;
    FMOD::DSP* customdsp = nullptr;
    FMOD::Channel customchannel;
    if (feed->ring.data == nullptr || system->createDSP(&dspDesc, &customdsp) != FMOD::OK)
    {
        FreeVideoAudioFeed(feed);
        return nullptr;
    }
    feed->dsp = customdsp;
    if (system->playDSP(FMOD::CHANNEL_FREE, customdsp, true, &customchannel) != FMOD::OK ||
        customchannel.m_System == nullptr)
    {
        FreeVideoAudioFeed(feed);
        return nullptr;
    }
    CheckFMODResultAs(customchannel.setMode(kSoftware3DLoopMode), "customchannel->setMode (mode)");
    CheckFMODResultAs(customchannel.setFrequency(float(sampleRate)), "customchannel->setFrequency (sampleRate)");
    feed->channel = SoundChannel::Create(SoundHandle(), true);
    SoundChannelInstance* voice = feed->channel.GetInstance();
    if (voice == nullptr)
    {
        customchannel.stop();
        FreeVideoAudioFeed(feed);
        return nullptr;
    }
    voice->SetFMODChannel(&customchannel);
    voice->m_OwnerSource = this;
    voice->m_Paused = false;
    voice->UpdatePauseState();
    m_VideoFeeds.push_back(feed);
    voice->setChannelGroup(m_dryGroup);
    ApplyFilters();
    ApplyParameters();
    UpdateChannel(*voice);
    manager->AddAudioSource(*this);
    return feed;
}

void AudioSource::FreeVideoAudioFeed(VideoAudioFeed* feed)
{
    if (feed == nullptr)
        return;
    ReleaseFeedVoice(*feed);
    if (feed->ring.data != nullptr)
        LabelFree(feed->ring.data, kMemAudio);
    DeleteLabelled(feed, kMemVideo);
}

void AudioSource::DestroyVideoAudioFeed(VideoAudioFeed* feed)
{
    auto found = std::find(m_VideoFeeds.begin(), m_VideoFeeds.end(), feed);
    if (found != m_VideoFeeds.end())
        m_VideoFeeds.erase(found);
    FreeVideoAudioFeed(feed);
    RemoveFromManagerIfIdle(false);
}

void AudioSource::ResumeVideoFeeds()
{
    if (m_VideoFeeds.empty())
        return;
    for (VideoAudioFeed* feed : m_VideoFeeds)
        if (SoundChannelInstance* voice = feed->channel.GetInstance())
        {
            voice->setChannelGroup(m_dryGroup);
            UpdateChannel(*voice);
            voice->setMute(m_Mute);
        }
    ApplyFilters();
    ApplyParameters();
}

void AudioSource::MuteVideoFeeds()
{
    for (VideoAudioFeed* feed : m_VideoFeeds)
        if (SoundChannelInstance* voice = feed->channel.GetInstance())
            voice->setMute(true);
    RemoveFromManagerIfIdle(true);
}

void AudioSource::ReleaseVideoFeeds()
{
    for (VideoAudioFeed* feed : m_VideoFeeds)
    {
        ReleaseFeedVoice(*feed);
        feed->orphaned = true;
    }
    m_VideoFeeds.clear();
}

void AudioSource::ReleaseKitObjects()
{
    Stop(true);
    ReleaseChannelGroups();
    // The kit takes every DSP with it: the video feeds keep their rings for
    // the video player but give up their voices now.
    for (VideoAudioFeed* feed : m_VideoFeeds)
        ReleaseFeedVoice(*feed);
}

Vector3f AudioSource::GetPosition() const
{
    Transform* transform = GetTransform();
    return transform != nullptr ? transform->GetPosition() : Vector3f();
}

template <class F> void AudioSource::VisitVoices(bool withFeeds, F&& f)
{
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        f(*main);
    // A voice may end while it is visited; walk a copy.
    std::vector<SoundChannel> shots;
    shots.reserve(m_OneShots.size() + m_VideoFeeds.size());
    for (OneShot* shot : m_OneShots)
        shots.push_back(shot->channel);
    if (withFeeds)
        for (VideoAudioFeed* feed : m_VideoFeeds)
            shots.push_back(feed->channel);
    for (SoundChannel& shot : shots)
        if (SoundChannelInstance* instance = shot.GetInstance())
            f(*instance);
}

// Playback.

void AudioSource::PlayDelayedSamples(uint64_t delaySamples)
{
    if (delaySamples != 0)
        WarningStringObject(
            "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!", this);
    Play(-(double(delaySamples) / kDeprecatedDelayRate));
}

AudioManager* AudioSource::PrepareToPlay(AudioClip* clip)
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return nullptr;
    if (!IsActiveAndEnabled())
    {
        WarningStringObject("Can not play a disabled audio source", this);
        return nullptr;
    }
    CreateChannelGroups();
    if (clip != nullptr && clip->GetLoadState() == 0)
        clip->LoadAudioData();
    return manager;
}

void AudioSource::Play(double time)
{
    AudioClip* clip = m_AudioClip;
    AudioManager* manager = PrepareToPlay(clip);
    if (manager == nullptr)
        return;
    if (SoundChannelInstance* main = m_Channel.GetInstance())
    {
        main->setChannelGroup(m_dryGroup);
        if (main->m_Paused)
        {
            ApplyParameters();
            m_IsPaused = false;
            UpdatePauseState();
            return;
        }
        Stop(false);
    }
    if (!m_Channel.IsValid())
    {
        if (clip == nullptr)
        {
            // The first script filter is played; built-in filters before it
            // have no samples of their own to give.
            std::vector<FMOD::DSP*> dsps;
            CollectFilterDSPs(dsps, true);
            auto played = std::find_if(dsps.begin(), dsps.end(),
                                       [this](FMOD::DSP* dsp) { return FindCustomFilterOfDSP(dsp) != nullptr; });
            if (!PlayFilterDSP(played != dsps.end() ? *played : nullptr))
                return;
        }
        else
        {
            m_Channel = clip->CreateChannel(true);
            if (SoundChannelInstance* main = m_Channel.GetInstance())
            {
                clip->m_PlayCount.fetch_add(1, std::memory_order_relaxed);
                main->m_OwnerSource = this;
            }
        }
    }
    if (SoundChannelInstance* main = m_Channel.GetInstance())
    {
        main->setChannelGroup(m_dryGroup);
        ApplyFilters();
        ApplyParameters();
        m_IsPaused = false;
        main->SetPositionPCM(m_SamplePosition);
        manager->ScheduleSource(*this, time);
    }
}

void AudioSource::ApplyScheduledStart(uint64_t startTick)
{
    if (SoundChannelInstance* main = m_Channel.GetInstance())
    {
        main->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, unsigned(startTick >> 32), unsigned(startTick & 0xFFFFFFFFu));
        m_HasScheduledStart = true;
    }
}

void AudioSource::RefreshPlayState()
{
    ForEachVoice([this](SoundChannelInstance& voice) { UpdateChannel(voice); });
}

void AudioSource::SetScheduledStartTime(double time)
{
    SoundChannelInstance* main = m_Channel.GetInstance();
    AudioManager* manager = GetAudioManager();
    if (main == nullptr || manager == nullptr)
        return;
    m_HasScheduledStart = true;
    const uint64_t samples = uint64_t(double(SoftwareRate()) * time) + manager->GetAccumulatedPauseTicks();
    main->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, unsigned(samples >> 32), unsigned(samples & 0xFFFFFFFFu));
}

void AudioSource::SetScheduledEndTime(double time)
{
    SoundChannelInstance* main = m_Channel.GetInstance();
    AudioManager* manager = GetAudioManager();
    if (main == nullptr || manager == nullptr)
        return;
    m_HasScheduledEnd = true;
    const uint64_t samples = uint64_t(double(SoftwareRate()) * time) + manager->GetAccumulatedPauseTicks();
    main->setDelay(FMOD::DELAYTYPE_DSPCLOCK_END, unsigned(samples >> 32), unsigned(samples & 0xFFFFFFFFu));
}

void AudioSource::UpdatePauseState()
{
    AudioManager* manager = GetAudioManager();
    const bool managerPause = manager != nullptr && manager->IsAudioPaused(m_IgnoreListenerPause);
    bool paused;
    if (managerPause)
    {
        if (m_PauseDSPClock == 0)
            m_PauseDSPClock = ReadDSPClock();
        paused = true;
    }
    else
    {
        if (m_PauseDSPClock != 0)
        {
            const uint64_t shift = ReadDSPClock() - m_PauseDSPClock;
            if (SoundChannelInstance* main = m_Channel.GetInstance())
            {
                for (int type : {int(FMOD::DELAYTYPE_DSPCLOCK_START), int(FMOD::DELAYTYPE_DSPCLOCK_END)})
                {
                    if ((type == FMOD::DELAYTYPE_DSPCLOCK_START && !m_HasScheduledStart) ||
                        (type == FMOD::DELAYTYPE_DSPCLOCK_END && !m_HasScheduledEnd))
                        continue;
                    unsigned hi = 0, lo = 0;
                    main->getDelay(type, &hi, &lo);
                    const uint64_t moved = (uint64_t(hi) << 32 | lo) + shift;
                    main->setDelay(type, unsigned(moved >> 32), unsigned(moved & 0xFFFFFFFFu));
                }
            }
            m_PauseDSPClock = 0;
        }
        paused = m_IsPaused;
    }
    ForEachVoice(
        [paused](SoundChannelInstance& voice)
        {
            voice.m_Paused = paused;
            voice.UpdatePauseState();
        });
    SetSpatializerActive(false);
}

bool AudioSource::PlayFilterDSP(FMOD::DSP* dsp)
{
    AudioCustomFilter* filter = FindCustomFilterOfDSP(dsp);
    AudioManager* manager = GetAudioManager();
    if (filter == nullptr || manager == nullptr || manager->GetFMODSystem() == nullptr)
    {
        ErrorStringObject(FormatString("Only custom filters can be played. Please add a custom filter or an "
                                       "audioclip to the audiosource (%s).",
                                       GetName()),
                          this);
        return false;
    }
    if (filter->m_OwnerListener != nullptr)
    {
        ErrorStringObject(kCustomFilterOwnedByListenerMessage, this);
        return false;
    }
    filter->m_OwnerSource = this;
    m_PlayingFilter = filter;
    m_PlayingDSP = dsp;
    CheckFMODResult(m_PlayingDSP->remove());
    FMOD::Channel fmodChannel;
    const FMOD::RESULT result = manager->GetFMODSystem()->playDSP(FMOD::CHANNEL_FREE, dsp, true, &fmodChannel);
    if (result != FMOD::OK)
    {
        if (result == FMOD::ERR_CHANNEL_ALLOC)
            WarningStringObject("Ran out of virtual channels. Sound will not be played.", this);
        else
            ErrorStringObject(FormatString("Sound could not be played. FMOD Error: %s", (FMOD::ErrorString)(result)),
                              this);
        ForgetPlayingFilter();
        return false;
    }
    CheckFMODResultAs(fmodChannel.setMode(kSoftware3DLoopMode), "fmodChannel->setMode (mode)");
    int samplerate = 0;
    CheckFMODResultAs(
        manager->GetFMODSystem()->getSoftwareFormat(&samplerate, nullptr, nullptr, nullptr, nullptr, nullptr),
        "GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL)");
    CheckFMODResultAs(fmodChannel.setFrequency(float(samplerate)), "fmodChannel->setFrequency(samplerate)");
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    SoundChannelInstance* main = m_Channel.GetInstance();
    if (main == nullptr)
    {
        fmodChannel.stop();
        ForgetPlayingFilter();
        return false;
    }
    main->SetFMODChannel(&fmodChannel);
    main->m_OwnerSource = this;
    return true;
}

AudioCustomFilter* AudioSource::FindCustomFilterOfDSP(FMOD::DSP* dsp) const
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || dsp == nullptr)
        return nullptr;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        if (Component* component = gameObject->GetComponentAtIndex(i))
            if (AudioCustomFilter* filter = GetCustomFilterOfComponent(*component, false))
                if (filter->GetDSP() == dsp)
                    return filter;
    return nullptr;
}

void AudioSource::ForgetPlayingFilter()
{
    // The filter's DSP leaves the voice it was played on.
    if (m_PlayingDSP != nullptr)
        CheckFMODResult(m_PlayingDSP->remove());
    if (m_PlayingFilter != nullptr && m_PlayingFilter->m_OwnerSource == this)
        m_PlayingFilter->m_OwnerSource = nullptr;
    m_PlayingFilter = nullptr;
    m_PlayingDSP = nullptr;
}

void AudioSource::Pause()
{
    m_IsPaused = true;
    UpdatePauseState();
}

void AudioSource::UnPause()
{
    m_IsPaused = false;
    UpdatePauseState();
}

void AudioSource::Stop(bool stopOneShots)
{
    m_HasScheduledStart = false;
    if (SoundChannelInstance* main = m_Channel.GetInstance())
    {
        SoundChannel keep = m_Channel;
        main->m_OwnerSource = nullptr;
        m_Channel.Release();
        main->Stop();
    }
    m_Channel.Release();
    if (stopOneShots)
    {
        SoundChannelStopList list;
        for (OneShot* shot : m_OneShots)
            list.Add(shot->channel);
    }
    ForgetPlayingFilter();
    RemoveFromManagerIfIdle(false);
}

void AudioSource::RemoveFromManagerIfIdle(bool ignoreVideoFeeds)
{
    if (m_Channel.IsValid() || !m_OneShots.empty() || (!ignoreVideoFeeds && !m_VideoFeeds.empty()))
        return;
    std::vector<FMOD::DSP*> dsps;
    CollectFilterDSPs(dsps, false);
    for (FMOD::DSP* dsp : dsps)
        CheckFMODResult(dsp->remove());
    if (AudioManager* manager = GetAudioManager())
        manager->RemoveAudioSource(*this);
}

void AudioSource::OnChannelEnded(SoundChannelInstance* channel)
{
    if (m_Channel.GetInstance() == channel)
    {
        m_Channel.Release();
        m_HasScheduledStart = false;
        if (AudioManager* manager = GetAudioManager())
            manager->UnscheduleSource(*this);
        return;
    }
    for (auto it = m_OneShots.begin(); it != m_OneShots.end();)
    {
        if ((*it)->channel.GetInstance() == channel || !(*it)->channel.IsValid())
        {
            DeleteLabelled(*it, kMemAudio);
            it = m_OneShots.erase(it);
        }
        else
            ++it;
    }
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* manager = PrepareToPlay(&clip);
    if (manager == nullptr)
        return;
    OneShot* shot = NewLabelled<OneShot>(kMemAudio);
    if (shot == nullptr)
        return;
    shot->channel = clip.CreateChannel(true);
    SoundChannelInstance* voice = shot->channel.GetInstance();
    if (voice == nullptr)
    {
        DeleteLabelled(shot, kMemAudio);
        return;
    }
    clip.m_PlayCount.fetch_add(1, std::memory_order_relaxed);
    voice->m_Flags |= kUseOneShotVolume;
    voice->m_OneShotVolume = volumeScale;
    voice->UpdateVolume();
    voice->SetLoop(false);
    voice->m_OwnerSource = this;
    ApplyFilters();
    if (m_dryGroup != nullptr)
        voice->setChannelGroup(m_dryGroup);
    const FMOD::VECTOR position = ToKit(GetPosition());
    voice->set3DAttributes(&position, nullptr);
    m_OneShots.push_back(shot);
    ApplyParameters();
    UpdateChannel(*voice);
    manager->AddAudioSource(*this);
    m_IsPaused = false;
    UpdatePauseState();
}

bool AudioSource::IsPlaying() const
{
    AudioManager* manager = GetAudioManager();
    if (manager != nullptr && manager->IsScheduled(*this) && !m_IsPaused)
        return true;
    if (!m_OneShots.empty() && !m_IsPaused)
        return true;
    SoundChannelInstance* main = m_Channel.GetInstance();
    if (main == nullptr)
        return false;
    bool playing = false;
    if (main->isPlaying(&playing) != FMOD::OK)
        return main->IsWaiting();
    if (!playing)
        return false;
    return !main->m_Paused;
}

bool AudioSource::IsVirtual() const
{
    if (!VoiceIsVirtual(m_Channel))
        return false;
    for (OneShot* shot : m_OneShots)
        if (!VoiceIsVirtual(shot->channel))
            return false;
    for (VideoAudioFeed* feed : m_VideoFeeds)
        if (!VoiceIsVirtual(feed->channel))
            return false;
    return true;
}

void AudioSource::SetClip(AudioClip* clip)
{
    if (m_AudioClip.GetInstanceID() == (clip != nullptr ? clip->GetInstanceID() : 0))
        return;
    Stop(true);
    m_AudioClip = clip;
}

double AudioSource::GetTime() const
{
    if (SoundChannelInstance* main = m_Channel.GetInstance())
    {
        unsigned ms = 0;
        return main->GetPositionMS(&ms) == FMOD::OK ? double(ms) * 0.001 : 0.0;
    }
    AudioClip* clip = m_AudioClip;
    if (clip == nullptr || clip->GetFrequency() == 0)
        return 0.0;
    return double(m_SamplePosition) / double(clip->GetFrequency());
}

void AudioSource::SetTime(double seconds)
{
    AudioClip* clip = m_AudioClip;
    const unsigned samples = clip != nullptr ? unsigned(seconds * double(clip->GetFrequency())) : 0;
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        main->SetPositionPCM(samples);
    m_SamplePosition = samples;
}

unsigned AudioSource::GetSamplePosition() const
{
    if (SoundChannelInstance* main = m_Channel.GetInstance())
    {
        unsigned position = 0;
        main->GetPositionPCM(&position);
        return position;
    }
    return m_SamplePosition;
}

void AudioSource::SetSamplePosition(unsigned samples)
{
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        main->SetPositionPCM(samples);
    m_SamplePosition = samples;
}

void AudioSource::GetOutputData(float* samples, int count, int channel) const
{
    if (m_dryGroup != nullptr)
        CheckFMODResultAs(m_dryGroup->getWaveData(samples, count, channel),
                          "m_dryGroup->getWaveData (samples, numSamples, channelOffset)");
    else
        std::fill(samples, samples + std::max(count, 0), 0.0f);
}

void AudioSource::GetSpectrumData(float* samples, int count, int channel, int window) const
{
    if (m_dryGroup != nullptr)
        CheckFMODResultAs(m_dryGroup->getSpectrum(samples, count, channel, window),
                          "m_dryGroup->getSpectrum (samples, numSamples, channelOffset, windowType)");
    else
        std::fill(samples, samples + std::max(count, 0), 0.0f);
}

// Routing.

void AudioSource::CreateChannelGroups()
{
    AudioManager* manager = GetAudioManager();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return;
    if (m_dryGroup == nullptr)
        CheckFMODResult(system->createChannelGroup("ASrcDryGroup", &m_dryGroup));
    if (m_wetGroup == nullptr)
        CheckFMODResult(system->createChannelGroup("ASrcWetGroup", &m_wetGroup));
    if (!m_Spatialize)
        ReleaseSpatializer();
    else if (m_SpatializerDSP == nullptr && !manager->GetSpatializerPlugin().Empty())
    {
        if (EffectRegistryEntry* definition = manager->FindSpatializerDefinition())
        {
            m_SpatializerDSP = CreatePluginEffectDSP(*definition, system, nullptr, nullptr, &m_SpatializerData);
            if (m_SpatializerDSP != nullptr)
                ApplyFilters();
            else
            {
                m_SpatializerData = nullptr;
                WarningStringObject("Audio source failed to initialize audio spatializer. Please check that the "
                                    "project audio settings and make sure that the selected spatializer is "
                                    "compatible with the target.",
                                    this);
            }
        }
        else
            WarningStringObject("Audio source failed to initialize audio spatializer. An audio spatializer is "
                                "specified in the audio project settings, but the associated plugin was not found or "
                                "initialized properly. Please make sure that the selected spatializer is compatible "
                                "with the target.",
                                this);
    }
    UpdateGroupRouting();
    UpdateChannels();
    if (AudioMixerGroup* output = m_OutputAudioMixerGroup.Resolve())
        if (AudioMixer* mixer = output->GetAudioMixer())
            mixer->WakeOutputChain();
}

void AudioSource::ReleaseChannelGroups()
{
    Stop(true);
    if (GameObject* gameObject = GetGameObject())
        ReleaseAudioFiltersOfGameObject(*gameObject);
    ReleaseSpatializer();
    if (m_dryGroup != nullptr)
        CheckFMODResult(m_dryGroup->release());
    if (m_wetGroup != nullptr)
        CheckFMODResult(m_wetGroup->release());
    m_dryGroup = m_wetGroup = nullptr;
}

void AudioSource::UpdateGroupRouting()
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr || m_dryGroup == nullptr || m_wetGroup == nullptr)
        return;
    FMOD::ChannelGroup* target = nullptr;
    if (AudioMixerGroup* output = m_OutputAudioMixerGroup.Resolve())
        if (AudioMixer* mixer = output->GetAudioMixer())
            target = mixer->GetGroupChannelGroup(output->m_GroupID);
    if (target == nullptr)
        target = m_BypassListenerEffects ? (m_IgnoreListenerVolume ? manager->GetChannelGroup_NoFX_IgnoreVolume()
                                                                   : manager->GetChannelGroup_NoFX_UseVolume())
                                         : (m_IgnoreListenerVolume ? manager->GetChannelGroup_FX_IgnoreVolume()
                                                                   : manager->GetChannelGroup_FX_UseVolume());
    if (target == nullptr)
        return;
    FMOD::ChannelGroup* parentGroup = nullptr;
    CheckFMODResult(m_dryGroup->getParentGroup(&parentGroup));
    FMOD::ChannelGroup* newParentGroup = target;
    if (m_BypassEffects && parentGroup != newParentGroup)
        CheckFMODResult(newParentGroup->addGroup(m_dryGroup));
    else if (!m_BypassEffects && parentGroup != m_wetGroup)
        CheckFMODResult(m_wetGroup->addGroup(m_dryGroup));
    parentGroup = nullptr;
    CheckFMODResult(m_wetGroup->getParentGroup(&parentGroup));
    if (parentGroup != newParentGroup)
        CheckFMODResult(newParentGroup->addGroup(m_wetGroup));
    ApplyFilters();
    SetSpatializerActive(false);
}

bool AudioSource::CollectFilterDSPs(std::vector<FMOD::DSP*>& list, bool create)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return false;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentAtIndex(i);
        FMOD::DSP* dsp = nullptr;
        if (AudioFilter* filter = ObjectCast<AudioFilter>(component))
            dsp = create ? filter->GetDSP() : filter->GetExistingDSP();
        else if (AudioCustomFilter* custom =
                     component != nullptr ? GetCustomFilterOfComponent(*component, create) : nullptr)
            dsp = create ? custom->GetOrCreateDSP() : custom->GetDSP();
        if (dsp != nullptr)
            list.push_back(dsp);
    }
    return !list.empty();
}

void AudioSource::ApplyFilters()
{
    if (m_wetGroup == nullptr)
        return;
    std::vector<FMOD::DSP*> dsps;
    CollectFilterDSPs(dsps, true);
    for (FMOD::DSP* dsp : dsps)
    {
        if (dsp == m_PlayingDSP)
            continue;
        CheckFMODResult(dsp->remove());
        CheckFMODResult(m_wetGroup->addDSP(dsp, 0));
    }
    // The spatializer works on the dry signal unless it comes after the
    // effects.
    if (m_SpatializerDSP != nullptr)
    {
        CheckFMODResult(m_SpatializerDSP->remove());
        if (m_BypassEffects || !m_SpatializePostEffects)
            CheckFMODResultAs(m_dryGroup->addDSP(m_SpatializerDSP, nullptr),
                              "m_dryGroup->addDSP (m_SpatializerDSP, NULL)");
        else
            CheckFMODResultAs(m_wetGroup->addDSP(m_SpatializerDSP, nullptr),
                              "m_wetGroup->addDSP (m_SpatializerDSP, NULL)");
    }
}

void AudioSource::ReleaseSpatializer()
{
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP != nullptr)
        CheckFMODResult(m_SpatializerDSP->release());
    m_SpatializerDSP = nullptr;
}

void AudioSource::SetSpatializerActive(bool force)
{
    AudioManager* manager = GetAudioManager();
    bool active = true;
    if (manager == nullptr || !manager->GetVirtualizeEffects())
    {
        if (!force)
            return;
    }
    else
        active = !IsVirtual();
    if (m_SpatializerDSP != nullptr)
        CheckFMODResultAs(m_SpatializerDSP->setActive(active), "m_SpatializerDSP->setActive (active)");
    if (GameObject* gameObject = GetGameObject())
        for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
            if (AudioFilter* filter = ObjectCast<AudioFilter>(gameObject->GetComponentAtIndex(i)))
                if (FMOD::DSP* dsp = filter->GetDSP())
                    CheckFMODResult(dsp->setActive(active && !m_BypassEffects));
}

// Per-voice update.

float AudioSource::EvaluateCurve(const AnimationCurve& curve, float distance) const
{
    if (curve.GetKeyCount() != 1 && m_MaxDistance > 0.0f)
        return curve.Evaluate(distance / m_MaxDistance);
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

void AudioSource::UpdateChannels()
{
    ForEachVoice([this](SoundChannelInstance& voice) { UpdateChannel(voice); });
}

void AudioSource::UpdateChannel(SoundChannelInstance& voice)
{
    bool playing = false;
    if (voice.isPlaying(&playing) == FMOD::ERR_INVALID_HANDLE)
        return;
    const Vector3f pos = GetPosition();
    const TimeManager* time = GetTimeManager();
    const float invDelta = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
    // A rigid body's own velocity, else the motion since the last update.
    bool hasBody = false;
    const GameObject* owner = GetGameObject();
    const Vector3f bodyVelocity = owner != nullptr ? RigidbodyVelocity(*owner, &hasBody) : Vector3f();
    const Vector3f vel = hasBody ? bodyVelocity : (pos - m_LastPosition) * invDelta;
    const FMOD::VECTOR kitPos = ToKit(pos), kitVel = ToKit(vel);
    voice.set3DAttributes(&kitPos, &kitVel);
    Vector3f listenerPos, listenerVel;
    const bool hasListener = GetActiveListenerState(&listenerPos, &listenerVel);
    const float distance = hasListener ? Magnitude(pos - listenerPos) : 0.0f;

    if (GameObject* gameObject = GetGameObject())
        if (AudioLowPassFilter* lowPass = gameObject->FindComponent<AudioLowPassFilter>())
            if (FMOD::DSP* dsp = lowPass->GetExistingDSP())
            {
                const float value = std::clamp(EvaluateCurve(lowPass->lowpassLevelCustomCurve, distance), 0.0f, 1.0f);
                CheckFMODResult(dsp->setParameter(0, value * 21990.0f + 10.0f));
            }

    const float blend = std::clamp(EvaluateCurve(panLevelCustomCurve, distance), 0.0f, 1.0f);
    const float spread = std::clamp(EvaluateCurve(spreadCustomCurve, distance), 0.0f, 1.0f) * 360.0f;
    const float pan = std::clamp(m_Pan2D, -1.0f, 1.0f);
    // A spatializer places the voice itself: the kit's own panning is off.
    voice.set3DPanLevel(m_SpatializerDSP != nullptr ? 0.0f : blend);
    voice.set3DSpread(spread);
    voice.setPan(m_SpatializerDSP != nullptr ? 0.0f : pan);
    if (m_SpatializerData != nullptr)
    {
        m_SpatializerData->values[kSpatialBlendValue] = blend;
        m_SpatializerData->values[kSpreadValue] = spread;
        m_SpatializerData->values[kStereoPanValue] = pan;
    }

    FMOD::REVERB_CHANNELPROPERTIES props{};
    voice.getReverbProperties(&props);
    props.Room = -10000;
    // A spatializer sends to the reverb zones itself.
    if (m_SpatializerData == nullptr && !m_BypassReverbZones)
        props.Room = ReverbRoomFromMix(EvaluateCurve(reverbZoneMixCustomCurve, distance));
    voice.setReverbProperties(&props);

    float doppler = 1.0f;
    if (hasListener && m_DopplerLevel > 0.0f && blend > 0.0f)
    {
        AudioManager* manager = GetAudioManager();
        const float factor = manager != nullptr ? manager->GetDopplerFactor() : 1.0f;
        doppler = ComputeDopplerPitch(pos, vel, listenerPos, listenerVel, blend, factor * m_DopplerLevel);
    }
    voice.m_DopplerPitch = doppler;
    voice.UpdatePitch();
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr)
        WriteSpatializerMatrices();
    m_LastPosition = pos;
    SetVolume(m_Volume);
}

float ComputeDopplerPitch(const Vector3f& pos, const Vector3f& vel, const Vector3f& listenerPos,
                          const Vector3f& listenerVel, float blend, float scale)
{
    const float d = Magnitude(pos - listenerPos);
    const float approach = d > 0.0f ? Dot(pos - listenerPos, vel - listenerVel) / d : 0.0f;
    const float ratio = (kSpeedOfSound - approach * scale) / kSpeedOfSound;
    return (1.0f - blend) + std::max(ratio, 0.000001f) * blend;
}

int ReverbRoomFromMix(float mix)
{
    if (mix > 1.1f)
        return 1000;
    if (mix > 1.0f)
        return int(std::lround((mix - 1.0f) * 10000.0f));
    if (mix > 0.0f)
        return int(2000.0f * std::log10(mix));
    return -10000;
}

void AudioSource::WriteSpatializerMatrices()
{
    Transform* transform = GetTransform();
    Matrix4x4f source;
    source.SetIdentity();
    if (transform != nullptr)
        source = transform->GetLocalToWorldMatrix();
    std::memcpy(m_SpatializerData->sourceMatrix, source.m_Data, sizeof(m_SpatializerData->sourceMatrix));
    AudioManager* manager = GetAudioManager();
    const AudioListener* listener =
        manager != nullptr ? dynamic_cast<const AudioListener*>(manager->GetActiveListener()) : nullptr;
    const Matrix4x4f& view = listener != nullptr ? listener->GetWorldToLocal() : source;
    std::memcpy(m_SpatializerData->listenerMatrix, view.m_Data, sizeof(m_SpatializerData->listenerMatrix));
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
    float v = m_Volume;
    // The spatializer's distance attenuation: applied by the voices before
    // the effects, else by the spatializer's input.
    float gain = 1.0f;
    if (m_SpatializerData != nullptr && m_SpatializerDSP != nullptr)
    {
        gain = (GetAttenuation() - 1.0f) * m_SpatializerData->values[kSpatialBlendValue] + 1.0f;
        if (!m_SpatializePostEffects || m_BypassEffects)
        {
            v *= gain;
            gain = 1.0f;
        }
        FMOD::DSPConnection* dspCon = nullptr;
        CheckFMODResultAs(m_SpatializerDSP->getInput(0, nullptr, &dspCon),
                          "m_SpatializerDSP->getInput (0, NULL, &dspCon)");
        if (dspCon != nullptr)
            CheckFMODResultAs(dspCon->setMix(gain), "dspCon->setMix (gain)");
    }
    if (m_dryGroup != nullptr)
        CheckFMODResultAs(m_dryGroup->setAudibilityFactor(gain), "m_dryGroup->setAudibilityFactor (audibilityFactor)");
    ForEachVoice(
        [v](SoundChannelInstance& voice)
        {
            voice.m_SourceVolume = v;
            voice.UpdateVolume();
        });
}

float AudioSource::GetAttenuation() const
{
    Vector3f listenerPos, listenerVel;
    const float distance =
        GetActiveListenerState(&listenerPos, &listenerVel) ? Magnitude(GetPosition() - listenerPos) : 0.0f;
    const float rolloff = CalculateRolloff(distance);
    // A spatializer may attenuate by distance its own way.
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr &&
        m_SpatializerData->distanceAttenuationCallback != nullptr)
    {
        void* state = nullptr;
        float attenuation = 0.0f;
        if (m_SpatializerDSP->getUserData(&state) == FMOD::OK && state != nullptr &&
            m_SpatializerData->distanceAttenuationCallback(&static_cast<EffectInstanceState*>(state)->view, distance,
                                                           rolloff, &attenuation) == 0)
            return attenuation;
    }
    return rolloff;
}

float AudioSource::CalculateRolloff(float d) const
{
    float result = 1.0f;
    switch (m_RolloffMode)
    {
    case kRolloffLogarithmic:
    {
        AudioManager* manager = GetAudioManager();
        const float scale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
        if (d > m_MinDistance && scale != 1.0f)
            d = (d - m_MinDistance) * scale + m_MinDistance;
        result = m_MinDistance / std::max(d, 0.000001f);
        break;
    }
    case kRolloffLinear:
        if (m_MaxDistance - m_MinDistance > 0.0f)
            result = (m_MaxDistance - d) / (m_MaxDistance - m_MinDistance);
        break;
    case kRolloffCustom:
        if (m_MaxDistance > 0.0f)
            result = rolloffCustomCurve.Evaluate(d / m_MaxDistance);
        break;
    default:
        break;
    }
    return std::clamp(result, 0.0f, 1.0f);
}

void AudioSource::TouchConeOrientations()
{
    // The same orientation written back makes the kit evaluate the voice's
    // 3D state (and its rolloff) again: one-shots first, then the main voice.
    auto touch = [](SoundChannelInstance& voice)
    {
        FMOD::VECTOR vec{};
        voice.get3DConeOrientation(&vec);
        voice.set3DConeOrientation(&vec);
    };
    std::vector<SoundChannel> shots;
    for (OneShot* shot : m_OneShots)
        shots.push_back(shot->channel);
    for (SoundChannel& shot : shots)
        if (SoundChannelInstance* voice = shot.GetInstance())
            touch(*voice);
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        touch(*main);
}

void AudioSource::DynamicUpdate()
{
    m_VelocityUpdateMode = ResolveVelocityUpdateMode(m_VelocityUpdateMode, GetGameObject());
    if (m_VelocityUpdateMode == 2 && IsActiveAndEnabled())
        UpdateChannels();
}

void AudioSource::FixedUpdate()
{
    m_VelocityUpdateMode = ResolveVelocityUpdateMode(m_VelocityUpdateMode, GetGameObject());
    if (m_VelocityUpdateMode == 1 && IsActiveAndEnabled())
        UpdateChannels();
}

// Settings.

void AudioSource::ApplyParameters()
{
    UpdateGroupRouting();
    SetDopplerLevel(m_DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(m_Priority);
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    m_Pan2D = std::clamp(m_Pan2D, -1.0f, 1.0f);
    UpdateChannels();
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    if (m_Spatialize != (m_SpatializerDSP != nullptr))
    {
        CreateChannelGroups();
        TouchConeOrientations();
    }
}

void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        WarningStringObject("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", this);
        return;
    }
    if (std::isnan(pitch))
    {
        WarningStringObject("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", this);
        return;
    }
    AudioClip* clip = m_AudioClip;
    if (pitch < 0.0f && clip != nullptr && clip->m_CompressionFormat != 0 && clip->m_LoadType != 0)
    {
        WarningStringObject("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only "
                            "supported for AudioClips which are stored in an uncompressed format or will be "
                            "decompressed at load time.",
                            this);
        return;
    }
    m_Pitch = pitch;
    // Video feeds play at their own rate.
    ForEachClipVoice(
        [pitch](SoundChannelInstance& voice)
        {
            voice.m_Pitch = pitch;
            voice.UpdatePitch();
        });
}

void AudioSource::SetPriority(int priority)
{
    m_Priority = std::clamp(priority, 0, 256);
    const int p = m_Priority;
    ForEachVoice([p](SoundChannelInstance& voice) { voice.setPriority(p); });
}

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = std::clamp(level, 0.0f, 5.0f);
    const float l = m_DopplerLevel;
    ForEachVoice([l](SoundChannelInstance& voice) { voice.set3DDopplerLevel(l); });
}

void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = std::max(distance, 0.0f);
    ForEachVoice([this](SoundChannelInstance& voice) { voice.set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetMaxDistance(float distance)
{
    m_MaxDistance = std::max(distance, m_MinDistance);
    ForEachVoice([this](SoundChannelInstance& voice) { voice.set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetPan(float pan)
{
    m_Pan2D = std::clamp(pan, -1.0f, 1.0f);
    UpdateChannels();
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        main->SetLoop(loop);
    for (OneShot* shot : m_OneShots)
        if (SoundChannelInstance* voice = shot->channel.GetInstance())
            voice->SetLoop(false);
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    ForEachVoice([mute](SoundChannelInstance& voice) { voice.setMute(mute); });
}

void AudioSource::SetIgnoreListenerPause(bool ignore)
{
    if (m_IgnoreListenerPause == ignore)
        return;
    m_IgnoreListenerPause = ignore;
    UpdatePauseState();
}

#define SORVI_ROUTING_SETTER(name, field)                                                                              \
    void AudioSource::name(bool value)                                                                                 \
    {                                                                                                                  \
        if (field == value)                                                                                            \
            return;                                                                                                    \
        field = value;                                                                                                 \
        UpdateGroupRouting();                                                                                          \
    }
SORVI_ROUTING_SETTER(SetIgnoreListenerVolume, m_IgnoreListenerVolume)
SORVI_ROUTING_SETTER(SetBypassEffects, m_BypassEffects)
SORVI_ROUTING_SETTER(SetBypassListenerEffects, m_BypassListenerEffects)
SORVI_ROUTING_SETTER(SetBypassReverbZones, m_BypassReverbZones)
#undef SORVI_ROUTING_SETTER

void AudioSource::SetOutputAudioMixerGroup(AudioMixerGroup* group)
{
    const int32_t id = group != nullptr ? group->GetInstanceID() : 0;
    if (m_OutputAudioMixerGroup.GetInstanceID() == id)
        return;
    m_OutputAudioMixerGroup.SetInstanceID(id);
    UpdateGroupRouting();
}

void AudioSource::SetSpatialBlend(float blend)
{
    SingleKeyCurve(panLevelCustomCurve, std::clamp(blend, 0.0f, 1.0f));
}

float AudioSource::GetSpatialBlend() const
{
    return panLevelCustomCurve.GetKeyCount() > 0 ? panLevelCustomCurve.GetKey(0).value : 0.0f;
}

void AudioSource::SetReverbZoneMix(float mix)
{
    SingleKeyCurve(reverbZoneMixCustomCurve, std::clamp(mix, 0.0f, 1.1f));
}

float AudioSource::GetReverbZoneMix() const
{
    return reverbZoneMixCustomCurve.GetKeyCount() > 0 ? reverbZoneMixCustomCurve.GetKey(0).value : 0.0f;
}

void AudioSource::SetSpread(float degrees)
{
    SingleKeyCurve(spreadCustomCurve, std::clamp(degrees, 0.0f, 360.0f) / 360.0f);
}

float AudioSource::GetSpread() const
{
    return (spreadCustomCurve.GetKeyCount() > 0 ? spreadCustomCurve.GetKey(0).value : 0.0f) * 360.0f;
}

AnimationCurve* AudioSource::CurveOfType(int type)
{
    return const_cast<AnimationCurve*>(static_cast<const AudioSource*>(this)->CurveOfType(type));
}

const AnimationCurve* AudioSource::CurveOfType(int type) const
{
    switch (type)
    {
    case kCurveRolloff:
        return &rolloffCustomCurve;
    case kCurveSpatialBlend:
        return &panLevelCustomCurve;
    case kCurveReverbZoneMix:
        return &reverbZoneMixCustomCurve;
    case kCurveSpread:
        return &spreadCustomCurve;
    default:
        return nullptr;
    }
}

void AudioSource::SetCustomCurve(int type, const AnimationCurve& curve)
{
    AnimationCurve* stored = CurveOfType(type);
    if (stored == nullptr)
    {
        ErrorStringObject("Unknown AudioSourceCurveType passed to AudioSource.SetCustomCurve.", this);
        return;
    }
    if (curve.GetKeyCount() == 0)
    {
        ErrorStringObject("AudioSource.SetCustomCurve must be passed an AnimationCurve with at least 1 element.", this);
        return;
    }
    if (!ReplaceCurveEndingAtOne(*stored, curve))
        return;
    if (type == kCurveRolloff)
        TouchConeOrientations();
}

bool ReplaceCurveEndingAtOne(AnimationCurve& stored, const AnimationCurve& curve)
{
    if (SameCurve(stored, curve))
        return false;
    stored = curve;
    const float last = stored.GetKeyCount() > 0 ? stored.GetKey(stored.GetKeyCount() - 1).time : 0.0f;
    // A curve ending at time 0 cannot be stretched to end at 1: it is kept.
    if (last != 0.0f)
        ScaleKeyTimes(stored, 1.0f / last);
    return true;
}

AnimationCurve AudioSource::GetCustomCurve(int type) const
{
    const AnimationCurve* stored = CurveOfType(type);
    if (stored == nullptr)
    {
        ErrorStringObject("Unknown AudioSourceCurveType passed to AudioSource.GetCustomCurve.", this);
        return AnimationCurve();
    }
    return *stored;
}

void AudioSource::SetSpatialize(bool spatialize)
{
    const bool changed = spatialize != m_Spatialize;
    m_Spatialize = spatialize;
    if (spatialize != (m_SpatializerDSP != nullptr))
        CreateChannelGroups();
    else if (!changed)
        return;
    TouchConeOrientations();
}

void AudioSource::SetSpatializePostEffects(bool postEffects)
{
    const bool changed = postEffects != m_SpatializePostEffects;
    m_SpatializePostEffects = postEffects;
    if (m_SpatializerDSP != nullptr)
        ApplyFilters();
    else if (!changed)
        return;
    TouchConeOrientations();
}

bool AudioSource::SetSpatializerFloat(int index, float value)
{
    return m_SpatializerDSP != nullptr && m_SpatializerDSP->setParameter(index, value) == FMOD::OK;
}

bool AudioSource::GetSpatializerFloat(int index, float* value) const
{
    return m_SpatializerDSP != nullptr && value != nullptr && m_SpatializerDSP->getParameter(index, value) == FMOD::OK;
}
