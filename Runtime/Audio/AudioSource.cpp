/*
 * Holds a source's playback settings and carries them to its voices: the main channel, the
 * one-shots and the video audio feeds. Transfer loads the settings and converts older data,
 * CheckConsistency brings them into range, and ApplyParameters sends them out through the setters,
 * which store a value and pass it to the live voices. Voices play through the source's channel
 * groups, so the groups are made before a voice joins them and released after Stop. Disabling only
 * mutes a video feed; its voice and DSP go when the feed or the source is destroyed or the kit
 * closes.
 */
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
#include "Runtime/Audio/AudioSourceInternal.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"

using namespace AudioSourceShared;

namespace
{
void ClampSingleKey(AnimationCurve& curve, float low, float high)
{
    // A curve with one key stands for a plain value, and only that is clamped. Curves with more
    // keys are left as they were drawn.
    if (curve.GetKeyCount() == 1)
        curve.GetKey(0).value = std::clamp(curve.GetKey(0).value, low, high);
}

// Stops a feed's voice and releases its DSP; the ring stays.
void ReleaseFeedVoice(VideoAudioFeed& feed)
{
    if (SoundChannelInstance* voice = feed.channel.GetInstance())
    {
        // The owner is cleared before the stop, so the ending voice does not report back to the
        // source.
        voice->m_OwnerSource = nullptr;
        voice->Stop();
    }
    feed.channel.Release();
    if (feed.dsp != nullptr)
        CheckFMODResultAs(feed.dsp->release(), "dsp->release ()");
    // Cleared so that a second call, as when a feed is freed after its source has let it go, does
    // not release the DSP twice.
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
    // The source owns its one-shot records, and they are deleted under the audio label.
    for (OneShot* shot : m_OneShots)
        DeleteLabelled(shot, kMemAudio);
    m_OneShots.clear();
}

// Serialization.

template <class TransferFunction> void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    // Remembered after the read because CheckConsistency, which has the clip at hand, finishes the
    // conversion.
    if constexpr (TransferFunction::IsReading())
        m_NeedsUpgrade = !transfer.IsCurrentVersion();
    if (transfer.IsVersion(1))
    {
        // These three values exist only in version 1. They have no member of their own and end up
        // in the rolloff curve. The defaults stand in for a value that the data lacks.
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
        // Version 1 has its own shorter layout, so the reading below must not run after it.
        return;
    }
    transfer.Transfer(m_OutputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    // The mixer group and the clip are the only references here, so a pass that remaps references
    // stops after them.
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
                // Version 2 kept curve times as distances, while the curves are now read at
                // distance divided by the maximum. With a maximum of 500 a key at 250 moves to
                // 0.5. A maximum of 0 is skipped to avoid the division, and the reverb zone curve
                // is not rescaled.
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
    // The old rolloff formula is sampled into a custom curve, so the source must use the custom
    // mode for it to count.
    m_RolloffMode = kRolloffCustom;
    const float volume = m_Volume;
    auto gain = [&](float d)
    {
        // The gain falls with distance: volume 1 and factor 1 give 0.5 at distance 2. Close to the
        // source the divisor can reach zero or less, as at distance 0 with factor 1, and then the
        // plain volume is used. The minimum is applied last, so it wins over the maximum.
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
        // Distances double from 0.1, which puts the keys close together near the source, where the
        // gain changes fastest. For a maximum of 500 the loop adds 13 keys, the last at about
        // 409.6.
        for (float t = 0.1f; t < m_MaxDistance; t *= 2.0f)
        {
            AnimationCurve::KeyframeType key(t / scale, gain(t));
            // Each slope is a difference over a tenth of the distance, multiplied by the scale
            // because the key times were divided by it. With volume 1, factor 1 and a maximum of
            // 500, the key at 1.6 has gains 0.625 and about 0.694 at 1.44, a slope of about -0.434
            // per unit and so about -217 on the curve.
            key.inSlope = (gain(t) - gain(0.9f * t)) / (0.1f * t) * scale;
            key.outSlope = (gain(1.1f * t) - gain(t)) / (0.1f * t) * scale;
            keys.push_back(key);
        }
        // Closes the curve exactly at the maximum distance, which the doubling seldom hits. For a
        // maximum of 0.1 or less, the key at 0 is the only one.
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
    // The curves are only emptied here; the CheckConsistency call below gives each its default
    // keys, so it has to come last.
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
    // The maximum is clamped after the minimum because it depends on it.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance + 0.000001f);
    if (rolloffCustomCurve.GetKeyCount() == 0)
    {
        // An empty rolloff curve runs from full volume at the source to silence at the maximum
        // distance.
        const AnimationCurve::KeyframeType keys[2] = {{0.0f, 1.0f}, {1.0f, 0.0f}};
        rolloffCustomCurve.AssignKeys(keys, keys + 2);
    }
    ClampSingleKey(rolloffCustomCurve, 0.0f, 1.0f);
    for (AnimationCurve* curve : {&panLevelCustomCurve, &spreadCustomCurve})
    {
        // The key is added before the clamp, so an empty curve ends as the single value 0.
        if (curve->GetKeyCount() == 0)
            SingleKeyCurve(*curve, 0.0f);
        ClampSingleKey(*curve, 0.0f, 1.0f);
    }
    if (reverbZoneMixCustomCurve.GetKeyCount() == 0)
        SingleKeyCurve(reverbZoneMixCustomCurve, 1.0f);
    ClampSingleKey(reverbZoneMixCustomCurve, 0.0f, 1.1f);
    AudioClip* clip = m_AudioClip;
    // Older data whose clip is not marked m_Legacy3D is turned into a 2D source: the pan level
    // goes to 0 and so does the reverb zone mix. Curves with several keys are kept, since someone
    // shaped them.
    if (m_NeedsUpgrade && clip != nullptr && panLevelCustomCurve.GetKeyCount() == 1 && !clip->m_Legacy3D)
    {
        panLevelCustomCurve.GetKey(0).value = 0.0f;
        if (reverbZoneMixCustomCurve.GetKeyCount() == 1)
            reverbZoneMixCustomCurve.GetKey(0).value = 0.0f;
    }
}

void AudioSource::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    // An inactive source only keeps its settings; there is nothing playing that would need them.
    if (IsActiveAndEnabled())
    {
        ApplyParameters();
        // The last position starts at the present one, so the first comparison between the two
        // shows no movement.
        if ((awakeMode & (1 | 4 | 8)) != 0)
            m_LastPosition = GetPosition();
    }
    Super::OnCreatedOrLoaded(awakeMode);
}

void AudioSource::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{82, "AudioSource"};
    // One game object may carry several sources, each with its own clip and voices.
    info.facts.allowMultiple = true;
    info.facts.requiredComponents[0] = TypeOf<Transform>();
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
    // Play on awake starts only in play mode. The video feeds are resumed in either case.
    if (m_PlayOnAwake && IsPlayModeActive())
        Play(0.0);
    ResumeVideoFeeds();
}

