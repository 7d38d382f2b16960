/*
 * Passes float samples from one writer thread to one reader thread through a byte ring, and feeds
 * a mixer callback from it. Both positions count bytes and are never reduced to the capacity; they
 * are masked only to index the storage, which is why the capacity must be a power of two. Each
 * side advances only its own position, so no lock is needed.
 */
#include "Runtime/Audio/VideoAudioFeed.h"

#include <algorithm>
#include <cstring>

uint32_t VideoAudioRingCapacity(int channels, int sampleRate)
{
    // Subtracting one keeps the result strictly below the product: 2 channels at 48000 give
    // 767999, whose highest set bit is 19, so 524288 is returned.
    const uint64_t bytes = uint64_t(channels) * uint64_t(sampleRate) * 8u - 1u;
    int highest = 63;
    while (highest > 0 && (bytes >> highest) == 0)
        --highest;
    return uint32_t(1) << highest;
}

size_t ReadVideoAudio(VideoAudioRing& ring, float* buffer, size_t count)
{
    uint8_t* out = reinterpret_cast<uint8_t*>(buffer);
    size_t wanted = count * sizeof(float);
    size_t copied = 0;
    // Two parts are enough: one up to the end of the storage, one from its start.
    for (int part = 0; part < 2 && wanted > 0; ++part)
    {
        const uint32_t read = ring.readPosition.load(std::memory_order_relaxed);
        // The acquire pairs with the writer's release, so the bytes counted here are visible.
        // Unsigned subtraction stays right when the positions wrap past 32 bits.
        const uint32_t available = ring.writePosition.load(std::memory_order_acquire) - read;
        const uint32_t contiguous = ring.capacity - (read & (ring.capacity - 1));
        const size_t bytes = std::min<size_t>({contiguous, available, wanted});
        if (bytes == 0)
            break;
        std::memcpy(out + copied, ring.data + (read & (ring.capacity - 1)), bytes);
        // Advanced only after the copy, since this hands the space back to the writer.
        ring.readPosition.fetch_add(uint32_t(bytes), std::memory_order_release);
        copied += bytes;
        wanted -= bytes;
    }
    return copied / sizeof(float);
}

size_t WriteVideoAudio(VideoAudioRing& ring, const float* buffer, size_t count)
{
    const uint8_t* in = reinterpret_cast<const uint8_t*>(buffer);
    size_t wanted = count * sizeof(float);
    size_t copied = 0;
    for (int part = 0; part < 2 && wanted > 0; ++part)
    {
        const uint32_t write = ring.writePosition.load(std::memory_order_relaxed);
        const uint32_t unread = write - ring.readPosition.load(std::memory_order_acquire);
        // A full ring has unread equal to capacity and an empty one has 0, so no slot is kept free
        // to tell them apart.
        const uint32_t space = ring.capacity - unread;
        const uint32_t contiguous = ring.capacity - (write & (ring.capacity - 1));
        // Whole floats only.
        const size_t bytes = std::min<size_t>({contiguous, space, wanted}) / sizeof(float) * sizeof(float);
        if (bytes == 0)
            break;
        std::memcpy(ring.data + (write & (ring.capacity - 1)), in + copied, bytes);
        ring.writePosition.fetch_add(uint32_t(bytes), std::memory_order_release);
        copied += bytes;
        wanted -= bytes;
    }
    return copied / sizeof(float);
}

FMOD::RESULT ReadVideoAudioDSP(FMOD::DSP_STATE* state, float*, float* out, unsigned int length, int inChannels, int)
{
    VideoAudioFeed* data = nullptr;
    if (state == nullptr || state->instance == nullptr || state->instance->getUserData((void**)&data) != FMOD::OK ||
        data == nullptr)
    {
        // With no feed the block is silenced. A negative channel count is clamped first, as it
        // would turn into a huge size.
        std::fill(out, out + size_t(length) * size_t(std::max(inChannels, 0)), 0.0f);
        return FMOD::OK;
    }
    const size_t wanted = size_t(length) * size_t(inChannels);
    const size_t got = ReadVideoAudio(data->ring, out, wanted);
    std::fill(out + got, out + wanted, 0.0f);
    return FMOD::OK;
}
