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
    StereoMovie movie;
    for (int round = 0; round < 40; ++round)
    {
        AudioSource* source = nullptr;
        AudioClip* clip = PlayMovieClip(movie, source);
        Update();
        Update(); // the stream thread refills the ring the mix drained
        EXPECT_TRUE(source->IsPlaying()) << round;
        // The source keeps its voice: the stream thread still pulls the sound
        // of the clip destroyed here.
        clip->SetMoviePlayback(nullptr);
        DestroyObjectInstance(clip);
        Update();
        Update();
        DestroyObjectHierarchy(*m_Objects.back());
        m_Objects.pop_back();
    }
    EXPECT_EQ(40, movie.channelsSet);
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
