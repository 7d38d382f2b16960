// A movie's sound through its audio clip on the audio manager's offline kit
// output (each kit update mixes one 1024-frame block at 48 kHz, far faster
// than real time): the mix carries the movie's tone, and the movie's clock
// follows the sound that was mixed, not the wall clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Media/Video/MoviePlayback.h"
#include "Runtime/Media/Video/MovieTexture.h"
#include "Runtime/Media/Video/Tests/PartialDownload.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "Tools/Media/OggTheoraTestWriter.h"

namespace
{
constexpr int kBlock = 1024;
constexpr int kRate = 48000;

// The picture a movie draws into.
class Picture final : public MoviePictureTarget
{
public:
    uint8_t* GetPictureImage() override { return pixels.data(); }
    int GetPictureWidth() const override { return 64; }
    int GetPictureHeight() const override { return 48; }
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64 * 48 * 4);
};

class MovieSoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = StartOfflineAudioManager(&m_Previous);
        ASSERT_NE(nullptr, m_Manager);
        OggTheoraTestFile file; // a 440 Hz tone of amplitude 0.5
        file.frameCount = 75;
        file.framesPerSecond = 25;
        file.audioChannels = 2;
        file.audioSampleRate = kRate;
        m_Bytes = WriteOggTheoraTestFile(file);
        m_Clip = Object::Produce<AudioClip>();
        m_Clip->SetName("Movie");
        const char* classes[] = {"Transform", "AudioSource", nullptr};
        m_Object = CreateGameObjectFromList("Speaker", true, 0, classes);
        m_Source = m_Object->FindComponent<AudioSource>();
        m_Source->SetPlayOnAwake(false);
        m_Source->SetSpatialBlend(0.0f);
    }
    void TearDown() override
    {
        m_Playback.SetAudioClip(nullptr);
        if (m_Object != nullptr)
            DestroyObjectHierarchy(*m_Object);
        if (m_Clip != nullptr)
            DestroyObjectInstance(m_Clip);
        if (m_Manager != nullptr)
            StopOfflineAudioManager(m_Manager, m_Previous);
    }

    // One frame: the movie's step, then one mixed block; the block's left channel.
    std::vector<float> Frame()
    {
        if (m_Playback.Update())
            ++m_Pictures;
        m_Manager->Update();
        if (SoundManager* sounds = GetSoundManager())
            sounds->Update();
        std::vector<float> wave(kBlock);
        m_Manager->GetChannelGroup_FMODMaster()->getWaveData(wave.data(), kBlock, 0);
        return wave;
    }

    AudioManager* m_Manager = nullptr;
    Object* m_Previous = nullptr;
    std::vector<uint8_t> m_Bytes;
    AudioClip* m_Clip = nullptr;
    GameObject* m_Object = nullptr;
    AudioSource* m_Source = nullptr;
    Picture m_Picture;
    MoviePlayback m_Playback;
    int m_Pictures = 0;
};

float Peak(const std::vector<float>& wave)
{
    float peak = 0.0f;
    for (float value : wave)
        peak = std::max(peak, std::fabs(value));
    return peak;
}

TEST_F(MovieSoundTest, TheMixCarriesTheMoviesToneOnTheSoundsClock)
{
    m_Playback.SetTexture(&m_Picture);
    m_Playback.SetAudioClip(m_Clip);
    ASSERT_TRUE(m_Playback.LoadMovieData(m_Bytes.data(), m_Bytes.size()));
    // The clip's sound takes the movie's channels and rate.
    EXPECT_EQ(2, m_Clip->m_Channels);
    EXPECT_EQ(kRate, m_Clip->m_Frequency);
    m_Source->SetClip(m_Clip);
    m_Source->Play(0.0);
    m_Playback.Play();

    // The first blocks are silent while the queue fills; then the tone comes.
    std::vector<float> mixed;
    int firstTone = -1;
    for (int block = 0; block < 60; ++block)
    {
        const std::vector<float> wave = Frame();
        if (firstTone < 0 && Peak(wave) > 0.3f)
            firstTone = block;
        if (firstTone >= 0)
            mixed.insert(mixed.end(), wave.begin(), wave.end());
    }
    ASSERT_GE(firstTone, 0) << "the movie's sound never reached the mix";
    EXPECT_LE(firstTone, 8);
    // A 440 Hz tone at 0.5: its peak and its zero crossings over 40 full blocks.
    const std::vector<float> tone(mixed.begin() + kBlock, mixed.begin() + 41 * kBlock);
    EXPECT_NEAR(0.5f, Peak(tone), 0.06f);
    int crossings = 0;
    for (size_t i = 1; i < tone.size(); ++i)
        crossings += (tone[i - 1] < 0.0f) != (tone[i] < 0.0f);
    const double expected = 2.0 * 440.0 * double(tone.size()) / kRate;
    EXPECT_NEAR(expected, double(crossings), 4.0);

    // 60 blocks (1.28 s) were mixed in far less wall time: the movie's clock
    // is the sound's (what was decoded, less what waits to be mixed), and the
    // pictures followed it (one a frame at most, none ahead of it; the sound
    // arrives in 16384-byte steps, so some pictures are late and dropped).
    const double mixedTime = 60.0 * kBlock / kRate;
    const double movieTime = m_Playback.GetMovieTime();
    EXPECT_NEAR(mixedTime, movieTime, 0.35);
    EXPECT_GE(m_Pictures, 10);
    EXPECT_LE(double(m_Pictures), movieTime * 25.0 + 1.0);

    // Paused, the channel is silent; played again the tone goes on.
    m_Playback.Pause();
    Frame();
    EXPECT_EQ(0.0f, Peak(Frame()));
    m_Playback.Play();
    Frame();
    EXPECT_GT(Peak(Frame()), 0.3f);

    // Stopped, the channel is gone and the clip's queue is empty: silence.
    m_Playback.Stop();
    Frame();
    EXPECT_EQ(0.0f, Peak(Frame()));
    EXPECT_FALSE(m_Playback.IsPlaying());
}