void AudioSource::RemoveFromManager()
{
    // Voices are stopped before the groups they play through are released. Video feeds are only
    // muted, so their owner can keep filling the rings while the source is disabled.
    Stop(true);
    ReleaseChannelGroups();
    MuteVideoFeeds();
}

void AudioSource::BeforeDestroy()
{
    // The feeds are let go first, while the source is still whole, and the source leaves the
    // manager's list before the base class takes the object down.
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
    // Returns null for a format outside 1 to 8 channels or 1 to 192000 samples per second, and
    // when there is no kit system to play on. Nothing has been created at this point.
    if (channels < 1 || channels > kMaxFeedChannels || sampleRate < 1 || sampleRate > kMaxFeedRate ||
        manager == nullptr || manager->GetFMODSystem() == nullptr)
        return nullptr;
    // The groups must exist before the voice is put into m_dryGroup further down.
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
    // The read callback gets the feed through this pointer, so the feed and its ring must live as
    // long as the DSP.
    dspDesc.userdata = feed;
    FMOD::DSP* customdsp = nullptr;
    FMOD::Channel customchannel;
    // A failed ring allocation also skips the DSP. FreeVideoAudioFeed copes with a half-built
    // feed, as it checks the voice, the DSP and the ring one by one.
    if (feed->ring.data == nullptr || system->createDSP(&dspDesc, &customdsp) != FMOD::OK)
    {
        FreeVideoAudioFeed(feed);
        return nullptr;
    }
    // Stored at once, so that each later failure path releases the DSP along with the feed.
    feed->dsp = customdsp;
    // Started paused, so no sound comes out before the loop mode and the sample rate are set.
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
        // No voice holds the channel yet, so freeing the feed would not stop it; that has to be
        // done here.
        customchannel.stop();
        FreeVideoAudioFeed(feed);
        return nullptr;
    }
    voice->SetFMODChannel(&customchannel);
    voice->m_OwnerSource = this;
    voice->m_Paused = false;
    voice->UpdatePauseState();
    // From here the source can mute, resume and release the feed together with its others.
    m_VideoFeeds.push_back(feed);
    voice->setChannelGroup(m_dryGroup);
    // The new voice takes on the filters and all current settings, as it started after they were
    // last applied.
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
    // The voice and the DSP go before the ring and the feed, because the DSP's callback reads from
    // both.
    ReleaseFeedVoice(*feed);
    if (feed->ring.data != nullptr)
        LabelFree(feed->ring.data, kMemAudio);
    DeleteLabelled(feed, kMemVideo);
}

