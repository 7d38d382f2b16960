// Clips, sources, filters and the sound layer under them, on the audio
// manager's offline kit output (each kit update mixes one 1024-frame block
// at 48 kHz) with a data folder holding a resource file of WAV data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Tools/Testing/IdlePhysicsInterface.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Kit/Tests/KitTestSupport.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/Tests/AudioComponentFixture.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"

// Exercises the audio components end to end and compares results with numbers that can be worked
// out by hand. Most tests use the AudioComponentTest fixture: they build clips and sources through
// its helpers, call Update to run the start pass and mix a block, then read back voice state,
// mixed samples or kit settings. Background opens, the start of played voices and the disposal of
// dropped sounds are settled in that Update, so what is checked before it and after it differs.
// Objects pushed into m_Objects or m_Clips are left to the fixture to destroy. LogCapture counts
// messages by their text, so a changed wording fails a test.
TEST(AudioClipModeTest, ModesFollowTheLoadTypeChannelsAndLength)
{
    struct Case
    {
        int loadType, channels, compression;
        float length;
        bool background;
        unsigned mode;
    };
    // The rows can be read against each other. All carry the bits 0x12; on top come 0x200 for a
    // compressed sample, 0x80 for a stream, 0x100 for decompress on load and 0x10000 when the clip
    // loads in the background. The last row, with compression 4, has 0x20 where the others have
    // 0x40. The fourth row is the six-channel row's 0xD2 plus 0x10000, giving 0x100D2.
    const Case cases[] = {
        // A short stream loads as a compressed sample; many channels stream.
        {SampleClip::kStreaming, 2, 0, 0.4f, false, 0x252},
        {SampleClip::kCompressedInMemory, 6, 1, 3.0f, false, 0xD2},
        {SampleClip::kDecompressOnLoad, 2, 0, 1.0f, false, 0x152},
        {SampleClip::kStreaming, 2, 1, 3.0f, true, 0x100D2},
        {SampleClip::kCompressedInMemory, 2, 4, 3.0f, false, 0x232},
    };
    for (const Case& c : cases)
    {
        // The fields are written directly and nothing is loaded, so the mode is worked out from
        // these five values alone and no manager or resource is needed.
        AudioClip* clip = Object::Produce<AudioClip>();
        clip->m_LoadType = c.loadType;
        clip->m_Channels = c.channels;
        clip->m_CompressionFormat = c.compression;
        clip->m_Length = c.length;
        clip->m_LoadInBackground = c.background;
        EXPECT_EQ(c.mode, clip->CalculateFMODMode()) << c.loadType << " " << c.channels;
        DestroyObjectInstance(clip);
    }
}

TEST(AudioSourceMathTest, RolloffReverbSendAndDoppler)
{
    GameObject* gameObject = CreateGameObjectFromList(
        "Rolloff", true, 0, std::vector<const char*>{"Transform", "AudioSource", nullptr}.data());
    AudioSource* source = gameObject->FindComponent<AudioSource>();
    source->SetMinDistance(1.0f);
    source->SetRolloffMode(AudioSource::kRolloffLogarithmic);
    // Logarithmic gain is MinDistance divided by distance, held at 1 inside the minimum: 1 / 2 =
    // 0.5 and 1 / 10 = 0.1, while 0.5 would give 2 and stays at 1.
    for (auto [distance, gain] : {std::pair{0.5f, 1.0f}, {2.0f, 0.5f}, {10.0f, 0.1f}})
        EXPECT_FLOAT_EQ(gain, source->CalculateRolloff(distance)) << distance;
    source->SetRolloffMode(AudioSource::kRolloffLinear);
    // Minimum and maximum are now both 1, so the linear falloff has no span to divide by. A
    // distance short of the minimum must still give full gain.
    source->SetMaxDistance(1.0f);
    EXPECT_FLOAT_EQ(1.0f, source->CalculateRolloff(0.7f));
    DestroyObjectHierarchy(*gameObject);

    // Up to 1 the mix becomes hundredths of a decibel: 2000 * log10(0.5) is about -602, and a mix
    // of 0 is pinned to -10000 since its logarithm has no value. Above 1 the room climbs steeply,
    // 0.05 over giving 500, and stops at 1000, so 1.2 gives no more than 1.1 would.
    for (auto [mix, room] : {std::pair{1.05f, 500}, {0.5f, -602}, {0.0f, -10000}, {1.2f, 1000}})
        EXPECT_EQ(room, ReverbRoomFromMix(mix)) << mix;

    // Moving away from a still listener at a tenth of the speed of sound.
    EXPECT_FLOAT_EQ(0.9f,
                    ComputeDopplerPitch(Vector3f(10, 0, 0), Vector3f(34, 0, 0), Vector3f(), Vector3f(), 1.0f, 1.0f));
    // The same motion with the fifth argument at 0 leaves the pitch alone. That argument scales
    // the shift: at 1 the pitch falls by 34 / 340 = 0.1, at 0 by nothing.
    EXPECT_FLOAT_EQ(1.0f,
                    ComputeDopplerPitch(Vector3f(10, 0, 0), Vector3f(34, 0, 0), Vector3f(), Vector3f(), 0.0f, 1.0f));
}

TEST_F(AudioComponentTest, RolloffScaleStretchesTheDistancePastTheMinimum)
{
    AudioSource* source = MakeSource("Scaled", nullptr);
    m_Manager->SetRolloffScale(2.0f);
    source->SetMinDistance(1.0f);
    // Only the part past the minimum is stretched: 1 / (1 + 2 * (2 - 1)) = 1/3. Scaling the whole
    // distance would give 1/4 instead. No rolloff mode is set here, so the result also rests on
    // the helper's source being logarithmic.
    EXPECT_FLOAT_EQ(1.0f / 3.0f, source->CalculateRolloff(2.0f));
}

TEST_F(AudioComponentTest, PlayStartsPausedAndTheStartPassSchedulesIt)
{
    AudioClip* clip = MakeClip();
    AudioSource* source = MakeSource("Player", clip);
    // The time is in seconds. 50 / 48000 is frame 50 of the clip, inside its 100 frames, and it is
    // set before there is any voice to carry it.
    source->SetTime(50.0 / 48000.0);
    LogCapture log;
    // The delay counts samples at 44100 Hz whatever the output rate, so 44100 means one second and
    // turns into 48000 ticks of the 48 kHz output clock.
    source->PlayDelayedSamples(44100);
    EXPECT_EQ(1u, log.Count("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed "
                            "instead!"));
    ASSERT_TRUE(source->GetMainChannel().IsValid());
    EXPECT_TRUE(source->IsPlaying());
    SoundChannelInstance* voice = source->GetMainChannel().GetInstance();
    ASSERT_NE(nullptr, voice->GetFMODChannel());
    // Play already binds a kit channel but holds it paused. The start pass in Update sets the
    // delay first and unpauses afterwards, so the voice cannot sound before its start time.
    EXPECT_TRUE(voice->m_Paused);
    // The clock has to be read before Update, because Update mixes a block and moves it on by
    // 1024. The start pass schedules from the value seen here.
    const uint64_t clock = m_Manager->GetDSPClock();
    Update();
    unsigned hi = 0, lo = 0;
    voice->getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    // The kit hands the 64-bit clock out as two 32-bit halves. The cast comes before the shift,
    // since shifting a 32-bit value by 32 is undefined.
    EXPECT_EQ(clock + 48000, uint64_t(hi) << 32 | lo);
    EXPECT_FALSE(voice->m_Paused);
    // SetTime before Play starts there.
    unsigned position = 0;
    // The voice is unpaused but its start lies 48000 ticks ahead and just one 1024-frame block was
    // mixed, so the position has not moved from where SetTime put it.
    voice->GetPositionPCM(&position);
    EXPECT_EQ(50u, position);
    source->Stop(true);
    EXPECT_FALSE(source->GetMainChannel().IsValid());
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioComponentTest, APlayedClipIsMixedAtTheSourceVolume)
{
    AudioClip* clip = MakeClip();
    AudioSource* source = MakeSource("Mixer", clip);
    // A blend of 0 takes distance and direction out of the level, leaving volume and pan as the
    // factors to account for below.
    source->SetSpatialBlend(0.0f);
    source->SetVolume(0.5f);
    source->Play(0.0);
    Update(); // the start pass unpauses the voice; this block has it
    std::vector<float> wave(1024);
    m_Manager->GetChannelGroup_FMODMaster()->getWaveData(wave.data(), 1024, 0);
    // The clip is a ramp whose frame i holds i * 100. It is scaled by the volume 0.5 and by
    // 0.7071, the share one output side gets of a centred mono voice. Frame 99 thus comes to 9900
    // / 32768 * 0.5 * 0.7071, about 0.107.
    for (int i = 0; i < 100; ++i)
        ASSERT_NEAR(float(i * 100) / 32768.0f * 0.5f * 0.70710678f, wave[size_t(i)], 1e-4f) << i;
    // The clip is 100 frames long, so frame 200 of the same block lies past its end and must be
    // exact silence, not a repeat or left-over data.
    EXPECT_EQ(0.0f, wave[200]);
    // The voice ran out inside the previous block. After one more update the source must have let
    // go of it without any call to Stop.
    Update();
    EXPECT_FALSE(source->GetMainChannel().IsValid()) << "the voice ended";
}

