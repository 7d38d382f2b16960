// Playback: playing, pausing, stopping, one-shots and the play position.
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
// Sample delays are turned into seconds at this fixed rate, whatever the clip's own frequency is.
constexpr double kDeprecatedDelayRate = 44100.0;

// A voice without a kit channel counts as virtual.
bool VoiceIsVirtual(const SoundChannel& channel)
{
    // Starting from true makes a missing voice, or a query that writes nothing, count as virtual.
    bool isVirtual = true;
    if (SoundChannelInstance* voice = channel.GetInstance())
        voice->isVirtual(&isVirtual);
    return isVirtual;
}
} // namespace

// Hands the delay to Play as a negative number of seconds: 22050 samples give -(22050 / 44100) =
// -0.5. A delay of 0 raises no warning.
void AudioSource::PlayDelayedSamples(uint64_t delaySamples)
{
    if (delaySamples != 0)
        WarningStringObject(
            "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!", this);
    Play(-(double(delaySamples) / kDeprecatedDelayRate));
}

// Shared gate of Play and PlayOneShot: null means the caller must not start anything. A null clip
// is accepted, since Play can run a script filter without one.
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
    // Both callers route their voice into m_dryGroup, so the groups are set up before any voice is
    // made.
    CreateChannelGroups();
    if (clip != nullptr && clip->GetLoadState() == 0)
        clip->LoadAudioData();
    return manager;
}

// Resumes a paused main voice; otherwise replaces a running one and lets the manager schedule the
// new voice. On a resume, time is not used and the play position stays where it was.
void AudioSource::Play(double time)
{
    AudioClip* clip = m_AudioClip;
    AudioManager* manager = PrepareToPlay(clip);
    if (manager == nullptr)
        return;
    if (SoundChannelInstance* main = m_Channel.GetInstance())
    {
        main->setChannelGroup(m_dryGroup);
        // This is the voice's own state, which a manager-wide pause sets as well. In that case the
        // voice stays paused after this branch, until the manager's pause ends.
        if (main->m_Paused)
        {
            ApplyParameters();
            m_IsPaused = false;
            UpdatePauseState();
            return;
        }
        // One-shots go on sounding while the main voice is restarted.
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
            // Without a script filter null is passed; a false result ends Play before anything is
            // scheduled.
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
    // The handle is read again because either branch above may have filled it. Routing, filters,
    // parameters and position are all set before the manager schedules the voice.
    if (SoundChannelInstance* main = m_Channel.GetInstance())
    {
        main->setChannelGroup(m_dryGroup);
        ApplyFilters();
        ApplyParameters();
        m_IsPaused = false;
        // Starts from the stored position, which SetTime or SetSamplePosition may have set while
        // there was no voice.
        main->SetPositionPCM(m_SamplePosition);
        manager->ScheduleSource(*this, time);
    }
}

void AudioSource::Pause()
{
    // The flag is the source's own wish. UpdatePauseState weighs it against the manager's pause
    // and writes the result to the voices, one-shots included.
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
        // A second handle is held while m_Channel lets go, since main is still used after the
        // release. With the owner cleared and m_Channel released first, an end reported during
        // Stop no longer matches this source's main voice.
        SoundChannel keep = m_Channel;
        main->m_OwnerSource = nullptr;
        m_Channel.Release();
        main->Stop();
    }
    m_Channel.Release();
    if (stopOneShots)
    {
        // The channels are gathered first instead of being stopped inside the loop: OnChannelEnded
        // erases from m_OneShots and deletes the shots, which would break the iteration.
        SoundChannelStopList list;
        for (OneShot* shot : m_OneShots)
            list.Add(shot->channel);
    }
    ForgetPlayingFilter();
    RemoveFromManagerIfIdle(false);
}