void AudioSource::DestroyVideoAudioFeed(VideoAudioFeed* feed)
{
    auto found = std::find(m_VideoFeeds.begin(), m_VideoFeeds.end(), feed);
    // A feed that is not listed is still freed. Null finds nothing and frees nothing, but the idle
    // check below runs all the same.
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
            // RemoveFromManager released the old groups, so each voice has to join the dry group
            // again.
            voice->setChannelGroup(m_dryGroup);
            UpdateChannel(*voice);
            // Undoes the mute of MuteVideoFeeds unless the source itself is muted.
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
        // The record and its ring stay allocated for whoever holds the feed; the flag shows that
        // it no longer has a source. That holder has to free it.
        feed->orphaned = true;
    }
    m_VideoFeeds.clear();
}

void AudioSource::ReleaseKitObjects()
{
    // Voices stop before their groups are released. The feeds stay listed, unlike in
    // ReleaseVideoFeeds, because the source lives on.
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

void AudioSource::ApplyParameters()
{
    // Members are passed through their own setters, which clamp them again and reach voices
    // started since the last call. The minimum distance goes before the maximum, which is clamped
    // against it, and the pan is clamped before UpdateChannels uses it.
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
    // Runs only when the setting and the presence of a spatializer DSP disagree, so an unchanged
    // source keeps its groups.
    if (m_Spatialize != (m_SpatializerDSP != nullptr))
    {
        CreateChannelGroups();
        TouchConeOrientations();
    }
}

void AudioSource::SetPitch(float pitch)
{
    // Infinite and NaN values are refused with a warning, and the pitch in use stays. Finite
    // values are not clamped here; CheckConsistency holds them to -3 to 3.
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
    // A negative pitch is refused only when both the format and the load type are nonzero; a
    // source without a clip accepts it, as does a clip with load type 0.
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
    // Out-of-range values are clamped, not refused: 300 becomes 256. The voices get the clamped
    // value.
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
    // The kit takes both distances in one call, so changing either one sends the pair.
    ForEachVoice([this](SoundChannelInstance& voice) { voice.set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetMaxDistance(float distance)
{
    // A maximum below the minimum is lifted to it, so the pair sent to the voices is in order.
    m_MaxDistance = std::max(distance, m_MinDistance);
    ForEachVoice([this](SoundChannelInstance& voice) { voice.set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetPan(float pan)
{
    m_Pan2D = std::clamp(pan, -1.0f, 1.0f);
    // The pan has no call of its own to the voices; it reaches them with the general channel
    // update.
    UpdateChannels();
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        main->SetLoop(loop);
    // One-shots are set to play once whatever the source's setting, since a looping one would
    // never end by itself.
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
    // The pause state is worked out again only when the setting really changes.
    if (m_IgnoreListenerPause == ignore)
        return;
    m_IgnoreListenerPause = ignore;
    UpdatePauseState();
}