TEST_F(AudioComponentTest, NegativePitchNeedsDecompressedData)
{
    AudioClip* compressed = MakeClip(SampleClip::kCompressedInMemory);
    // The format is changed along with the load type, since whether the samples are available
    // uncompressed depends on both the load type and the stored format.
    compressed->m_CompressionFormat = 1;
    AudioSource* source = MakeSource("Pitch", compressed);
    LogCapture log;
    // A refused value leaves the pitch as it was, here 1, rather than being clamped to 0 or made
    // positive.
    source->SetPitch(-1.0f);
    EXPECT_EQ(1.0f, source->GetPitch());
    EXPECT_EQ(1u, log.Count("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only "
                            "supported for AudioClips which are stored in an uncompressed format or will be "
                            "decompressed at load time."));
    // NaN has a message of its own. Comparisons with NaN are false, so a test for a negative value
    // alone would let it through.
    source->SetPitch(std::nanf(""));
    EXPECT_EQ(1u, log.Count("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"));
    // The rule follows the clip assigned at the time of the call: with an uncompressed clip in
    // place the same -1 is accepted.
    source->SetClip(MakeClip());
    source->SetPitch(-1.0f);
    EXPECT_EQ(-1.0f, source->GetPitch());
}

TEST_F(AudioComponentTest, SettingsClampAndCurvesNormalise)
{
    AudioSource* source = MakeSource("Settings", nullptr);
    // The minimum is set first because the maximum is clamped against it: 5 is raised to 10.
    // CheckConsistency then goes further and moves the maximum strictly past the minimum, so the
    // two are equal only until it runs.
    source->SetMinDistance(10.0f);
    source->SetMaxDistance(5.0f);
    EXPECT_EQ(10.0f, source->GetMaxDistance());
    source->CheckConsistency();
    EXPECT_GT(source->GetMaxDistance(), 10.0f);
    AnimationCurve curve;
    // The second key sits at time 50. Storing the curve rescales its times to the range 0 to 1, so
    // that key comes back at time 1.
    const AnimationCurve::KeyframeType keys[2] = {{0.0f, 1.0f}, {50.0f, 0.0f}};
    curve.AssignKeys(keys, keys + 2);
    source->SetCustomCurve(AudioSource::kCurveRolloff, curve);
    EXPECT_EQ(1.0f, source->GetCustomCurve(AudioSource::kCurveRolloff).GetKey(1).time);
    source->SetSpread(720.0f);
    EXPECT_EQ(360.0f, source->GetSpread());
    // The mix is capped at 1.1, which is the value where the room computed from it reaches its
    // ceiling of 1000.
    source->SetReverbZoneMix(2.0f);
    EXPECT_FLOAT_EQ(1.1f, source->GetReverbZoneMix());
}

TEST_F(AudioComponentTest, BuiltInFiltersSendTheirParameters)
{
    const char* classes[] = {"Transform", "AudioEchoFilter", "AudioLowPassFilter", "AudioReverbFilter", nullptr};
    GameObject* gameObject = CreateGameObjectFromList("Filters", true, 0, classes);
    m_Objects.push_back(gameObject);
    float value = 0.0f;

    AudioEchoFilter* echo = gameObject->FindComponent<AudioEchoFilter>();
    // Writing the field skips any setter, so the two calls after it do the work: CheckConsistency
    // raises 3 to the minimum of 10, and Update sends the result to the DSP. In the other order
    // the DSP would be sent the unchecked 3.
    echo->m_Delay = 3;
    echo->CheckConsistency();
    echo->Update();
    ASSERT_NE(nullptr, echo->GetDSP());
    echo->GetDSP()->getParameter(0, &value);
    EXPECT_EQ(10.0f, value);

    AudioLowPassFilter* lowPass = gameObject->FindComponent<AudioLowPassFilter>();
    lowPass->SetCutoffFrequency(5000.0f);
    // The cutoff is kept as a curve value, normalised between 10 and 22000: (5000 - 10) / (22000 -
    // 10) = 0.22692. The getter undoes this, so setter and getter have to use the same two limits.
    EXPECT_NEAR(0.22692f, lowPass->lowpassLevelCustomCurve.GetKey(0).value, 1e-5f);
    EXPECT_FLOAT_EQ(5000.0f, lowPass->GetCutoffFrequency());

    AudioReverbFilter* reverb = gameObject->FindComponent<AudioReverbFilter>();
    // The dry level is not part of a preset. It is given a value of its own here to show that
    // choosing a preset sends the preset's room, -1000, and leaves -300 in place.
    reverb->m_DryLevel = -300.0f;
    reverb->SetReverbPreset(1);
    ASSERT_NE(nullptr, reverb->GetDSP());
    reverb->GetDSP()->getParameter(1, &value);
    EXPECT_EQ(-1000.0f, value);
    reverb->GetDSP()->getParameter(0, &value);
    EXPECT_EQ(-300.0f, value);
    // With the user preset the component's own fields are what is sent. The room is then written
    // straight to its field, so it reaches the DSP only through the Update that follows.
    reverb->SetReverbPreset(AudioReverbFilter::kUserPreset);
    reverb->m_Room = -42.0f;
    reverb->Update();
    reverb->GetDSP()->getParameter(1, &value);
    EXPECT_EQ(-42.0f, value);
    // Every preset hands on the twelve fields; OFF's room is silent.
    EXPECT_EQ(-10000, GetReverbPreset(0).Room);
    // Zero is what a missing table entry would hold, so a positive decay time at each index shows
    // that the table is filled up to the count.
    for (int i = 0; i < kReverbPresetCount; ++i)
        EXPECT_GT(GetReverbPreset(i).DecayTime, 0.0f) << i;
}

TEST_F(AudioComponentTest, HandlesShareOnlySharedSounds)
{
    AudioClip* clip = MakeClip();
    SoundManager* sounds = GetSoundManager();
    ASSERT_NE(nullptr, sounds);
    const unsigned mode = clip->CalculateFMODMode();
    // Without the shared flag two requests for the same resource and mode get separate sounds.
    // With it, the second request below finds the first one's sound.
    SoundHandle a = sounds->GetHandle(clip->m_Resource, 0, mode, 0, clip);
    SoundHandle b = sounds->GetHandle(clip->m_Resource, 0, mode, 0, clip);
    EXPECT_NE(a.GetInstance(), b.GetInstance());
    SoundHandle c = sounds->GetHandle(clip->m_Resource, 0, mode, kSoundShared, clip);
    SoundHandle d = sounds->GetHandle(clip->m_Resource, 0, mode, kSoundShared, clip);
    EXPECT_EQ(c.GetInstance(), d.GetInstance());
    EXPECT_EQ(100u, a->GetLengthPCM());
    // A dropped loaded sound lives until the next update.
    const int disposedBefore = sounds->GetDisposedCount();
    // The handle is released by hand so that the disposal can be counted before the other handles
    // go out of scope. The count is taken relative to the value before, as earlier work may have
    // left sounds waiting.
    a.Release();
    EXPECT_EQ(disposedBefore + 1, sounds->GetDisposedCount());
    sounds->Update();
    EXPECT_EQ(0, sounds->GetDisposedCount());
}