TEST_F(MovieSoundTest, WithoutAPlayingSoundTheMovieRunsOnItsClockAndQueuesNothing)
{
    m_Playback.SetTexture(&m_Picture);
    m_Playback.SetAudioClip(m_Clip);
    ASSERT_TRUE(m_Playback.LoadMovieData(m_Bytes.data(), m_Bytes.size()));
    m_Playback.Play();
    for (int block = 0; block < 20; ++block)
        EXPECT_EQ(0.0f, Peak(Frame())) << block;
    // The wall clock: only the first picture (the frames ran far faster than 25 a second).
    EXPECT_LE(m_Pictures, 2);
    EXPECT_LT(m_Playback.GetMovieTime(), 0.2);
    std::vector<uint8_t> queued(16);
    EXPECT_FALSE(m_Clip->GetQueuedAudioData(queued.data(), unsigned(queued.size())));
}
TEST_F(MovieSoundTest, TheClipAnswersForItsMovie)
{
    // Attached before the movie loads: no channels yet, so no sound and not
    // ready; the length is not known.
    m_Playback.SetAudioClip(m_Clip);
    EXPECT_EQ(m_Clip->GetMoviePlayback(), &m_Playback);
    EXPECT_FALSE(m_Clip->IsReadyToPlay());
    EXPECT_FLOAT_EQ(-1.0f, m_Clip->GetLength());
    EXPECT_EQ(0, m_Clip->GetSampleCount());

    // A movie without a length comment: ready, and still of unknown length.
    ASSERT_TRUE(m_Playback.LoadMovieData(m_Bytes.data(), m_Bytes.size()));
    EXPECT_TRUE(m_Clip->IsReadyToPlay());
    EXPECT_FLOAT_EQ(-1.0f, m_Clip->GetLength());
    EXPECT_EQ(0, m_Clip->GetSampleCount());

    // One that gives its length: every sample of both channels.
    OggTheoraTestFile file;
    file.frameCount = 10;
    file.audioChannels = 2;
    file.audioSampleRate = kRate;
    file.durationComment = "2.5";
    const std::vector<uint8_t> bytes = WriteOggTheoraTestFile(file);
    MoviePlayback timed;
    timed.SetAudioClip(m_Clip);
    ASSERT_TRUE(timed.LoadMovieData(bytes.data(), bytes.size()));
    EXPECT_EQ(m_Clip->GetMoviePlayback(), &timed);
    EXPECT_TRUE(m_Clip->IsReadyToPlay());
    EXPECT_FLOAT_EQ(2.5f, m_Clip->GetLength());
    EXPECT_EQ(kRate * 5, m_Clip->GetSampleCount());
    timed.SetAudioClip(nullptr);
    EXPECT_EQ(m_Clip->GetMoviePlayback(), nullptr);
}

TEST_F(MovieSoundTest, ADownloadedMoviePlaysItsSoundThroughAClipOfItsOwn)
{
    WWW* download = NewRefCounted<PartialDownload>(kMemVideo, m_Bytes);
    MovieTexture* movie = Object::Produce<MovieTexture>();
    movie->SetStreamingSource(download);
    download->Release();
    movie->OnCreatedOrLoaded(kAwakeModeDefault);
    AudioClip* clip = movie->GetAudioClip();
    ASSERT_NE(nullptr, clip);
    EXPECT_EQ(clip->GetMoviePlayback(), &movie->GetPlayback());
    EXPECT_TRUE(clip->IsReadyToPlay());
    EXPECT_EQ(2, clip->m_Channels);
    EXPECT_EQ(kRate, clip->m_Frequency);

    // Played through a source, the mix carries the movie's tone.
    m_Source->SetClip(clip);
    m_Source->Play(0.0);
    movie->Play();
    float peak = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        movie->Update();
        m_Manager->Update();
        if (SoundManager* sounds = GetSoundManager())
            sounds->Update();
        std::vector<float> wave(kBlock);
        m_Manager->GetChannelGroup_FMODMaster()->getWaveData(wave.data(), kBlock, 0);
        peak = std::max(peak, Peak(wave));
    }
    EXPECT_GT(peak, 0.3f);

    // The clip goes with the texture.
    m_Source->SetClip(nullptr);
    const PPtr<AudioClip> made(clip);
    DestroyObjectInstance(movie);
    EXPECT_EQ(nullptr, made.Resolve());
}
} // namespace
