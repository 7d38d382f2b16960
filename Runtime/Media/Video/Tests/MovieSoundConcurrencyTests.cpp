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

    // The main thread queues a rising count; whatever our reader takes comes
    // in that order (silence where the queue ran dry).
    std::atomic<bool> done{false};
    std::vector<int16_t> taken;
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
    int16_t next = 1;
    while (next < 30000)
    {
        for (int16_t& value : chunk)
            value = next++;
        while (!clip->QueueAudioData(chunk.data(), unsigned(chunk.size() * 2)))
            std::this_thread::yield();
        // The movie's own queue and rewind go on meanwhile.
        if (next % 4096 < 64)
            clip->ClearQueue();
    }
    done = true;
    reader.join();
    EXPECT_FALSE(taken.empty());
    for (size_t i = 1; i < taken.size(); ++i)
        ASSERT_LT(taken[i - 1], taken[i]) << i;

    playback.SetAudioClip(nullptr);
    DestroyObjectInstance(clip);
    StopOfflineAudioManager(manager, previous);
}
} // namespace