TEST_F(AudioComponentTest, SampleDataSaturatesWrapsAndRefusesStreams)
{
    AudioClip* clip = MakeClip();
    ASSERT_TRUE(clip->LoadAudioData());
    const float written[3] = {0.5f, -1.0f, 1.0f};
    ASSERT_TRUE(clip->SetData(written, 3, 0));
    float read[3] = {};
    ASSERT_TRUE(clip->GetData(read, 3, 0));
    // Samples are stored as 16 bits. 0.5 and -1 are exact, 16384 and -32768, but 1 would need
    // 32768 and is held at 32767, which reads back slightly below 1.
    EXPECT_EQ(0.5f, read[0]);
    EXPECT_EQ(-1.0f, read[1]);
    EXPECT_EQ(32767.0f / 32768.0f, read[2]);

    // 10 frames at 95 of 100: 5 at the end, 5 at the start.
    std::vector<float> ten(10);
    // Multiples of 1/64 are whole numbers in 16 bits (1/64 is 512), so the values come back
    // unchanged and the vectors can be compared for equality.
    for (int i = 0; i < 10; ++i)
        ten[size_t(i)] = float(i + 1) / 64.0f;
    ASSERT_TRUE(clip->SetData(ten.data(), 10, 95));
    std::vector<float> back(10);
    ASSERT_TRUE(clip->GetData(back.data(), 10, 95));
    EXPECT_EQ(ten, back);
    ASSERT_TRUE(clip->GetData(read, 1, 0));
    // Frames 95 to 99 took the values 1/64 to 5/64, so the sixth value landed on frame 0. Reading
    // with the same offset wraps the same way and would hide a mistake made by both calls; this
    // read at 0 does not.
    EXPECT_EQ(6.0f / 64.0f, read[0]);

    LogCapture log;
    std::vector<float> long110(110, 0.25f);
    // Too much data is not a failure. The call still returns true, writes what fits and reports
    // the 110 - 100 = 10 samples it left out.
    EXPECT_TRUE(clip->SetData(long110.data(), 110, 0));
    EXPECT_EQ(1u, log.Count("Data too long to fit the audioclip: Blip. 10 sample(s) discarded"));

    AudioClip* stream = MakeClip(SampleClip::kStreaming);
    // The length must be set before the load, because the mode is computed from it when the sound
    // is opened.
    stream->m_Length = 3.0f; // long enough to stay a stream
    ASSERT_TRUE(stream->LoadAudioData());
    EXPECT_FALSE(stream->SetData(written, 1, 0));
    EXPECT_EQ(1u, log.Count("Cannot set data on streamed samples. If the AudioClip was created via AudioClip.Create "
                            "and no PCM read callback was provided, the 'stream' argument must be false. For a "
                            "disk-based AudioClip changing the load type to DecompressOnLoad on the AudioClip will "
                            "allow modification of the data."));
}

// Voices asked for while the sound opens start once it is loaded, unless
// they were stopped first; when every one was, the sound goes at once.
TEST_F(AudioComponentTest, WaitingVoicesStartUnlessStoppedFirst)
{
    struct Case
    {
        bool stopFirst, stopSecond;
    };
    for (const Case& c : {Case{true, true}, Case{true, false}})
    {
        AudioClip* clip = MakeClip();
        // The flag has to be set before LoadAudioData. It makes the open return while the sound is
        // still loading, which is the only time a voice can be left waiting.
        clip->m_LoadInBackground = true;
        clip->LoadAudioData();
        // The raw pointer is kept just to compare identities after the update; it does not keep
        // the sound alive.
        SoundHandle::Instance* sound = clip->m_Sound.GetInstance();
        ASSERT_NE(nullptr, sound);
        ASSERT_EQ(SoundHandleShared::kLoadingBase, sound->m_LoadState);
        SoundChannel first = clip->m_Sound.CreateChannel(false);
        SoundChannel second = clip->m_Sound.CreateChannel(true);
        ASSERT_TRUE(first.IsValid() && second.IsValid());
        // Stopping a waiting voice marks it and does not delete it. Its handle stays valid until
        // Update has dealt with the sound.
        if (c.stopFirst)
            first->Stop();
        if (c.stopSecond)
            second->Stop();
        EXPECT_TRUE(first.IsValid()) << "kept until its sound goes";
        Update();
        // With both voices stopped nobody wants the sound any more, so the update that finishes
        // the load also drops it, and the clip's handle empties with it.
        if (c.stopSecond)
        {
            EXPECT_FALSE(first.IsValid());
            EXPECT_FALSE(second.IsValid());
            EXPECT_FALSE(clip->m_Sound.IsValid()) << "disposed at once";
            continue;
        }
        ASSERT_TRUE(second.IsValid());
        ASSERT_NE(nullptr, second->GetFMODChannel());
        // The second voice was created paused. The flag starts out false so that the check proves
        // the kit really reported true.
        bool paused = false;
        second->GetFMODChannel()->getPaused(&paused);
        EXPECT_TRUE(paused) << "started as asked: paused";
        EXPECT_FALSE(second->IsWaiting());
        EXPECT_EQ(nullptr, first->GetFMODChannel()) << "the stopped voice never starts";
        // One voice that is still wanted is enough to keep the sound the clip opened; it is not
        // swapped for a new one.
        EXPECT_EQ(sound, clip->m_Sound.GetInstance());
        second->Stop();
    }
}

// When a streamed clip's voice ends the clip lets go of its stream, which
// goes at the next update; the next play opens a new one.
TEST_F(AudioComponentTest, AnEndedStreamVoiceReleasesTheStream)
{
    AudioClip* stream = MakeClip(SampleClip::kStreaming);
    stream->m_Length = 3.0f; // stays a stream
    stream->LoadAudioData();
    // This address is compared with the next stream's further down. The ended stream is only
    // queued for disposal by then, not yet freed, so the new one cannot happen to reuse its
    // address.
    SoundHandle::Instance* first = stream->m_Sound.GetInstance();
    ASSERT_NE(nullptr, first);
    SoundChannel voice = stream->CreateChannel(false);
    ASSERT_TRUE(voice.IsValid());
    voice->Stop(); // the kit reports the end from inside stop
    EXPECT_FALSE(voice.IsValid());
    EXPECT_FALSE(stream->m_Sound.IsValid());
    EXPECT_EQ(1, GetSoundManager()->GetDisposedCount());
    SoundChannel again = stream->CreateChannel(true);
    ASSERT_TRUE(again.IsValid());
    EXPECT_NE(first, stream->m_Sound.GetInstance());
    Update();
    EXPECT_EQ(0, GetSoundManager()->GetDisposedCount());
    again->Stop();
}

// With every voice taken a play says so and leaves no voice object behind.
TEST_F(AudioComponentTest, APlayWithoutAFreeVoiceWarnsAndKeepsNothing)
{
    // The count takes effect when the manager reloads. The clip is therefore made after the
    // reload, so that its sound belongs to the sound manager then in place.
    m_Manager->SetVirtualVoiceCount(1);
    m_Manager->AwakeFromLoad(); // reloads with one voice
    ASSERT_NE(nullptr, GetSoundManager());
    AudioClip* clip = MakeClip();
    ASSERT_TRUE(clip->LoadAudioData());
    SoundChannel first = clip->CreateChannel(true);
    ASSERT_TRUE(first.IsValid());
    // Counted while the first voice holds the single slot. The failed request must bring the
    // number back to this value, which shows that the voice object it made was removed again.
    const int voices = GetSoundManager()->GetAllChannels().Count();
    LogCapture log;
    SoundChannel second = clip->m_Sound.CreateChannel(true);
    EXPECT_FALSE(second.IsValid());
    EXPECT_EQ(1u, log.Count("Ran out of virtual channels. Sound will not be played."));
    EXPECT_EQ(voices, GetSoundManager()->GetAllChannels().Count());
    first->Stop();
}

// At the end of play mode a clip that scripts wrote into without preloading
// it gives up its sounds, so its next load reads the resource again.
TEST_F(AudioComponentTest, EndingPlayModeRestoresWrittenClips)
{
    AudioClip* clip = MakeClip();
    // Clips that preload are outside this rule, so the flag is cleared before the clip is loaded
    // and written to.
    clip->m_PreloadAudioData = false;
    ASSERT_TRUE(clip->LoadAudioData());
    const float loud = 0.5f;
    // Frame 1 is overwritten because its original value is known and not zero: the ramp holds 100
    // there. Reading 100 / 32768 at the end therefore proves the resource was read again, as the
    // written 0.5 or an empty buffer would differ.
    ASSERT_TRUE(clip->SetData(&loud, 1, 1));
    GetGlobalCallbacks().exitPlayMode.Invoke();
    EXPECT_FALSE(clip->m_Sound.IsValid());
    ASSERT_TRUE(clip->LoadAudioData());
    float read[2] = {};
    ASSERT_TRUE(clip->GetData(read, 2, 0));
    EXPECT_EQ(100.0f / 32768.0f, read[1]);
}

