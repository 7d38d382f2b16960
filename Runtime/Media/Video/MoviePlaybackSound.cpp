// The movie's sound: the clip it plays through and the channel playing it.
#include "Runtime/Media/Video/MoviePlayback.h"

#include "Runtime/Audio/AudioClip.h"

// Detaches the old clip only if it still refers to this movie, so a clip that another movie has
// since taken over keeps its new owner. Passing null leaves the movie silent.
void MoviePlayback::SetAudioClip(AudioClip* clip)
{
    if (AudioClip* previous = GetAudioClip();
        previous != nullptr && previous != clip && previous->GetMoviePlayback() == this)
        previous->SetMoviePlayback(nullptr);
    StopSound();
    m_AudioClip = clip;
    if (clip != nullptr)
        clip->SetMoviePlayback(this);
}

AudioClip* MoviePlayback::GetAudioClip() const
{
    return m_AudioClip.Resolve();
}

namespace
{
// The clip that plays this movie's sound; a clip the movie could not attach
// to (audio is off) has no queue.
AudioClip* AttachedClip(const MoviePlayback& movie)
{
    AudioClip* clip = movie.GetAudioClip();
    return clip != nullptr && clip->GetMoviePlayback() == &movie ? clip : nullptr;
}
} // namespace

void MoviePlayback::SetAudioChannel(const SoundChannel& channel)
{
    m_AudioChannel = channel;
    // The loop flag may have been set before any channel existed, so it is passed on to each new
    // one.
    if (SoundChannelInstance* instance = m_AudioChannel.GetInstance())
        instance->SetLoop(m_Loop);
}

void MoviePlayback::SetLoop(bool loop)
{
    m_Loop = loop;
    if (SoundChannelInstance* instance = m_AudioChannel.GetInstance())
        instance->SetLoop(loop);
}

bool MoviePlayback::IsSoundPlaying() const
{
    SoundChannelInstance* instance = m_AudioChannel.GetInstance();
    bool playing = false;
    // A failed isPlaying query counts as not playing, and GetMovieTime then falls back to the
    // plain clock.
    return m_HasAudio && instance != nullptr && instance->isPlaying(&playing) == FMOD::OK && playing;
}

void MoviePlayback::StopSound()
{
    if (SoundChannelInstance* instance = m_AudioChannel.GetInstance())
        instance->Stop();
    m_AudioChannel.Release();
    // Queued samples belong to the old position and would otherwise be heard after a restart.
    if (AudioClip* clip = AttachedClip(*this))
        clip->ClearQueue();
}

void MoviePlayback::PauseSound(bool pause)
{
    if (SoundChannelInstance* instance = m_AudioChannel.GetInstance())
    {
        instance->m_Paused = pause;
        instance->UpdatePauseState();
    }
}

bool MoviePlayback::QueueSound()
{
    AudioClip* clip = AttachedClip(*this);
    // False, also when no clip is attached, makes DecodeFrame keep the full buffer.
    return clip != nullptr && clip->QueueAudioData(m_AudioBuffer.data(), unsigned(m_AudioBufferFill));
}

void MoviePlayback::CreateClipSound()
{
    if (AudioClip* clip = AttachedClip(*this))
        clip->CreateMovieSound();
}
