// What the audio source's files share: the kit's vector, single-key curves and
// the walk over a source's voices.
#pragma once

#include <vector>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Kit/Kit.h"

namespace AudioSourceShared
{
// FMOD_LOOP_NORMAL | FMOD_3D | FMOD_SOFTWARE: the mode of DSP voices.
constexpr unsigned kSoftware3DLoopMode = 0x52;

inline FMOD::VECTOR ToKit(const Vector3f& v)
{
    return FMOD::VECTOR{v.x, v.y, v.z};
}

inline void SingleKeyCurve(AnimationCurve& curve, float value)
{
    const AnimationCurve::KeyframeType key(0.0f, value);
    curve.AssignKeys(&key, &key + 1);
}

inline void ScaleKeyTimes(AnimationCurve& curve, float factor)
{
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        curve.GetKey(i).time *= factor;
    curve.InvalidateCache();
}
} // namespace AudioSourceShared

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