// Every operation of the sound layer says when it is called off the main
// thread, naming itself.
TEST_F(AudioComponentTest, SoundLayerOperationsNameThemselvesOffTheMainThread)
{
    // A voice over an empty handle is enough here. The calls are checked for their warnings, not
    // for any sound they make.
    SoundChannel channel = SoundChannel::Create(SoundHandle(), true);
    SoundChannelInstance* voice = channel.GetInstance();
    ASSERT_NE(nullptr, voice);
    SoundManager* sounds = GetSoundManager();
    LogCapture log;
    // The thread is joined before the log is read, so all of its messages are in. The captured
    // objects outlive it for the same reason.
    std::thread(
        [&]
        {
            SoundHandle empty;
            empty.CreateChannel(false);
            voice->setMute(true);
            voice->set3DMinMaxDistance(1.0f, 2.0f);
            unsigned hi = 0, lo = 0;
            voice->getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &hi, &lo);
            voice->UpdateVolume();
            sounds->UpdateChannels();
        })
        .join();
    // The texts are matched whole, calling convention and parameter types included, so changing
    // the signature text of one of these operations means changing it here too.
    const char* const signatures[] = {
        "class SoundChannel __thiscall SoundHandle::CreateChannel(bool)",
        "FMOD_RESULT __stdcall SoundChannelInstance::setMute(bool)",
        "FMOD_RESULT __stdcall SoundChannelInstance::set3DMinMaxDistance(float,float)",
        "FMOD_RESULT __stdcall SoundChannelInstance::getDelay(FMOD_DELAYTYPE,unsigned int *,unsigned int *)",
        "void __thiscall SoundChannelInstance::UpdateVolume(void)",
        "void __thiscall SoundManager::UpdateChannels(void)",
    };
    // Exactly one message each is expected. It follows that an operation which uses another one
    // inside, such as the manager's pass over its voices, must not make the inner one warn a
    // second time.
    for (const char* signature : signatures)
        EXPECT_EQ(1u, log.Count(std::string("Function ") + signature + " may only be called from main thread!"))
            << signature;
    DeleteLabelled(voice, kMemAudio);
}

// Floats into each PCM format and back: scaled, truncated toward zero and
// saturated (full scale stores the largest value, not a wrapped one).
TEST(SampleConversionTest, FloatsSaturateIntoEveryFormatAndReadBack)
{
    struct Case
    {
        int format;
        float value;
        int64_t stored;
        float readBack;
    };
    // Integer formats multiply by 128, 32768 or 8388608. For 8 bits -0.999 gives -127.872, which
    // is stored as -127; rounding down would give -128. -2 is held at the lowest value, NaN
    // becomes 0, and the float format keeps 1.5 unclipped, its stored column being unused.
    const Case cases[] = {
        {FMOD::SOUND_FORMAT_PCM8, 0.5f, 64, 0.5f},
        {FMOD::SOUND_FORMAT_PCM8, 1.0f, 127, 127.0f / 128.0f},
        {FMOD::SOUND_FORMAT_PCM8, -1.0f, -128, -1.0f},
        {FMOD::SOUND_FORMAT_PCM8, -0.999f, -127, -127.0f / 128.0f},
        {FMOD::SOUND_FORMAT_PCM16, 1.0f, 32767, 32767.0f / 32768.0f},
        {FMOD::SOUND_FORMAT_PCM16, -2.0f, -32768, -1.0f},
        {FMOD::SOUND_FORMAT_PCM16, std::nanf(""), 0, 0.0f},
        {FMOD::SOUND_FORMAT_PCM24, 0.5f, 4194304, 0.5f},
        {FMOD::SOUND_FORMAT_PCM24, 1.0f, 8388607, 8388607.0f / 8388608.0f},
        {FMOD::SOUND_FORMAT_PCM24, -1.0f, -8388608, -1.0f},
        {FMOD::SOUND_FORMAT_PCMFLOAT, 1.5f, 0, 1.5f},
    };
    for (const Case& c : cases)
    {
        const unsigned size = FMOD::BytesPerValue(c.format);
        uint8_t bytes[4] = {};
        ConvertFromFloat(c.format, &c.value, &c.value + 1, bytes);
        if (c.format != FMOD::SOUND_FORMAT_PCMFLOAT)
        {
            int64_t stored = 0;
            // The value is put together from its bytes, lowest first, so the byte order in memory
            // is checked as well as the amount. This also covers 24 bits, for which there is no
            // built-in type.
            for (unsigned i = 0; i < size; ++i)
                stored |= int64_t(bytes[i]) << (8 * i);
            // When the top bit is set the unsigned pattern stands for a negative number. For 8
            // bits -127 is stored as 129, bit 7 is set, and 129 - 256 = -127.
            if ((stored >> (8 * size - 1)) & 1)
                stored -= int64_t(1) << (8 * size);
            EXPECT_EQ(c.stored, stored) << c.format << " " << c.value;
        }
        float back = -7.0f;
        ConvertToFloat(c.format, bytes, bytes + size, &back);
        EXPECT_EQ(c.readBack, back) << c.format << " " << c.value;
    }
    LogCapture log;
    // -7 lies outside the normal sample range, so finding it afterwards shows that an unsupported
    // format writes nothing to the output, not even silence.
    float untouched = -7.0f;
    const uint8_t raw[4] = {1, 2, 3, 4};
    ConvertToFloat(FMOD::SOUND_FORMAT_PCM32, raw, raw + 4, &untouched);
    EXPECT_EQ(-7.0f, untouched);
    EXPECT_EQ(1u, log.Count("Conversion from this format NOT supported"));
}

// Vorbis data kept compressed in memory cannot be read or written as
// samples; decompressed on load it can.
TEST_F(AudioComponentTest, CompressedSamplesRefuseSampleData)
{
    const std::vector<uint8_t> ogg = KitTest::OggVorbis(std::vector<float>(4800, 0.25f), 1, 48000);
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before any clip opens it.
    std::ofstream(m_Folder / "vorbis.resource", std::ios::binary)
        .write(reinterpret_cast<const char*>(ogg.data()), std::streamsize(ogg.size()));
    struct Case
    {
        int loadType;
        bool accepted;
    };
    for (const Case& c : {Case{SampleClip::kCompressedInMemory, false}, Case{SampleClip::kDecompressOnLoad, true}})
    {
        AudioClip* clip = MakeClip(c.loadType);
        clip->m_CompressionFormat = 1; // Vorbis
        // 4800 frames at 48 kHz last 0.1 seconds. The length is set to match the data, and the
        // resource below is moved from the fixture's WAV to the start of the new file.
        clip->m_Length = 0.1f;
        clip->m_Resource.m_Source = "vorbis.resource";
        clip->m_Resource.m_Offset = 0;
        clip->m_Resource.m_Size = ogg.size();
        ASSERT_TRUE(clip->LoadAudioData());
        ASSERT_EQ(SoundHandleShared::kLoaded, clip->m_Sound->GetLoadState()) << c.loadType;
        // A new capture for each case starts the counts from nothing, so the refusals of the first
        // case are not added to the second.
        LogCapture log;
        float value = 0.5f;
        EXPECT_EQ(c.accepted, clip->SetData(&value, 1, 0)) << c.loadType;
        EXPECT_EQ(c.accepted, clip->GetData(&value, 1, 0)) << c.loadType;
        const size_t refusals =
            log.Count("Cannot set data on compressed samples. Changing the load type to DecompressOnLoad on the "
                      "AudioClip will fix this.") +
            log.Count("Cannot get data on compressed samples. Changing the load type to DecompressOnLoad on the "
                      "AudioClip will fix this.");
        // Two refusals are one from SetData and one from GetData. The accepted case must log
        // neither of them.
        EXPECT_EQ(c.accepted ? 0u : 2u, refusals) << c.loadType;
    }
}

TEST_F(AudioComponentTest, TheListenerGivesTheKitItsPlace)
{
    // The third argument also puts a listener on the source's object. Having it in the scene is
    // enough to become the manager's active one, with no further call.
    AudioSource* source = MakeSource("Ears", nullptr, true);
    AudioListener* listener = source->GetGameObject()->FindComponent<AudioListener>();
    ASSERT_NE(nullptr, listener);
    EXPECT_EQ(listener, m_Manager->GetActiveListener());
    Vector3f position, velocity;
    EXPECT_TRUE(GetActiveListenerState(&position, &velocity));
}

