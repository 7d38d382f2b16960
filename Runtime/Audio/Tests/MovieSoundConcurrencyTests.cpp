// A movie clip's sound is read by the kit's stream thread while the main
// thread queues into the clip, destroys it and closes the kit: the stream
// thread must never read a clip (or its queue) that is being freed.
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
    // Each clip goes with its movie still attached, as at quit.
    DestroyClipsWhileTheyStream(kRounds, kClips, [&](AudioSource*& source) { return PlayMovieClip(movie, source); });
    EXPECT_EQ(kRounds * kClips, movie.channelsSet);
}

TEST_F(MovieSoundConcurrencyTest, MovieClipsPlayingAtQuit)
{
    StereoMovie movie;
    CloseKitWhileClipsStream(4, [&](AudioSource*& source) { return PlayMovieClip(movie, source); });
    EXPECT_EQ(4, movie.channelsSet);
}
} // namespace
