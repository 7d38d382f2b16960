#pragma once

class SoundChannel;

// The movie whose sound a clip plays (the movie playback lives in the media
// area above): the clip takes its channel count and rate from it and tells
// it which channel plays the sound. The movie queues 16-bit PCM into the
// clip, which the clip's sound reads on the audio side.
class MovieSoundFeed
{
public:
    virtual ~MovieSoundFeed() = default;
    virtual int GetMovieAudioChannels() const = 0;
    virtual int GetMovieAudioFrequency() const = 0;
    // The movie's length in seconds (negative when unknown).
    virtual float GetMovieLength() const = 0;
    // The channel that started playing the movie's sound.
    virtual void SetAudioChannel(const SoundChannel& channel) = 0;
};
