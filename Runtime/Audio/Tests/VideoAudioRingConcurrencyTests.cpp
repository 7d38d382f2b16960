// The video feed ring between a decoder thread and the mixer: every float
// written arrives once, in order, and nothing unread is overwritten.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/Audio/VideoAudioFeed.h"

// The writer offers 37 floats at a time and the reader asks for 29, against a ring of 256 bytes,
// or 64 floats. Neither size divides the ring, so copies start at shifting offsets and often split
// at its end. Values stay below 2^24, so a float holds each one exactly and equality is a fair
// check.
TEST(VideoAudioRingConcurrencyTest, OneWriterAndOneReaderPassEveryValueInOrder)
{
    std::vector<uint8_t> storage(256);
    VideoAudioRing ring;
    ring.data = storage.data();
    ring.capacity = 256;
    constexpr size_t kValues = 200000;
    std::thread writer(
        [&ring]
        {
            float next = 0.0f;
            std::vector<float> chunk(37);
            size_t sent = 0;
            while (sent < kValues)
            {
                const size_t count = std::min(chunk.size(), kValues - sent);
                // The chunk is rebuilt from next, which moves only by what the ring accepted, so
                // floats refused by a partial write are offered again.
                for (size_t i = 0; i < count; ++i)
                    chunk[i] = next + float(i);
                const size_t written = WriteVideoAudio(ring, chunk.data(), count);
                next += float(written);
                sent += written;
                if (written == 0)
                    std::this_thread::yield();
            }
        });
    std::vector<float> received;
    received.reserve(kValues);
    std::vector<float> block(29);
    while (received.size() < kValues)
    {
        const size_t got = ReadVideoAudio(ring, block.data(), block.size());
        received.insert(received.end(), block.begin(), block.begin() + long(got));
        if (got == 0)
            std::this_thread::yield();
    }
    writer.join();
    for (size_t i = 0; i < kValues; ++i)
        ASSERT_EQ(float(i), received[i]) << i;
}