TEST_F(AudioComponentTest, ReverbZonesClampAndSendTheirPreset)
{
    const char* classes[] = {"Transform", "AudioReverbZone", nullptr};
    GameObject* gameObject = CreateGameObjectFromList("Zone", true, 0, classes);
    m_Objects.push_back(gameObject);
    AudioReverbZone* zone = gameObject->FindComponent<AudioReverbZone>();
    ASSERT_NE(nullptr, zone->GetReverb());
    EXPECT_EQ(-1000, zone->m_Room); // the fields start as GENERIC
    // The maximum cannot fall below the minimum: asking for 5 with a minimum of 10 stores 10. The
    // kit's reverb gets the same pair, as read back at the end.
    zone->SetMinDistance(10.0f);
    zone->SetMaxDistance(5.0f);
    EXPECT_EQ(10.0f, zone->m_MaxDistance);
    // The user preset comes first, because the single properties count only under it; a built-in
    // preset sends its own values instead.
    zone->SetReverbPreset(AudioReverbZone::kUserPreset);
    zone->SetProperty(zone->m_RoomRolloffFactor, 3.0f);
    // A room of 500 is above the allowed top of 0 and is clamped before it is stored, so the field
    // and the kit agree.
    zone->SetProperty(zone->m_Room, 500);
    EXPECT_EQ(0, zone->m_Room);
    FMOD::REVERB_PROPERTIES sent{};
    zone->GetReverb()->getProperties(&sent);
    EXPECT_EQ(0, sent.Room);
    EXPECT_EQ(0x33Fu, sent.Flags);
    // Choosing the user preset again changes nothing; another preset zeroes
    // the rolloff factor and OFF sends its silent room whatever the fields.
    EXPECT_EQ(3.0f, zone->m_RoomRolloffFactor);
    zone->SetReverbPreset(0);
    EXPECT_EQ(0.0f, zone->m_RoomRolloffFactor);
    // The field is written past the setter and then applied. The kit still gets -10000, which
    // shows that with a built-in preset the values come from the preset and not from the fields.
    zone->m_Room = -5;
    zone->ApplyProperties();
    zone->GetReverb()->getProperties(&sent);
    EXPECT_EQ(-10000, sent.Room);
    float minDistance = 0, maxDistance = 0;
    zone->GetReverb()->get3DAttributes(nullptr, &minDistance, &maxDistance);
    EXPECT_EQ(10.0f, minDistance);
    EXPECT_EQ(10.0f, maxDistance);
}

namespace
{
// Kept outside the tests because the callback is a plain function pointer and cannot carry state.
// A test that uses the counter has to reset it first.
int g_Notifications = 0;
void ReconfigureOnEveryNotification(bool)
{
    // Counted before the manager is called, since SetConfiguration notifies again and comes back
    // into this function before it returns.
    ++g_Notifications;
    AudioManager* manager = GetAudioManager();
    manager->SetConfiguration(manager->GetConfiguration());
}

// Two drivers share a name on purpose, which forces the manager to tell them apart itself.
const char* g_RecordNames[2] = {"null", "null"};
int g_RecordCount = 2;
int FakeRecordDrivers(char names[][256], int capacity)
{
    // At most capacity entries are written, as the caller owns the array. Each name goes into a
    // slot of 256 bytes, where snprintf cuts a longer one and still ends it with a zero.
    const int count = std::min(g_RecordCount, capacity);
    for (int i = 0; i < count; ++i)
        std::snprintf(names[i], 256, "%s", g_RecordNames[i]);
    return count;
}
} // namespace

TEST_F(AudioComponentTest, ReconfiguringReloadsAndNotifiesWithoutRunawayRecursion)
{
    AudioSettingsConfiguration config = m_Manager->GetConfiguration();
    EXPECT_EQ(48000, config.sampleRate);
    EXPECT_EQ(1024, config.dspBufferSize);
    // Asking for no real voices is raised to one. It is checked twice, in the stored configuration
    // and in the kit system, which is fetched again after the reload.
    config.numRealVoices = 0;
    EXPECT_TRUE(m_Manager->SetConfiguration(config));
    EXPECT_EQ(1, m_Manager->GetConfiguration().numRealVoices);
    int channels = 0;
    m_Manager->GetFMODSystem()->getSoftwareChannels(&channels);
    EXPECT_EQ(1, channels);

    g_Notifications = 0;
    m_Manager->GetConfigurationChangedCallbacks().Register(&ReconfigureOnEveryNotification);
    LogCapture log;
    // The outer call notifies once; the callback sets the configuration and so notifies a second
    // time; the third attempt, made from inside that notification, is stopped with the message.
    // Hence two notifications and one log line.
    EXPECT_TRUE(m_Manager->SetConfiguration(m_Manager->GetConfiguration()));
    // Unregistered before the results are checked, so the callback is gone whatever they are and
    // cannot answer a later test's configuration change.
    m_Manager->GetConfigurationChangedCallbacks().Unregister(&ReconfigureOnEveryNotification);
    EXPECT_EQ(2, g_Notifications);
    EXPECT_EQ(1u, log.Count("It appears that OnAudioConfigurationChanged is being called recursively and therefore "
                            "the calls have been aborted after two recursions. Use the deviceWasChanged argument to "
                            "only call AudioSettings.SetConfiguration in response to device changes."));
    // A device no driver has leaves the output as it was.
    const FMOD::GUID unknown = FMOD::DriverGuidFromName("no such device");
    EXPECT_FALSE(m_Manager->SetOutputDevice(&unknown));
}

// The project's rolloff scale stretches the distance past MinDistance.
TEST_F(AudioComponentTest, RolloffScaleStretchesTheLogarithmicFalloff)
{
    GameObject* gameObject = CreateGameObjectFromList(
        "Scaled", true, 0, std::vector<const char*>{"Transform", "AudioSource", nullptr}.data());
    m_Objects.push_back(gameObject);
    AudioSource* source = gameObject->FindComponent<AudioSource>();
    source->SetMinDistance(1.0f);
    source->SetRolloffMode(AudioSource::kRolloffLogarithmic);
    // CalculateRolloff is not given a manager, so the scale set below can reach it only if the
    // fixture's manager is the one found globally.
    ASSERT_EQ(m_Manager, GetAudioManager());
    m_Manager->SetRolloffScale(2.0f);
    EXPECT_FLOAT_EQ(1.0f / 3.0f, source->CalculateRolloff(2.0f));
    // Nothing lies past the minimum at 0.5, so there is nothing to stretch and the gain stays 1.
    // Back at a scale of 1, distance 2 gives the plain 1 / 2.
    EXPECT_FLOAT_EQ(1.0f, source->CalculateRolloff(0.5f));
    m_Manager->SetRolloffScale(1.0f);
    EXPECT_FLOAT_EQ(0.5f, source->CalculateRolloff(2.0f));
}

TEST_F(AudioComponentTest, RecordDevicesAreNamedApartAndRecordIntoAClip)
{
    // The override puts the fake list in place for as long as this object lives, so real recording
    // devices play no part in the test.
    const KitTest::DriverListOverride driverList(nullptr, &FakeRecordDrivers);
    g_RecordCount = 2;
    // The first of two equal names is kept and the second gets a number. Lookup has to use the
    // changed names, or index 1 could never be reached.
    EXPECT_EQ((std::vector<String>{String("null"), String("null 1")}), m_Manager->GetRecordDevices());
    EXPECT_EQ(1, m_Manager->GetRecordDeviceIndex(String("null 1")));
    EXPECT_EQ(0, m_Manager->GetRecordDeviceIndex(String("")));

    LogCapture log;
    EXPECT_EQ(nullptr, m_Manager->StartRecording(0, false, 0, 44100));
    EXPECT_EQ(1u, log.Count("Length of the recording must be greater than zero (0)"));
    // 100000 seconds * 48000 frames * 2 bytes is 9600000000, more than a 32-bit size can hold. It
    // must be refused, not wrapped to a smaller buffer.
    EXPECT_EQ(nullptr, m_Manager->StartRecording(0, false, 100000, 48000)); // 9.6 GB
    bool refused = false;
    // The message ends in a result text that is not fixed here, so only its beginning is compared;
    // rfind with position 0 matches nowhere but at the start.
    for (const std::string& message : log.Messages())
        refused = refused || message.rfind("Failed to create sound clip for recording. result=", 0) == 0;
    EXPECT_TRUE(refused);

    AudioClip* clip = m_Manager->StartRecording(0, true, 10, 44100);
    ASSERT_NE(nullptr, clip);
    EXPECT_STREQ("Microphone", clip->GetName());
    // 10 seconds at 44100 Hz make 441000 frames. At 16 bits and one channel that is 882000 bytes.
    EXPECT_EQ(441000u, clip->m_Sound->GetLengthPCM());
    EXPECT_EQ(16, clip->m_BitsPerSample);
    EXPECT_EQ(882000u, clip->m_Sound->GetLengthPCM() * unsigned(clip->m_BitsPerSample / 8));
    // Recording writes into the clip's sound, so it is stopped before the clip is handed to the
    // fixture to be destroyed.
    m_Manager->GetFMODSystem()->recordStop(0);
    m_Clips.push_back(clip);
}