void AudioSource::RemoveFromManagerIfIdle(bool ignoreVideoFeeds)
{
    // A main voice or a one-shot keeps the source registered; video feeds do so unless the caller
    // asks to ignore them.
    if (m_Channel.IsValid() || !m_OneShots.empty() || (!ignoreVideoFeeds && !m_VideoFeeds.empty()))
        return;
    std::vector<FMOD::DSP*> dsps;
    CollectFilterDSPs(dsps, false);
    for (FMOD::DSP* dsp : dsps)
        CheckFMODResult(dsp->remove());
    if (AudioManager* manager = GetAudioManager())
        manager->RemoveAudioSource(*this);
}

// Drops the source's hold on a voice that has ended. The main voice is also unscheduled, so that
// IsPlaying does not go on reporting a scheduled start.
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
        // One-shots whose channel is no longer valid are swept out along with the one that ended.
        // The shot is owned by this list, so it is deleted before its pointer is erased.
        if ((*it)->channel.GetInstance() == channel || !(*it)->channel.IsValid())
        {
            DeleteLabelled(*it, kMemAudio);
            it = m_OneShots.erase(it);
        }
        else
            ++it;
    }
}

// Plays the clip on a voice of its own beside the main one, with volumeScale kept on that voice.
// The OneShot record lives until OnChannelEnded removes it.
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
    // A one-shot plays through once, even when the source itself loops.
    voice->SetLoop(false);
    voice->m_OwnerSource = this;
    ApplyFilters();
    if (m_dryGroup != nullptr)
        voice->setChannelGroup(m_dryGroup);
    const FMOD::VECTOR position = ToKit(GetPosition());
    voice->set3DAttributes(&position, nullptr);
    // The shot must be listed before the calls below, because the pause and volume updates reach
    // one-shots through m_OneShots.
    m_OneShots.push_back(shot);
    ApplyParameters();
    UpdateChannel(*voice);
    manager->AddAudioSource(*this);
    // The pause flag is shared by the whole source, so starting a one-shot also resumes a paused
    // main voice.
    m_IsPaused = false;
    UpdatePauseState();
}

bool AudioSource::IsPlaying() const
{
    AudioManager* manager = GetAudioManager();
    if (manager != nullptr && manager->IsScheduled(*this) && !m_IsPaused)
        return true;
    // Finished shots are erased by OnChannelEnded, so a non-empty list stands for sound still to
    // be heard.
    if (!m_OneShots.empty() && !m_IsPaused)
        return true;
    SoundChannelInstance* main = m_Channel.GetInstance();
    if (main == nullptr)
        return false;
    bool playing = false;
    // When the kit can't answer, a voice that is still waiting counts as playing.
    if (main->isPlaying(&playing) != FMOD::OK)
        return main->IsWaiting();
    if (!playing)
        return false;
    return !main->m_Paused;
}

// True when no voice is really heard. One audible voice is enough for false, and a source without
// voices gives true.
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
    // Setting the same clip again must not interrupt playback. A null clip compares as ID 0.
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
    // With no voice the stored position answers: 22050 samples of a 44100 Hz clip give 0.5
    // seconds. The check above keeps a frequency of 0 out of the division.
    return double(m_SamplePosition) / double(clip->GetFrequency());
}

void AudioSource::SetTime(double seconds)
{
    AudioClip* clip = m_AudioClip;
    // The product is cut to whole samples: 0.5 s at 44100 Hz gives 22050. Without a clip there is
    // no rate to convert with, so the position becomes 0.
    const unsigned samples = clip != nullptr ? unsigned(seconds * double(clip->GetFrequency())) : 0;
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        main->SetPositionPCM(samples);
    // Stored even while a voice plays, because the next Play starts from it.
    m_SamplePosition = samples;
}

unsigned AudioSource::GetSamplePosition() const
{
    if (SoundChannelInstance* main = m_Channel.GetInstance())
    {
        // Stays 0 if the kit writes no position.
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
    // Without a group the buffer is filled with silence, so the caller never reads stale samples;
    // a negative count fills nothing.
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
