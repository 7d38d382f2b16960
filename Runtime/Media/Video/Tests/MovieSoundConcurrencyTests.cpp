// The clip's movie queue between the main thread, where the movie queues its
// decoded sound, and the audio side, where the kit's stream thread and a
// reader of our own pull it through the clip's read callback.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Media/Video/MoviePlayback.h"
#include "Tools/Media/OggTheoraTestWriter.h"

namespace
{
TEST(MovieSoundConcurrencyTest, TheQueueIsFedWhileTheAudioSideReadsIt)
{
    Object* previous = nullptr;
    AudioManager* manager = StartOfflineAudioManager(&previous);
    ASSERT_NE(nullptr, manager);
    OggTheoraTestFile file;
    file.frameCount = 10;
    file.audioChannels = 1;
    file.audioSampleRate = 48000;
    const std::vector<uint8_t> bytes = WriteOggTheoraTestFile(file);
    AudioClip* clip = Object::Produce<AudioClip>();
    MoviePlayback playback;
    playback.SetAudioClip(clip);
    ASSERT_TRUE(playback.LoadMovieData(bytes.data(), bytes.size()));
    const SoundHandle::Instance* sound = clip->m_Sound.GetInstance();
    ASSERT_NE(nullptr, sound);
    ASSERT_NE(nullptr, sound->m_Sound);

    // The main thread queues a count that rises and wraps, far more than the
    // queue holds; our reader takes it in that order (silence where the queue
    // ran dry). Only the kit's stream thread, until its small ring is full,
    // takes blocks out of the middle.
    constexpr int kPeriod = 30000;
    constexpr int kTotal = 1 << 20;
    std::atomic<bool> done{false};
    std::vector<int16_t> taken;
    taken.reserve(kTotal);
    std::thread reader(
        [&]
        {
            std::vector<int16_t> block(256);
            while (!done.load())
            {
                AudioClip::moviepcmread(sound->m_Sound, block.data(), unsigned(block.size() * 2));
                for (int16_t value : block)
                    if (value != 0)
                        taken.push_back(value);
            }
        });
    std::vector<int16_t> chunk(64);
    for (int queued = 0; queued < kTotal; queued += int(chunk.size()))
    {
        for (size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = int16_t(1 + (queued + int(i)) % kPeriod);
        while (!clip->QueueAudioData(chunk.data(), unsigned(chunk.size() * 2)))
            std::this_thread::yield();
    }
    // What is still queued (64 KiB at most) stays there.
    done = true;
    reader.join();
    EXPECT_GE(taken.size(), size_t(kTotal - 32768 - 65536));
    int breaks = 0;
    for (size_t i = 1; i < taken.size(); ++i)
        breaks += taken[i] != (taken[i - 1] % kPeriod) + 1;
    EXPECT_LE(breaks, 8);

    playback.SetAudioClip(nullptr);
    DestroyObjectInstance(clip);
    StopOfflineAudioManager(manager, previous);
}
} // namespace
