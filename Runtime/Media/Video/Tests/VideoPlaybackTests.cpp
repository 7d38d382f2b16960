/*
 * Checks queueing, seeking, presenting, looping, audio and pick scheduling one repeatable step at
 * a time. With no decode threads, a frame is decoded when Decode has the manager pick a playback
 * and runs one step on it, and time moves through SetClock or s_Now. The usual path is Create,
 * Decode to fill the queue, SetClock, then a present call. The fixture keeps a list of the
 * playbacks it made, and TearDown destroys what is left and expects the manager to be gone, so a
 * test that ends a playback early goes through Destroy.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/VideoAudioFeed.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "Runtime/Media/Video/Tests/FakeVideoDecoder.h"
#include "Runtime/Media/Video/VideoPlaybackManager.h"

namespace
{
// Decoding by hand: no decode threads, fake decoders, a clock the test sets.
class VideoPlaybackTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = GetVideoPlaybackSettings();
        // Zero decode threads leaves the decoding to Decode, and Now makes UpdateClocks read
        // s_Now.
        GetVideoPlaybackSettings() = {0, &Now, &FakeVideoDecoder::Create};
        s_Now = 0.0;
        s_LoopPoints = 0;
    }
    void TearDown() override
    {
        // The playbacks go before the settings are put back, and before the check that no manager
        // is left.
        for (VideoClipPlayback* playback : m_Playbacks)
            VideoPlaybackManager::DestroyPlayback(playback);
        EXPECT_EQ(VideoPlaybackManager::Get(), nullptr);
        GetVideoPlaybackSettings() = m_Saved;
        // These are statics shared with the other tests that use the fake decoder, so a value left
        // behind would change their clips.
        FakeVideoDecoder::s_NextFrameCount = 10;
        FakeVideoDecoder::s_NextTrackChannels = 0;
        FakeVideoDecoder::s_SamplesPerFrame = 0;
    }

    static double Now() { return s_Now; }
    static void CountLoopPoint(void*) { ++s_LoopPoints; }

    VideoClipPlayback* Create(int64_t frames, uint64_t offset = 0, uint64_t size = 0)
    {
        // Has to be set before the playback is made, because the fake decoder behind it takes its
        // length from here.
        FakeVideoDecoder::s_NextFrameCount = frames;
        VideoClipPlayback* playback =
            VideoPlaybackManager::CreateClipPlayback("data.resource", offset, size, kVideoMediaKindWebM, false, false,
                                                     nullptr, nullptr, &CountLoopPoint, nullptr);
        // A refused playback is not listed, so TearDown never hands a null to DestroyPlayback.
        if (playback != nullptr)
            m_Playbacks.push_back(playback);
        return playback;
    }
    void Destroy(VideoClipPlayback* playback)
    {
        // Unlisted first so that TearDown does not destroy it a second time. The playback must be
        // in the list, since erasing the end iterator is undefined.
        m_Playbacks.erase(std::find(m_Playbacks.begin(), m_Playbacks.end(), playback));
        VideoPlaybackManager::DestroyPlayback(playback);
    }
    // Runs the decode threads' step by hand, count times; the playbacks picked.
    std::vector<VideoClipPlayback*> Decode(int count)
    {
        std::vector<VideoClipPlayback*> picks;
        // A pick claims the playback for m_Thread and DecodeStep follows at once. When nothing
        // needs frames the turn passes without a pick, so the result can be shorter than count.
        for (int i = 0; i < count; ++i)
            if (VideoClipPlayback* picked = VideoPlaybackManager::Get()->PickNext(&m_Thread))
            {
                picks.push_back(picked);
                VideoPlaybackManager::DecodeStep(*picked);
            }
        return picks;
    }

    static inline double s_Now = 0.0;
    static inline int s_LoopPoints = 0;
    VideoDecodeThread m_Thread;
    VideoPlaybackSettings m_Saved;
    std::vector<VideoClipPlayback*> m_Playbacks;
};

// The queue holds the clip's length or 16, whichever is less, and half of it rounded down makes
// the playback prepared: 60 frames give 16 and 8, 10 give 10 and 5, 1 gives 1 and 0.
TEST_F(VideoPlaybackTest, QueueHoldsUpToSixteenFramesAndIsPreparedAtHalf)
{
    struct Case
    {
        int64_t frames;
        int queue, readyToPrepare;
    };
    for (const Case& c : {Case{10, 10, 5}, Case{1, 1, 0}, Case{60, 16, 8}})
    {
        SCOPED_TRACE(c.frames);
        VideoClipPlayback* playback = Create(c.frames);
        ASSERT_NE(playback, nullptr);
        EXPECT_FALSE(playback->IsPlaying()); // handed out paused
        EXPECT_EQ(playback->GetQueueFrameCount(), c.queue);
        // Stops one frame short of the threshold. For the one-frame clip the count is -1 and the
        // loop in Decode does not run.
        Decode(c.readyToPrepare - 1);
        // A threshold of 0 has no state one frame short of it, so there is nothing to check.
        if (c.readyToPrepare > 0)
        {
            EXPECT_FALSE(playback->IsPrepared());
        }
        Decode(1);
        EXPECT_TRUE(playback->IsPrepared());
        Destroy(playback);
    }
}

// Both numbers need more than 32 bits. Cut to 32 they would arrive as 0x10 and 0x20.
TEST_F(VideoPlaybackTest, ClipRangePastFourGigabytesReachesTheDecoderWhole)
{
    ASSERT_NE(Create(10, 0x1'0000'0010ull, 0x2'0000'0020ull), nullptr);
    EXPECT_EQ(FakeVideoDecoder::s_LastOffset, 0x1'0000'0010ull);
    EXPECT_EQ(FakeVideoDecoder::s_LastSize, 0x2'0000'0020ull);
    EXPECT_TRUE(m_Playbacks[0]->IsFromResourceRange());
}

TEST_F(VideoPlaybackTest, EmptyPathOrNoDecoderGivesNoPlayback)
{
    EXPECT_EQ(VideoPlaybackManager::CreateClipPlayback("", 0, 0, 4, false, false, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // Replaces the factory alone. TearDown restores the whole saved settings, this member
    // included. Neither refusal may leave a manager behind, which the last check covers.
    GetVideoPlaybackSettings().createDecoder = [](VideoMediaKind) -> VideoMediaDecoder* { return nullptr; };
    EXPECT_EQ(Create(10), nullptr);
    EXPECT_EQ(VideoPlaybackManager::Get(), nullptr);
}

TEST_F(VideoPlaybackTest, SetFrameClampsToTheClipAndSeeksOnTheDecodeStep)
{
    VideoClipPlayback* playback = Create(10);
    playback->SetFrame(-5, nullptr, nullptr);
    EXPECT_EQ(playback->GetPendingSeekFrame(), 0);
    // The later seek replaces the pending one. Frame 100 of a 10-frame clip becomes 9, the last
    // index.
    playback->SetFrame(100, nullptr, nullptr);
    EXPECT_EQ(playback->GetPendingSeekFrame(), 9);
    int64_t frame = -1;
    EXPECT_FALSE(playback->PresentLatest(nullptr, frame)); // nothing while the seek is pending
    // One step both carries out the seek and queues its frame, so the present below succeeds. The
    // clock moves with it, to 9 / 30 = 0.3 seconds.
    Decode(1);
    EXPECT_FALSE(playback->IsSeekPending());
    EXPECT_DOUBLE_EQ(playback->GetClock(), 9.0 / 30.0);
    EXPECT_TRUE(playback->PresentLatest(nullptr, frame));
    EXPECT_EQ(frame, 9);
}

TEST_F(VideoPlaybackTest, SeekCallbackComesOnceWithThePresentedFrame)
{
    VideoClipPlayback* playback = Create(10);
    int calls = 0;
    playback->SetFrame(
        3, [](void* user) { ++*static_cast<int*>(user); }, &calls);
    Decode(2);
    int64_t frame = -1;
    EXPECT_TRUE(playback->PresentLatest(nullptr, frame));
    EXPECT_EQ(frame, 3);
    // The clock has not moved, so the same frame is shown again. The callback was spent on the
    // first present and calls stays at 1.
    EXPECT_TRUE(playback->PresentLatest(nullptr, frame));
    EXPECT_EQ(calls, 1);
}

TEST_F(VideoPlaybackTest, ClockFarPastTheBestFrameJumpsAheadExceptAtTheLastFrame)
{
    VideoClipPlayback* playback = Create(60);
    Decode(3); // frames 0, 1, 2
    // The clock stands at frame 10 while the newest decoded frame is 2. Instead of showing a frame
    // eight behind, the present returns false and asks for a seek to frame 30, which is 20 beyond
    // the clock.
    playback->SetClock(10.0 / 30.0);
    int64_t frame = -1;
    EXPECT_FALSE(playback->PresentLatest(nullptr, frame));
    EXPECT_EQ(playback->GetPendingSeekFrame(), 30);
    // Removed so that the next Decode spends its picks on the short clip.
    Destroy(playback);

    VideoClipPlayback* shortClip = Create(3);
    Decode(6);
    // One second is frame 30, far past the clip's end, but frame 2 is the last one. There is
    // nothing to jump to, so it is shown.
    shortClip->SetClock(1.0);
    EXPECT_TRUE(shortClip->PresentLatest(nullptr, frame));
    EXPECT_EQ(frame, 2);
}

TEST_F(VideoPlaybackTest, LastFramePausesOrLoops)
{
    for (bool looping : {false, true})
    {
        SCOPED_TRACE(looping);
        s_LoopPoints = 0;
        VideoClipPlayback* playback = Create(3);
        playback->SetLooping(looping);
        playback->Play();
        int64_t frame = -1;
        for (int pass = 0; pass < 2; ++pass)
        {
            for (int64_t expected = 0; expected < 3; ++expected)
            {
                // Refills what the last present used up. In the second pass of a looping clip this
                // is also what has frame 0 in the queue again.
                Decode(3);
                playback->SetClock(double(expected) / 30.0);
                ASSERT_TRUE(playback->PresentLatest(nullptr, frame));
                EXPECT_EQ(frame, expected);
            }
            // A clip that does not loop has paused on frame 2, so a second pass would have nothing
            // new to show.
            if (!looping)
                break;
            // Presenting the last frame is what sends the clock back to 0. The playback goes on
            // without another Play.
            EXPECT_EQ(playback->GetClock(), 0.0);
            EXPECT_TRUE(playback->IsPlaying());
        }
        // The loop point is reported whether or not the clip loops: once for the single pass,
        // twice for two passes.
        EXPECT_EQ(s_LoopPoints, looping ? 2 : 1);
        EXPECT_EQ(playback->IsPlaying(), looping);
        Destroy(playback);
    }
}

TEST_F(VideoPlaybackTest, PresentNextShowsFramesInTurnWithoutSkipping)
{
    VideoClipPlayback* playback = Create(10);
    playback->Play();
    Decode(4);
    // Halfway between frames 2 and 3. Going by the clock alone frame 2 would be shown at once, but
    // PresentNext gives 0 and 1 first. Frame 3 is decoded and still ahead of the clock.
    playback->SetClock(2.5 / 30.0);
    int64_t frame = -1;
    for (int64_t expected : {0, 1, 2})
    {
        ASSERT_TRUE(playback->PresentNext(nullptr, frame));
        EXPECT_EQ(frame, expected);
    }
}

TEST_F(VideoPlaybackTest, AudioRingWriteSplitsAtTheEndInBytes)
{
    // 64 bytes: five 3-channel frames (60 bytes) after 48 written and read
    // leave a frame straddling the end.
    std::vector<uint8_t> bytes(64);
    VideoAudioFeed feed;
    feed.ring.data = bytes.data();
    feed.ring.capacity = 64;
    feed.ring.writePosition = 48;
    feed.ring.readPosition = 48;
    const std::vector<float> samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // The push counts sample frames and the read below counts single floats, hence 5 and 15. Of
    // the 60 bytes, 16 fit before the end and 44 go to the start. The second 12-byte frame begins
    // at byte 60, so 4 of its bytes lie before the end and 8 after.
    EXPECT_EQ(PushVideoAudio(feed, samples.data(), 5, 3), 5u);
    // Positions keep counting past the capacity instead of wrapping: 108 here, not 44.
    EXPECT_EQ(feed.ring.writePosition.load(), 48u + 60u);
    std::vector<float> read(15);
    EXPECT_EQ(ReadVideoAudio(feed.ring, read.data(), 15), 15u);
    EXPECT_EQ(read, samples);
    // The storage belongs to the vector, so the feed lets go of it before it is destroyed.
    feed.ring.data = nullptr;
}

// A frame's audio (800 stereo sample frames here) goes to its track's stream
// whole at speed 1 and halved at speed 2, on an offline audio system.
TEST_F(VideoPlaybackTest, AtDoubleSpeedEachFramePushesHalfItsSamples)
{
    // The offline manager in the audio slot, and the previous one back after.
    struct OfflineAudio
    {
        OfflineAudio()
        {
            // Set before AwakeFromLoad starts the audio system. With this FMOD output, mixing
            // happens when the system is updated and no sound device is needed.
            AudioManager::SetOutputTypeOverride(FMOD::OUTPUTTYPE_NOSOUND_NRT);
            GlobalManagerSlots::SetManager(kAudioManagerSlot, manager);
            manager->AwakeFromLoad();
            speaker = CreateGameObject("Speaker", "AudioSource", nullptr);
        }
        // Undoes the constructor backwards. The speaker goes while its manager is still in the
        // slot, and the manager is destroyed after it has left the slot.
        ~OfflineAudio()
        {
            DestroyObjectHierarchy(*speaker);
            GlobalManagerSlots::SetManager(kAudioManagerSlot, previous);
            DestroyObjectInstance(manager);
            AudioManager::SetOutputTypeOverride(FMOD::OUTPUTTYPE_AUTODETECT);
        }
        // Member initialisers run before the constructor's body, so this reads the slot before it
        // is overwritten.
        Object* previous = GlobalManagerSlots::GetManager(kAudioManagerSlot);
        AudioManager* manager = Object::Produce<AudioManager>();
        GameObject* speaker = nullptr;
    } audio;
    GameObject* speaker = audio.speaker;
    FakeVideoDecoder::s_NextTrackChannels = 2;
    FakeVideoDecoder::s_SamplesPerFrame = 800;
    for (const float speed : {1.0f, 2.0f})
    {
        VideoClipPlayback* playback = Create(10);
        ASSERT_NE(playback, nullptr);
        playback->SetAudioTrack(0, true, speaker->FindComponent<AudioSource>());
        const VideoAudioFeed* stream = playback->GetAudioTrackStream(0);
        ASSERT_NE(stream, nullptr) << "no stream on the offline audio system";
        playback->SetPlaybackSpeed(speed);
        playback->Play();
        // Four frames are decoded and one is presented. The byte count below is that of a single
        // frame, so audio is pushed when a frame is shown and not when it is decoded.
        Decode(4);
        int64_t frame = -1;
        ASSERT_TRUE(playback->PresentLatest(nullptr, frame));
        const uint32_t bytesPerFrame = 2 * sizeof(float);
        // At 8 bytes per stereo sample frame, speed 1 gives 800 * 8 = 6400 bytes and speed 2 gives
        // 400 * 8 = 3200.
        EXPECT_EQ(stream->ring.writePosition.load(), uint32_t(800 / speed) * bytesPerFrame) << speed;
        // Destroyed here and not left to TearDown, because the speaker and the audio manager go at
        // the end of this test's scope.
        Destroy(playback);
    }
}

// Manager scheduling.

TEST_F(VideoPlaybackTest, OnePlaybackLeavesThePickHistoryEmpty)
{
    VideoClipPlayback* playback = Create(10);
    playback->Play();
    EXPECT_EQ(Decode(4), std::vector<VideoClipPlayback*>(4, playback));
    EXPECT_TRUE(VideoPlaybackManager::Get()->GetPickHistory().empty());
}

TEST_F(VideoPlaybackTest, EqualPlaybacksTakeTurnsByRecentPicks)
{
    VideoClipPlayback* a = Create(10);
    VideoClipPlayback* b = Create(10);
    a->Play();
    b->Play();
    VideoPlaybackManager& manager = *VideoPlaybackManager::Get();
    EXPECT_EQ(manager.PickNext(&m_Thread), a); // the first on ties
    // Picking without a decode step leaves the claim in place, so it is cleared by hand. As
    // nothing is decoded, both queues stay equally empty and recent picks alone decide the next
    // turn.
    a->ClaimedBy().store(nullptr);
    EXPECT_EQ(manager.PickNext(&m_Thread), b); // a has the larger share now
    b->ClaimedBy().store(nullptr);
    // The newest pick comes first.
    EXPECT_EQ(manager.GetPickHistory(), (std::vector<VideoClipPlayback*>{b, a}));
    EXPECT_EQ(a->RecentPicks(), 1);
}

TEST_F(VideoPlaybackTest, PausedPlaybacksDecodeAheadOnlyWhenNoPlayingOneNeedsFrames)
{
    VideoClipPlayback* playing = Create(4);
    VideoClipPlayback* paused = Create(4);
    playing->Play();
    // Four picks fill the playing clip's 4-frame queue. Nothing is presented, so it stays full and
    // the paused clip gets the next four.
    EXPECT_EQ(Decode(4), std::vector<VideoClipPlayback*>(4, playing));
    EXPECT_EQ(Decode(4), std::vector<VideoClipPlayback*>(4, paused));
    EXPECT_TRUE(Decode(1).empty()); // every queue full
}

TEST_F(VideoPlaybackTest, ClockAdvancesByRealTimeAndASecondPauseStepsOneFrame)
{
    VideoClipPlayback* playback = Create(60);
    playback->Play();
    playback->SetPlaybackSpeed(2.0f);
    VideoPlaybackManager::ResumeClock();
    s_Now = 10.0;
    // Sets the starting point. The 10 seconds already on the clock are not added, and the next
    // update adds 0.5 real seconds * speed 2 = 1.0.
    VideoPlaybackManager::UpdateClocks(); // takes the first time
    s_Now = 10.5;
    VideoPlaybackManager::UpdateClocks();
    EXPECT_DOUBLE_EQ(playback->GetClock(), 1.0);

    playback->Pause();
    VideoPlaybackManager::PauseClock();
    EXPECT_FALSE(VideoPlaybackManager::Get()->IsStepRequested());
    // The first call pauses the clock. A call while it is already paused asks for a single step.
    VideoPlaybackManager::PauseClock();
    EXPECT_TRUE(VideoPlaybackManager::Get()->IsStepRequested());
    // The 9.5 seconds since the last update are ignored. The step adds one frame's length times
    // the speed, 2 / 30, even though the playback itself is paused, and the update uses up the
    // request.
    s_Now = 20.0;
    VideoPlaybackManager::UpdateClocks();
    EXPECT_DOUBLE_EQ(playback->GetClock(), 1.0 + 2.0 / 30.0);
    EXPECT_FALSE(VideoPlaybackManager::Get()->IsStepRequested());
}
} // namespace