TEST_F(AudioComponentTest, FedClipsQueueBelowTheLimitAndTakeTheirTypeFromTheUrl)
{
    AudioClip* clip = MakeClip();
    std::vector<uint8_t> bytes(65536, 7);
    LogCapture log;
    EXPECT_FALSE(clip->QueueAudioData(bytes.data(), 10));
    EXPECT_EQ(1u, log.Count("Trying to call bool __thiscall AudioClip::QueueAudioData(const void *const ,unsigned int) "
                            "on non-legacy AudioClip!"));
    clip->EnsureLegacyData();
    // The queued total has to stay below 65536 bytes. 65536 at once is refused, 65535 fits, and
    // one byte more is refused again. A refused call adds nothing.
    EXPECT_FALSE(clip->QueueAudioData(bytes.data(), 65536));
    EXPECT_TRUE(clip->QueueAudioData(bytes.data(), 65535));
    EXPECT_FALSE(clip->QueueAudioData(bytes.data(), 1));
    std::vector<uint8_t> out(65536);
    // Reads are all or nothing. Asking for one byte more than is queued fails and takes nothing,
    // so the full 65535 can still be read next.
    EXPECT_FALSE(clip->GetQueuedAudioData(out.data(), 65536));
    EXPECT_TRUE(clip->GetQueuedAudioData(out.data(), 65535));
    EXPECT_TRUE(clip->QueueAudioData(bytes.data(), 100));
    clip->ClearQueue();
    EXPECT_FALSE(clip->GetQueuedAudioData(out.data(), 1));

    struct Case
    {
        const char* url;
        int type;
    };
    // The type is taken from the ending of the last path segment, in either letter case. In
    // "dir.v2/file" the dot belongs to a folder, so no type is found, just as for a name without a
    // dot.
    const Case cases[] = {{"http://h/sounds/CLIP.OGG", 14},
                          {"http://h/dir.v2/file", 0},
                          {"a.wav", 20},
                          {"x.mp3", 13},
                          {"song.Xm", 21},
                          {"noext", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.type, GetAudioTypeFromExtension(c.url)) << c.url;
    EXPECT_TRUE(IsSupportedStreamExtension("a.ogg"));
    EXPECT_FALSE(IsSupportedStreamExtension("a.mp3"));

    // This stream lives on the stack, so it goes only to calls that are expected to refuse it. The
    // call that succeeds gets one made with new, which the test does not delete.
    AudioByteStream download(0);
    EXPECT_FALSE(clip->InitFromStream(&download, "http://h/dir.v2/file", false, false, 0));
    EXPECT_EQ(1u, log.Count("Unable to determine the audio type from the URL (http://h/dir.v2/file) . Please specify "
                            "the type."));
    EXPECT_FALSE(clip->InitFromStream(&download, "http://h/a.mp3", false, false, 0));
    EXPECT_EQ(1u, log.Count("Streaming of 'mp3' on this platform is not supported"));
    EXPECT_FALSE(clip->InitFromStream(&download, "http://h/a.xm", true, false, 0));
    // After three refused streams the clip must not count as fed; the flag changes only with the
    // accepted one.
    EXPECT_EQ(0, clip->GetLegacyData()->m_IsFed);
    EXPECT_TRUE(clip->InitFromStream(new AudioByteStream(0), "http://h/a.ogg", true, false, 0));
    EXPECT_TRUE(clip->GetLegacyData()->m_IsFed);
    EXPECT_EQ(14, clip->GetLegacyData()->m_SoundType);
}

TEST(VideoAudioRingTest, CapacityReadsAndWritesWrapAndNeverOverrun)
{
    // The sizes match one second of 4-byte floats rounded up to a power of two: 2 * 48000 * 4 =
    // 384000 becomes 524288, and 44100 * 4 = 176400 becomes 262144.
    EXPECT_EQ(524288u, VideoAudioRingCapacity(2, 48000));
    EXPECT_EQ(262144u, VideoAudioRingCapacity(1, 44100));
    std::vector<uint8_t> storage(64);
    VideoAudioRing ring;
    ring.data = storage.data();
    // Capacity is in bytes, while the read and write calls count floats.
    ring.capacity = 64; // 16 floats
    std::vector<float> values(20);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float(i + 1);
    EXPECT_EQ(16u, WriteVideoAudio(ring, values.data(), 20)) << "unread data is kept";
    std::vector<float> out(20, -1.0f);
    // Reading 10 leaves 11 to 16 in the ring. The next 10 values fill it to exactly 16 again,
    // going on at the start of the storage, and the read of 20 then returns 16 in the order they
    // were written.
    EXPECT_EQ(10u, ReadVideoAudio(ring, out.data(), 10));
    EXPECT_EQ(10u, WriteVideoAudio(ring, values.data(), 10)); // wraps to the start
    EXPECT_EQ(16u, ReadVideoAudio(ring, out.data(), 20));
    const std::vector<float> expected = {11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(expected, std::vector<float>(out.begin(), out.begin() + 16));
    EXPECT_EQ(0u, ReadVideoAudio(ring, out.data(), 4));
}

TEST_F(AudioComponentTest, VideoFeedsPlayTheirRingAndZeroFillWhatIsMissing)
{
    AudioSource* source = MakeSource("Video", nullptr);
    // Each pair breaks one limit: no channels, more than 8 channels, a rate of zero, and a rate
    // just above 192000.
    for (auto [channels, rate] : {std::pair{0, 48000}, {9, 48000}, {2, 0}, {2, 192001}})
        EXPECT_EQ(nullptr, source->CreateVideoAudioFeed(channels, rate)) << channels << " " << rate;
    source->SetSpatialBlend(0.0f);
    VideoAudioFeed* feed = source->CreateVideoAudioFeed(2, 48000);
    ASSERT_NE(nullptr, feed);
    EXPECT_EQ(524288u, feed->ring.capacity);
    EXPECT_EQ(1u, source->GetVideoFeedCount());
    // 200 floats are 100 frames of two channels, fewer than the 1024 a block needs. Frame 99 is
    // the last with sound; from frame 100 the feed has to supply zeros instead of repeating old
    // data.
    std::vector<float> samples(200, 0.25f); // 100 stereo frames
    EXPECT_EQ(200u, WriteVideoAudio(feed->ring, samples.data(), samples.size()));
    Update();
    std::vector<float> wave(1024);
    m_Manager->GetChannelGroup_FMODMaster()->getWaveData(wave.data(), 1024, 0);
    EXPECT_NEAR(0.25f, wave[0], 1e-6f);
    EXPECT_NEAR(0.25f, wave[99], 1e-6f);
    EXPECT_EQ(0.0f, wave[100]);
    source->DestroyVideoAudioFeed(feed);
    EXPECT_EQ(0u, source->GetVideoFeedCount());
}

TEST_F(AudioComponentTest, StreamsPlayTwiceAsSiblingsAndFailedOpensDisposeThemselves)
{
    AudioClip* stream = MakeClip(SampleClip::kStreaming);
    stream->m_Length = 3.0f; // stays a stream
    stream->LoadAudioData();
    SoundHandle::Instance* first = stream->m_Sound.GetInstance();
    ASSERT_NE(nullptr, first);
    // The first play uses the sound the clip already holds. A stream has a single read position,
    // so the second play needs a sound of its own, which is linked behind the first and becomes
    // the clip's current one.
    SoundChannel a = stream->CreateChannel(true);
    SoundChannel b = stream->CreateChannel(true);
    ASSERT_TRUE(a.IsValid());
    ASSERT_TRUE(b.IsValid());
    EXPECT_NE(first, stream->m_Sound.GetInstance()) << "the second play made its own sound";
    EXPECT_EQ(first->m_SiblingNext, stream->m_Sound.GetInstance());
    a->Stop();
    b->Stop();

    // A sound that cannot open, asked for in the background: its waiting
    // channel never starts and the sound goes at the next update.
    AudioClip* broken = MakeClip();
    broken->m_Resource.m_Offset = 1; // not a WAV there
    broken->m_LoadInBackground = true;
    broken->LoadAudioData();
    SoundChannel waiting = broken->CreateChannel(false);
    // A voice is handed out although the open is going to fail, because the result is not known
    // until the update.
    ASSERT_TRUE(waiting.IsValid());
    EXPECT_TRUE(waiting->IsWaiting());
    EXPECT_FALSE(waiting->GetFMODChannel() != nullptr);
    Update();
    EXPECT_FALSE(waiting.IsValid());
    EXPECT_EQ(nullptr, broken->m_Sound.GetInstance());
}

TEST_F(AudioComponentTest, SettingsOfAWaitingVoiceReachTheKitWhenItIsBound)
{
    AudioClip* clip = MakeClip();
    clip->m_LoadInBackground = true; // opens without blocking: the voice waits
    clip->LoadAudioData();
    SoundChannel channel = clip->CreateChannel(true);
    ASSERT_TRUE(channel.IsValid());
    SoundChannelInstance* voice = channel.GetInstance();
    ASSERT_TRUE(voice->IsWaiting());
    FMOD::ChannelGroup* group = m_Manager->GetChannelGroup_FX_UseVolume();
    // There is no kit channel yet, so each of these calls can only note its value, and it still
    // reports OK. Callers need not know whether a voice is bound.
    EXPECT_EQ(FMOD::OK, voice->setPriority(7));
    EXPECT_EQ(FMOD::OK, voice->setPan(-0.5f));
    EXPECT_EQ(FMOD::OK, voice->setChannelGroup(group));
    EXPECT_EQ(FMOD::OK, voice->SetLoop(true));
    EXPECT_EQ(FMOD::OK, voice->SetPositionPCM(10));
    EXPECT_EQ(FMOD::OK, voice->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, 0, 5000));
    EXPECT_EQ(FMOD::OK, voice->set3DMinMaxDistance(-1.0f, 20.0f));
    // Both flags start out opposite to the expected answers. A waiting voice reports itself as
    // virtual and not playing.
    bool isVirtual = false, playing = true;
    voice->isVirtual(&isVirtual);
    voice->isPlaying(&playing);
    EXPECT_TRUE(isVirtual);
    EXPECT_FALSE(playing);
    // Clearing the field makes the binding step unpause the kit channel, after the buffered
    // settings have gone out.
    voice->m_Paused = false;
    Update();
    FMOD::Channel* kit = voice->GetFMODChannel();
    ASSERT_NE(nullptr, kit);
    int priority = 0;
    float pan = 0.0f;
    // The starting values differ from the expected ones, hi being 1 where 0 is expected, so a
    // getter that wrote nothing would be noticed.
    unsigned position = 0, hi = 1, lo = 0, mode = 0;
    FMOD::ChannelGroup* kitGroup = nullptr;
    bool paused = true;
    kit->getPriority(&priority);
    kit->getPan(&pan);
    kit->getChannelGroup(&kitGroup);
    kit->getMode(&mode);
    kit->getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    kit->getPaused(&paused);
    EXPECT_EQ(7, priority);
    EXPECT_EQ(-0.5f, pan);
    EXPECT_EQ(group, kitGroup);
    EXPECT_NE(0u, mode & FMOD::LOOP_NORMAL);
    EXPECT_EQ(0u, hi);
    EXPECT_EQ(5000u, lo);
    EXPECT_FALSE(paused) << "unpaused after everything was sent";
    kit->getPosition(&position, FMOD::TIMEUNIT_PCM);
    // The voice loops over a clip of 100 frames, so its position must stay below 100 even after a
    // block of 1024.
    EXPECT_LT(position, 100u);
    // The buffer keeps the distances as given.
    EXPECT_EQ(-1.0f, voice->GetParameters().minDist);
    // Bound: a negative minimum reaches the kit as 0 and a maximum below it
    // as the minimum (the kit refuses either as given).
    LogCapture log;
    // -1 becomes 0, and the maximum of -5, being below that, becomes 0 as well. The empty log
    // shows that the kit was given values it accepts, for the spread too.
    EXPECT_EQ(FMOD::OK, voice->set3DMinMaxDistance(-1.0f, -5.0f));
    EXPECT_EQ(FMOD::OK, voice->set3DSpread(-10.0f));
    EXPECT_TRUE(log.Messages().empty());
    channel->Stop();
}

namespace
{
// A kit channel that writes down what it is sent.
struct RecordingChannel
{
    // The calls are kept in the order they arrive, because that order is what the test compares.
    // Each method answers OK, so no failure cuts the sending short.
    std::vector<std::string> calls;
    FMOD::RESULT Note(const std::string& call)
    {
        calls.push_back(call);
        return FMOD::OK;
    }
    // The %g format drops trailing zeros, so 20 is written as "20" and 0.5 as "0.5", which keeps
    // the expected list short and exact.
    static std::string Of(float v)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", double(v));
        return text;
    }
    FMOD::RESULT setMute(bool mute) { return Note("mute " + std::to_string(mute)); }
    FMOD::RESULT setCallback(FMOD::CHANNEL_CALLBACK) { return Note("callback"); }
    FMOD::RESULT setMode(unsigned mode) { return Note("mode " + std::to_string(mode)); }
    FMOD::RESULT setPosition(unsigned position, unsigned unit)
    {
        return Note("position " + std::to_string(position) + " " + std::to_string(unit));
    }
    FMOD::RESULT setChannelGroup(FMOD::ChannelGroup*) { return Note("group"); }
    FMOD::RESULT setPriority(int priority) { return Note("priority " + std::to_string(priority)); }
    FMOD::RESULT setReverbProperties(const FMOD::REVERB_CHANNELPROPERTIES* p)
    {
        return Note("reverb " + std::to_string(p->Direct) + " " + std::to_string(p->Room));
    }
    FMOD::RESULT setDelay(int type, unsigned hi, unsigned lo)
    {
        return Note("delay " + std::to_string(type) + " " + std::to_string(hi) + " " + std::to_string(lo));
    }
    FMOD::RESULT setPan(float pan) { return Note("pan " + Of(pan)); }
    // Both pointers are read without a check, so the sender has to supply position and velocity
    // together. One component of each is enough to tell them apart in the note.
    FMOD::RESULT set3DAttributes(const FMOD::VECTOR* pos, const FMOD::VECTOR* vel)
    {
        return Note("3d " + Of(pos->x) + " " + Of(vel->z));
    }
    FMOD::RESULT set3DConeOrientation(const FMOD::VECTOR* o) { return Note("orientation " + Of(o->y)); }
    FMOD::RESULT set3DConeSettings(float, float, float) { return Note("cone"); }
    FMOD::RESULT set3DDopplerLevel(float level) { return Note("doppler " + Of(level)); }
    FMOD::RESULT set3DMinMaxDistance(float a, float b) { return Note("distance " + Of(a) + " " + Of(b)); }
    FMOD::RESULT set3DPanLevel(float level) { return Note("panlevel " + Of(level)); }
    FMOD::RESULT set3DSpread(float spread) { return Note("spread " + Of(spread)); }
    FMOD::RESULT setVolume(float volume) { return Note("volume " + Of(volume)); }
    FMOD::RESULT setFrequency(float frequency) { return Note("frequency " + Of(frequency)); }
    FMOD::RESULT setPaused(bool paused) { return Note("paused " + std::to_string(paused)); }
};
} // namespace

