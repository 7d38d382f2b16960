// A script's streamed clip is read by the kit's stream thread through the
// script callbacks while the main thread destroys it and closes the kit: the
// stream thread must never read a clip that is being freed. (Without the
// scripting runtime the callbacks find no script to call: what they read of
// the clip is what the script's copies are taken from.)
#include "Runtime/Audio/Tests/AudioComponentFixture.h"

namespace
{
class ScriptSoundConcurrencyTest : public AudioComponentTest
{
protected:
    // A clip streamed by script callbacks, played by a source.
    AudioClip* PlayScriptClip(AudioSource*& source)
    {
        AudioClip* clip = Object::Produce<AudioClip>();
        EXPECT_TRUE(clip->InitScriptSound("Generated", 48000 * 60, 2, 48000, true));
        source = MakeSource("Speaker", clip);
        source->Play(0.0);
        return clip;
    }
};

TEST_F(ScriptSoundConcurrencyTest, StreamedClipsDestroyedWhileTheyStream)
{
    DestroyClipsWhileTheyStream(20, 8, [this](AudioSource*& source) { return PlayScriptClip(source); });
}

TEST_F(ScriptSoundConcurrencyTest, StreamedClipsPlayingAtQuit)
{
    CloseKitWhileClipsStream(4, [this](AudioSource*& source) { return PlayScriptClip(source); });
}
} // namespace
