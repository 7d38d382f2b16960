// A movie clip's sound is read by the kit's stream thread while the main
// thread queues into the clip, destroys it and closes the kit: the stream
// thread must never read a clip (or its queue) that is being freed.
#include <chrono>
#include <thread>

#include "Runtime/Audio/MovieSound.h"
#include "Runtime/Audio/Tests/AudioComponentFixture.h"

namespace
{
class StereoMovie : public MovieSoundFeed
{
public:
    int GetMovieAudioChannels() const override { return 2; }
    int GetMovieAudioFrequency() const override { return 48000; }
    float GetMovieLength() const override { return -1.0f; }
    void SetAudioChannel(const SoundChannel&) override { ++channelsSet; }
    int channelsSet = 0;
};

class MovieSoundConcurrencyTest : public AudioComponentTest
{
protected:
    // A movie clip played by a source, with a block of sound queued.
    AudioClip* PlayMovieClip(StereoMovie& movie, AudioSource*& source)
    {
        AudioClip* clip = Object::Produce<AudioClip>();
        clip->SetName("Movie");
        clip->SetMoviePlayback(&movie);
        EXPECT_TRUE(clip->CreateMovieSound());
        const std::vector<int16_t> samples(2048, 1000);
        EXPECT_TRUE(clip->QueueAudioData(samples.data(), unsigned(samples.size() * sizeof(int16_t))));
        source = MakeSource("Screen", clip);
        source->Play(0.0);
        return clip;
    }
};

TEST_F(MovieSoundConcurrencyTest, MovieClipsDestroyedWhileTheirSoundStreams)
{
    constexpr int kRounds = 20, kClips = 8;
    StereoMovie movie;
    for (int round = 0; round < kRounds; ++round)
    {
        std::vector<AudioClip*> clips;
        std::vector<AudioSource*> sources;
        for (int i = 0; i < kClips; ++i)
        {
            sources.push_back(nullptr);
            clips.push_back(PlayMovieClip(movie, sources.back()));
        }
        Update();
        Update();
        for (AudioSource* source : sources)
            EXPECT_TRUE(source->IsPlaying()) << round;
        // The mix just drained every ring: the stream thread refills them
        // while the clips go. The sources keep their voices, so it goes on
        // pulling the sounds of the destroyed clips.
        Update();
        for (AudioClip* clip : clips)
            DestroyObjectInstance(clip); // its movie still attached, as at quit
        // Room for the stream thread to pull before the next mix.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Update();
        Update();
        for (int i = 0; i < kClips; ++i)
        {
            DestroyObjectHierarchy(*m_Objects.back());
            m_Objects.pop_back();
        }
    }
    EXPECT_EQ(kRounds * kClips, movie.channelsSet);
}

TEST_F(MovieSoundConcurrencyTest, MovieClipsPlayingAtQuit)
{
    StereoMovie movie;
    std::vector<AudioClip*> clips;
    for (int i = 0; i < 4; ++i)
    {
        AudioSource* source = nullptr;
        clips.push_back(PlayMovieClip(movie, source));
    }
    Update();
    Update();
    // The kit closes while every movie sound streams; the clips go after it.
    StopOfflineAudioManager(m_Manager, m_Previous);
    m_Manager = nullptr;
    for (AudioClip* clip : clips)
        DestroyObjectInstance(clip);
    EXPECT_EQ(4, movie.channelsSet);
}
} // namespace