// Settings given to a voice that is not bound yet go out in the kit's order,
// once, clamped as a bound voice sends them, and only then is it unpaused.
TEST_F(AudioComponentTest, AWaitingVoiceSendsItsSettingsInOrderBeforeItIsUnpaused)
{
    SoundChannel channel = SoundChannel::Create(SoundHandle(), true);
    SoundChannelInstance* voice = channel.GetInstance();
    ASSERT_NE(nullptr, voice);
    const FMOD::VECTOR pos{1, 0, 0}, vel{0, 0, 6}, orientation{0, 2, 0};
    const FMOD::REVERB_CHANNELPROPERTIES reverb{-100, -200, 0, nullptr};
    // Given in an order of their own.
    voice->set3DSpread(400.0f);
    voice->set3DPanLevel(1.5f);
    voice->set3DMinMaxDistance(-1.0f, 20.0f);
    voice->set3DDopplerLevel(0.5f);
    voice->set3DConeOrientation(&orientation);
    voice->set3DAttributes(&pos, &vel);
    voice->setPan(-0.5f);
    voice->setDelay(FMOD::DELAYTYPE_DSPCLOCK_PAUSE, 0, 9000);
    voice->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, 0, 5000);
    voice->setReverbProperties(&reverb);
    voice->setPriority(7);
    voice->setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume());
    voice->SetPositionPCM(10);
    voice->SetLoop(true);
    voice->setCallback(&SoundChannelInstance::FMODChannelCallback);
    voice->setMute(true);
    // Volume, pitch and pause are fields of the voice and not part of the buffered parameters.
    // They are sent after those, with the pause last.
    voice->m_SourceVolume = 0.5f;
    voice->m_Pitch = 2.0f;
    voice->m_Paused = false;
    RecordingChannel kit;
    voice->SendBuffered(kit);
    const std::vector<std::string> expected = {"mute 1",         "callback",      "mode 2",           "position 10 2",
                                               "group",          "priority 7",    "reverb -100 -200", "delay 1 0 5000",
                                               "delay 3 0 9000", "pan -0.5",      "3d 1 6",           "orientation 2",
                                               "doppler 0.5",    "distance 0 20", "panlevel 1",       "spread 360",
                                               "volume 0.5",     "frequency 2",   "paused 0"};
    EXPECT_EQ(expected, kit.calls);
    // The buffer keeps what it was given; nothing is sent twice.
    EXPECT_EQ(-1.0f, voice->GetParameters().minDist);
    EXPECT_EQ(400.0f, voice->GetParameters().spread);
    kit.calls.clear();
    // Sending clears the marks of what has changed, so a second send with no new setting makes no
    // call at all.
    voice->m_Parameters.Send(kit);
    EXPECT_TRUE(kit.calls.empty());

    // A velocity alone waits for the next position.
    voice->set3DAttributes(nullptr, &vel);
    voice->m_Parameters.Send(kit);
    EXPECT_TRUE(kit.calls.empty());
    // The position completes the pair: the velocity given earlier was kept, and both go out in one
    // call, "3d 1 6".
    voice->set3DAttributes(&pos, nullptr);
    voice->m_Parameters.Send(kit);
    EXPECT_EQ(std::vector<std::string>{"3d 1 6"}, kit.calls);
    // Without a sound nothing else ends this voice.
    DeleteLabelled(voice, kMemAudio);
    // A handle does not own its voice. Once the voice is deleted the handle reads as invalid and
    // does not point at freed memory.
    EXPECT_FALSE(channel.IsValid());
}

