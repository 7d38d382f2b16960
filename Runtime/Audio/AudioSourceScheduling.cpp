// Scheduled starts and ends on the DSP clock, and the pause state.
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
// Gives 0 without a manager, the same value that m_PauseDSPClock uses for "no pause recorded".
uint64_t ReadDSPClock()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetDSPClock() : 0;
}

// Output rate of the mixer in samples per second, or 0 when there is no manager or kit system to
// ask.
int SoftwareRate()
{
    AudioManager* manager = GetAudioManager();
    int rate = 0;
    if (manager != nullptr && manager->GetFMODSystem() != nullptr)
        manager->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    return rate;
}
} // namespace

void AudioSource::ApplyScheduledStart(uint64_t startTick)
{
    if (SoundChannelInstance* main = m_Channel.GetInstance())
    {
        // The kit takes the 64-bit tick as two 32-bit halves: tick 0x100000005 goes in as high 1
        // and low 5.
        main->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, unsigned(startTick >> 32), unsigned(startTick & 0xFFFFFFFFu));
        // Tells UpdatePauseState that this voice has a start to move after a pause.
        m_HasScheduledStart = true;
    }
}

void AudioSource::RefreshPlayState()
{
    ForEachVoice([this](SoundChannelInstance& voice) { UpdateChannel(voice); });
}

// Sets the start of an existing main voice; without a voice the call has no effect and nothing is
// remembered for later.
void AudioSource::SetScheduledStartTime(double time)
{
    SoundChannelInstance* main = m_Channel.GetInstance();
    AudioManager* manager = GetAudioManager();
    if (main == nullptr || manager == nullptr)
        return;
    m_HasScheduledStart = true;
    // Seconds become mixer samples, then the manager's pause ticks are added: 2.0 s at 48000 Hz
    // with 4800 pause ticks gives 96000 + 4800 = 100800.
    const uint64_t samples = uint64_t(double(SoftwareRate()) * time) + manager->GetAccumulatedPauseTicks();
    main->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, unsigned(samples >> 32), unsigned(samples & 0xFFFFFFFFu));
}

void AudioSource::SetScheduledEndTime(double time)
{
    SoundChannelInstance* main = m_Channel.GetInstance();
    AudioManager* manager = GetAudioManager();
    if (main == nullptr || manager == nullptr)
        return;
    // Without this flag UpdatePauseState would leave the end where it is while a pause moves the
    // start.
    m_HasScheduledEnd = true;
    const uint64_t samples = uint64_t(double(SoftwareRate()) * time) + manager->GetAccumulatedPauseTicks();
    main->setDelay(FMOD::DELAYTYPE_DSPCLOCK_END, unsigned(samples >> 32), unsigned(samples & 0xFFFFFFFFu));
}

// Works out whether the voices should be paused and applies it to them. A manager pause wins over
// m_IsPaused but leaves it unchanged, so a source paused on its own stays paused when the manager
// resumes.
void AudioSource::UpdatePauseState()
{
    AudioManager* manager = GetAudioManager();
    const bool managerPause = manager != nullptr && manager->IsAudioPaused(m_IgnoreListenerPause);
    bool paused;
    if (managerPause)
    {
        // Only the first call during a manager pause records the clock; later calls must keep it,
        // or the measured pause would come out too short.
        if (m_PauseDSPClock == 0)
            m_PauseDSPClock = ReadDSPClock();
        paused = true;
    }
    else
    {
        if (m_PauseDSPClock != 0)
        {
            // The DSP clock ran on during the pause, so scheduled times move by its length. Paused
            // at 1000 and resumed at 5000, the shift is 4000 and a start at 6000 becomes 10000.
            const uint64_t shift = ReadDSPClock() - m_PauseDSPClock;
            if (SoundChannelInstance* main = m_Channel.GetInstance())
            {
                for (int type : {int(FMOD::DELAYTYPE_DSPCLOCK_START), int(FMOD::DELAYTYPE_DSPCLOCK_END)})
                {
                    // A delay that was never scheduled is left alone; adding the shift would turn
                    // it into a real start or end time.
                    if ((type == FMOD::DELAYTYPE_DSPCLOCK_START && !m_HasScheduledStart) ||
                        (type == FMOD::DELAYTYPE_DSPCLOCK_END && !m_HasScheduledEnd))
                        continue;
                    unsigned hi = 0, lo = 0;
                    main->getDelay(type, &hi, &lo);
                    const uint64_t moved = (uint64_t(hi) << 32 | lo) + shift;
                    main->setDelay(type, unsigned(moved >> 32), unsigned(moved & 0xFFFFFFFFu));
                }
            }
            // Cleared so that the next call does not shift the delays a second time.
            m_PauseDSPClock = 0;
        }
        paused = m_IsPaused;
    }
    // Comes after the delays are moved, so no voice resumes with its old times.
    ForEachVoice(
        [paused](SoundChannelInstance& voice)
        {
            voice.m_Paused = paused;
            voice.UpdatePauseState();
        });
    SetSpatializerActive(false);
}
