/*
 * Puts clip playbacks under real contention: four decode threads work while the main thread moves
 * clocks, presents, seeks and replaces playbacks. The fixture swaps the process-wide playback
 * settings before the first playback is made and puts them back afterwards. Frame numbers depend
 * on thread timing, so the test checks just that something was presented and that the manager goes
 * away with the last playback.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Media/Video/Tests/FakeVideoDecoder.h"
#include "Runtime/Media/Video/VideoPlaybackManager.h"

namespace
{
// The real decode threads over fake decoders, while the main thread plays,
// seeks, presents and destroys.
class VideoPlaybackConcurrencyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = GetVideoPlaybackSettings();
        GetVideoPlaybackSettings() = {4, nullptr, &FakeVideoDecoder::Create};
        FakeVideoDecoder::s_NextFrameCount = 40;
    }
    void TearDown() override
    {
        GetVideoPlaybackSettings() = m_Saved;
        FakeVideoDecoder::s_NextFrameCount = 10;
    }
    static VideoClipPlayback* Create()
    {
        return VideoPlaybackManager::CreateClipPlayback("data.resource", 0, 0, kVideoMediaKindWebM, false, false,
                                                        nullptr, nullptr, nullptr, nullptr);
    }
    VideoPlaybackSettings m_Saved;
};

TEST_F(VideoPlaybackConcurrencyTest, CreateSeekPresentAndDestroyWhileFourThreadsDecode)
{
    std::vector<VideoClipPlayback*> playbacks;
    for (int i = 0; i < 3; ++i)
        playbacks.push_back(Create());
    ASSERT_NE(VideoPlaybackManager::Get(), nullptr);
    EXPECT_EQ(VideoPlaybackManager::Get()->GetDecodeThreadCount(), 4u);
    for (VideoClipPlayback* playback : playbacks)
    {
        playback->SetLooping(true);
        playback->Play();
    }
    int presented = 0;
    for (int round = 0; round < 200; ++round)
    {
        for (size_t i = 0; i < playbacks.size(); ++i)
        {
            VideoClipPlayback* playback = playbacks[i];
            playback->SetClock(playback->GetClock() + 1.0 / 30.0);
            int64_t frame = -1;
            presented += playback->PresentLatest(nullptr, frame) ? 1 : 0;
            // Staggers the seeks: playback 0 seeks on rounds 0, 17, 34 and playback 1 on 1, 18,
            // 35. Round 51 asks for frame 51 % 40 = 11, so targets stay inside the 40-frame clip.
            if (round % 17 == int(i))
                playback->SetFrame(round % 40, nullptr, nullptr);
        }
        // True on rounds 49, 99, 149 and 199. Replacements are not set to loop, so after the third
        // one no looping playback is left.
        if (round % 50 == 49)
        {
            VideoPlaybackManager::DestroyPlayback(playbacks.front());
            playbacks.erase(playbacks.begin());
            playbacks.push_back(Create());
            playbacks.back()->Play();
        }
        ThreadSleep(0.001);
    }
    EXPECT_GT(presented, 0);
    for (VideoClipPlayback* playback : playbacks)
        VideoPlaybackManager::DestroyPlayback(playback);
    // The last playback took the manager and its threads with it.
    EXPECT_EQ(VideoPlaybackManager::Get(), nullptr);
}
} // namespace