namespace
{
// The physics module's answer for every body: a steady velocity.
class SteadyBodies final : public IdlePhysicsInterface
{
public:
    // The argument is ignored and each body moves at 34 along z, so a result of 34 shows that the
    // value came from this object.
    Vector3f GetRigidbodyVelocity(Component&) override { return Vector3f(0.0f, 0.0f, 34.0f); }
};
} // namespace

// Objects under a rigid body (their own or an ancestor's) update their
// voices in fixed steps, others dynamically; a set mode stays. A body's
// velocity comes from the physics module.
TEST_F(AudioComponentTest, RigidBodiesChooseFixedUpdatesAndGiveTheirVelocity)
{
    const char* bodyClasses[] = {"Transform", "Rigidbody", nullptr};
    const char* plainClasses[] = {"Transform", "AudioSource", nullptr};
    GameObject* body = CreateGameObjectFromList("Body", true, 0, bodyClasses);
    GameObject* child = CreateGameObjectFromList("Child", true, 0, plainClasses);
    GameObject* loose = CreateGameObjectFromList("Loose", true, 0, plainClasses);
    ASSERT_NE(nullptr, body);
    // The child is not added, because it is parented to the body below and goes with it. Adding
    // both would destroy it twice.
    m_Objects.push_back(body);
    m_Objects.push_back(loose);
    ASSERT_NE(nullptr, FindRigidbody(*body)) << "the physics module registers Rigidbody";
    child->GetTransform()->SetParent(body->GetTransform());
    // Mode 0 asks for a choice: 1 is fixed steps and 2 is dynamic. The child has no body of its
    // own and gets 1 through its parent, yet an explicit 2 on it is kept.
    EXPECT_EQ(1, ResolveVelocityUpdateMode(0, body));
    EXPECT_EQ(1, ResolveVelocityUpdateMode(0, child));
    EXPECT_EQ(2, ResolveVelocityUpdateMode(0, loose));
    EXPECT_EQ(2, ResolveVelocityUpdateMode(2, child));
    SteadyBodies bodies;
    // Declared after the answering object, so it is destroyed first and the seam is put back
    // before that object goes away.
    ScopedSeamInstall<PhysicsInterface, ModuleInterfaceSeam> install(PhysicsSeam(), &bodies);
    bool found = false;
    EXPECT_EQ(34.0f, RigidbodyVelocity(*body, &found).z);
    EXPECT_TRUE(found);
    // The installed answer would give 34 for any component, so zero and a false flag show that an
    // object without a body never gets as far as asking.
    EXPECT_EQ(0.0f, RigidbodyVelocity(*loose, &found).z);
    EXPECT_FALSE(found);
}

// A preloaded clip read on the loading thread makes its kit sound there;
// awaking from the load takes that sound in (its data is the resource's),
// and clips that do not preload, stream or go before awaking leave none.
TEST_F(AudioComponentTest, ClipSoundsAreMadeOnTheLoadingThread)
{
    AudioClip* clip = MakeClip();
    // Joined at once, so the main thread touches the clip only after the loading thread has
    // finished with it. The kit sound then waits beside the clip, and m_Sound stays empty until
    // the awake.
    std::thread([clip] { clip->OnLoadedThreaded(); }).join();
    ASSERT_TRUE(clip->HasPendingSound());
    EXPECT_FALSE(clip->m_Sound.IsValid());
    clip->OnCreatedOrLoaded(kAwakeModeLoaded);
    EXPECT_FALSE(clip->HasPendingSound());
    ASSERT_TRUE(clip->IsReadyToPlay());
    float read[3] = {};
    ASSERT_TRUE(clip->GetData(read, 3, 0));
    // Frames 1 and 2 of the fixture's ramp hold 100 and 200, so the sound that was taken in really
    // carries the resource's samples.
    EXPECT_EQ(100.0f / 32768.0f, read[1]);
    EXPECT_EQ(200.0f / 32768.0f, read[2]);

    AudioClip* lazy = MakeClip();
    lazy->m_PreloadAudioData = false;
    AudioClip* streamed = MakeClip(SampleClip::kStreaming);
    AudioClip* gone = MakeClip();
    std::thread(
        [&]
        {
            lazy->OnLoadedThreaded();
            streamed->OnLoadedThreaded();
            gone->OnLoadedThreaded();
        })
        .join();
    EXPECT_FALSE(lazy->HasPendingSound());
    EXPECT_FALSE(streamed->HasPendingSound());
    EXPECT_TRUE(gone->HasPendingSound());
    // An awake without the load's bit makes the sound anew and drops the
    // pending one.
    gone->OnCreatedOrLoaded(kAwakeModeDefault);
    EXPECT_FALSE(gone->HasPendingSound());
    EXPECT_TRUE(gone->IsReadyToPlay());
    // Destroyed (by the fixture) before it awoke: its pending sound goes too.
    AudioClip* dropped = MakeClip();
    std::thread([dropped] { dropped->OnLoadedThreaded(); }).join();
    EXPECT_TRUE(dropped->HasPendingSound());
}

// A clip fed by a download makes its sound once the download is whole (the
// kit reads a file whole as it opens it): until then it is not ready and
// reports nothing; then it plays the downloaded WAV's samples.
TEST_F(AudioComponentTest, DownloadedClipsPlayOnceTheirBytesHaveArrived)
{
    // Made without the fixture's clip helper and given no resource, so the samples read below can
    // have come only from the download.
    AudioClip* clip = Object::Produce<AudioClip>();
    m_Clips.push_back(clip);
    clip->SetName("Downloaded");
    clip->m_Channels = 1;
    clip->m_Frequency = 48000;
    // The stream is told the full size in advance. That is how the clip can tell a half-filled
    // download from a finished one.
    auto* download = new AudioByteStream(uint32_t(m_Wav.size()));
    LogCapture log;
    ASSERT_TRUE(clip->InitFromStream(download, "file:///sounds/blip.wav", false, false, 0));
    EXPECT_FALSE(clip->IsReadyToPlay());
    download->Append(m_Wav.data(), m_Wav.size() / 2);
    EXPECT_FALSE(clip->IsReadyToPlay());
    // The second part is the size less the first half, not another half, so no byte is lost when
    // the size is odd.
    download->Append(m_Wav.data() + m_Wav.size() / 2, m_Wav.size() - m_Wav.size() / 2);
    ASSERT_TRUE(clip->IsReadyToPlay());
    // The streamed message is evaluated only if the check fails, which is when the list has a
    // first entry to show.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
    float read[3] = {};
    ASSERT_TRUE(clip->GetData(read, 3, 0));
    EXPECT_EQ(100.0f / 32768.0f, read[1]);
    EXPECT_EQ(200.0f / 32768.0f, read[2]);
    // Bytes past the expected size are dropped.
    download->Append(m_Wav.data(), 8);
    EXPECT_EQ(uint32_t(m_Wav.size()), download->GetReceivedSize());
}
