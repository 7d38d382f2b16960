#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Audio/sound/SoundChannel.h"

// A single-producer (the video decoder) single-consumer (the mixer) ring of
// float samples in bytes, with atomic read and write positions.
struct VideoAudioRing
{
    uint8_t* data = nullptr;
    uint32_t capacity = 0; // a power of two
    std::atomic<uint32_t> readPosition{0};
    std::atomic<uint32_t> writePosition{0};
};

// The ring's capacity for a feed: the largest power of two strictly below
// channels x rate x 8 bytes.
uint32_t VideoAudioRingCapacity(int channels, int sampleRate);
// Reads up to count floats; the number read.
size_t ReadVideoAudio(VideoAudioRing& ring, float* buffer, size_t count);
// Writes up to count floats without overrunning unread data; the number
// written.
size_t WriteVideoAudio(VideoAudioRing& ring, const float* buffer, size_t count);

// A video's audio played through a source: the ring and the DSP voice that
// plays it.
struct VideoAudioFeed
{
    VideoAudioFeed* prev = nullptr;
    VideoAudioFeed* next = nullptr;
    FMOD::DSP* dsp = nullptr;
    SoundChannel channel;
    VideoAudioRing ring;
    int channels = 0;
    int sampleRate = 0;
    bool orphaned = false;
};

// The feed DSP's read callback (mixer thread): the ring into the block, the
// rest zero-filled.
FMOD::RESULT ReadVideoAudioDSP(FMOD::DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels,
                               int outChannels);
