// The media parsers without the web request layer: a memory source is
// filled from bytes only, never from a download. Movies play without the
// sound system: they have no clip and no channel.

#include "Runtime/Media/Video/MoviePlayback.h"
#include "Runtime/Media/Video/VideoByteSource.h"

SoundChannel::~SoundChannel() = default;

void MoviePlayback::SetAudioClip(AudioClip*) {}
AudioClip* MoviePlayback::GetAudioClip() const
{
    return nullptr;
}
void MoviePlayback::SetAudioChannel(const SoundChannel&) {}
void MoviePlayback::SetLoop(bool loop)
{
    m_Loop = loop;
}
bool MoviePlayback::IsSoundPlaying() const
{
    return false;
}
void MoviePlayback::StopSound() {}
void MoviePlayback::PauseSound(bool) {}
bool MoviePlayback::QueueSound()
{
    return false;
}
void MoviePlayback::CreateClipSound() {}

bool VideoMemorySource::Open(const char*, uint64_t, uint64_t)
{
    return false;
}
