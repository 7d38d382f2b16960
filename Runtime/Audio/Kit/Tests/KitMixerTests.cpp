// The kit's mixer rendered offline: voices, delays, groups, DSP units and
// the WAV writer, with worked sample values.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Runtime/Audio/Kit/Kit.h"
#include "Runtime/Audio/Kit/Tests/KitTestSupport.h"

using namespace FMOD;
using KitTest::MixBlock;
using KitTest::OfflineSystem;

namespace
{
// A stereo PCM16 clip whose values are a ramp that never repeats within it.
std::vector<int16_t> StereoRamp(int frames)
{
    // Left climbs by 7 from 1000 and right falls by 5 from -1000, so swapped channels or a shift
    // by one frame show up: frame 3 is (1021, -1015). The remainder keeps both within 20999 of
    // zero, inside the 16-bit range.
    std::vector<int16_t> v;
    for (int f = 0; f < frames; ++f)
    {
        v.push_back(int16_t(1000 + (f * 7) % 20000));
        v.push_back(int16_t(-1000 - (f * 5) % 20000));
    }
    return v;
}

uint64_t Clock(System* system)
{
    unsigned hi = 0, lo = 0;
    system->getDSPClock(&hi, &lo);
    // Joins the two halves into one count of output frames; hi is widened first, or the shift by
    // 32 would not fit its type.
    return uint64_t(hi) << 32 | lo;
}

// Filled in by CountingCallback. The tests share these globals, so each one zeroes the counter it
// checks just before the action it measures.
int g_EndCalls = 0;
int g_VirtualCalls = 0;
Channel g_LastCallbackChannel;
// Counts end and virtual-voice reports separately and remembers which channel reported last. A
// test installs it with setCallback on the channels it wants to watch.
RESULT CountingCallback(Channel* channel, int type, void*, void*)
{
    if (type == CHANNEL_CALLBACKTYPE_END)
    {
        ++g_EndCalls;
        // The handle is still valid during its end report.
        void* data = nullptr;
        EXPECT_EQ(OK, channel->getUserData(&data));
    }
    else if (type == CHANNEL_CALLBACKTYPE_VIRTUALVOICE)
        ++g_VirtualCalls;
    // The handle is copied, not the pointer, so a test can compare it after the callback has
    // returned.
    g_LastCallbackChannel = *channel;
    return OK;
}
} // namespace

TEST(KitResults, EveryCodeHasItsText)
{
    const int codes[] = {0,  1,  2,  10, 11, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 31, 32, 33, 34,
                         35, 36, 37, 38, 39, 43, 47, 54, 55, 56, 57, 58, 59, 60, 70, 71, 75, 77, 78, 79, 80};
    // 9999 is not a result code, so this is the fallback text. A code without a text of its own
    // would give the same string and fail below.
    const std::string unknown = ErrorString(9999);
    for (int code : codes)
        EXPECT_NE(unknown, ErrorString(code)) << code;
    EXPECT_STREQ("Value passed in was a NaN, Inf or denormalized float.", ErrorString(35));
}

TEST(KitWavWriter, StartAndEndDelaysAreExactToTheFrame)
{
    const std::string path = KitTest::TempPath("delays.wav");
    {
        OfflineSystem offline(OUTPUTTYPE_WAVWRITER_NRT, path);
        ASSERT_EQ(OK, offline.initResult);
        // init mixes nothing; each update mixes one block.
        EXPECT_EQ(0u, Clock(offline.system));
        const std::vector<int16_t> values = StereoRamp(4000);
        Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(values, 2, 48000));
        ASSERT_NE(nullptr, sound);
        Channel channel;
        ASSERT_EQ(OK, offline.system->playSound(CHANNEL_FREE, sound, true, &channel));
        // Both delays are set while the channel is paused, before any block is mixed. The two
        // numbers are the high and low halves of the clock, and the end frame is not played: 3000
        // to 3100 gives 100 frames.
        EXPECT_EQ(OK, channel.setDelay(DELAYTYPE_DSPCLOCK_START, 0, 3000));
        EXPECT_EQ(OK, channel.setDelay(DELAYTYPE_DSPCLOCK_END, 0, 3100));
        EXPECT_EQ(OK, channel.setPaused(false));
        // Frame 3000 is frame 952 of the third block and 3100 is frame 28 of the fourth. Both
        // edges fall inside a block, and the clip carries on across the border between them.
        for (int i = 0; i < 4; ++i)
        {
            offline.system->update();
            EXPECT_EQ(uint64_t(1024) * (i + 1), Clock(offline.system));
        }
        // The file is read while the system still runs, so what four updates wrote must be
        // readable without closing the output.
        KitTest::WavFile file;
        ASSERT_TRUE(KitTest::ReadWav(path, &file));
        EXPECT_EQ(2, file.channels);
        EXPECT_EQ(48000, file.rate);
        ASSERT_EQ(size_t(4096 * 2), file.values.size());
        for (size_t f = 0; f < 4096; ++f)
        {
            float wantLeft = 0, wantRight = 0;
            // Output frame 3000 holds clip frame 0 and 3099 holds clip frame 99. At full volume a
            // 16-bit value passes through float and back unchanged, which is why the comparison is
            // exact.
            if (f >= 3000 && f < 3100)
            {
                wantLeft = values[(f - 3000) * 2] / 32768.0f;
                wantRight = values[(f - 3000) * 2 + 1] / 32768.0f;
            }
            ASSERT_EQ(wantLeft, file.values[f * 2]) << f;
            ASSERT_EQ(wantRight, file.values[f * 2 + 1]) << f;
        }
    }
}

TEST(KitWavWriter, OggClipStartsAtItsDelay)
{
    const std::string path = KitTest::TempPath("ogg.wav");
    OfflineSystem offline(OUTPUTTYPE_WAVWRITER_NRT, path);
    std::vector<float> wave;
    // A cosine at 440 Hz, the same in both channels, for one second. Starting on its peak makes
    // the first played frame easy to recognise.
    for (int f = 0; f < 48000; ++f)
    {
        const float v = 0.5f * std::cos(2.0f * float(M_PI) * 440.0f * float(f) / 48000.0f);
        wave.push_back(v);
        wave.push_back(v);
    }
    Sound* sound = offline.MemorySound(KitTest::OggVorbis(wave, 2, 48000));
    ASSERT_NE(nullptr, sound);
    int type = 0, format = 0, channels = 0;
    sound->getFormat(&type, &format, &channels, nullptr);
    // The type names the encoding the clip came in, the format what the kit stores: the Vorbis
    // data is held as 16-bit values.
    EXPECT_EQ(SOUND_TYPE_OGGVORBIS, type);
    EXPECT_EQ(SOUND_FORMAT_PCM16, format);
    EXPECT_EQ(2, channels);
    Channel channel;
    ASSERT_EQ(OK, offline.system->playSound(CHANNEL_FREE, sound, true, &channel));
    channel.setDelay(DELAYTYPE_DSPCLOCK_START, 0, 3000);
    channel.setPaused(false);
    for (int i = 0; i < 4; ++i)
        offline.system->update();
    KitTest::WavFile file;
    ASSERT_TRUE(KitTest::ReadWav(path, &file));
    for (size_t f = 0; f < 3000; ++f)
        ASSERT_EQ(0.0f, file.values[f * 2]) << f;
    // The cosine starts at its peak: the first frame played is loud.
    EXPECT_GT(file.values[3000 * 2], 0.4f);
    // Vorbis is lossy, so the peak is met within a tolerance. It is still tight enough to catch a
    // shift: a start ten frames late into the cosine would read about 0.42.
    EXPECT_NEAR(0.5f, file.values[3000 * 2], 0.05f);
}

TEST(KitWavWriter, FloatFileOfAHalfVolumeClip)
{
    const std::string path = KitTest::TempPath("float.wav");
    OfflineSystem offline(OUTPUTTYPE_WAVWRITER_NRT, path, SOUND_FORMAT_PCMFLOAT);
    // 2048 frames are exactly the two blocks mixed below, so the file has as many values as the
    // clip.
    const std::vector<int16_t> values = StereoRamp(2048);
    Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(values, 2, 48000));
    Channel channel;
    ASSERT_EQ(OK, offline.system->playSound(CHANNEL_FREE, sound, false, &channel));
    // Set before the first block, so it applies at once and without a ramp. Halving a 16-bit value
    // is exact in float, so each value of the file can be compared for equality.
    channel.setVolume(0.5f);
    offline.system->update();
    offline.system->update();
    KitTest::WavFile file;
    ASSERT_TRUE(KitTest::ReadWav(path, &file));
    EXPECT_EQ(32, file.bits);
    ASSERT_EQ(values.size(), file.values.size());
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(float(values[i]) * 0.5f / 32768.0f, file.values[i]) << i;
}

TEST(KitWavWriter, PcmFileRoundsAndSaturates)
{
    const std::string path = KitTest::TempPath("saturate.wav");
    OfflineSystem offline(OUTPUTTYPE_WAVWRITER_NRT, path);
    // Two full-scale voices sum past the 16-bit range.
    std::vector<int16_t> loud(2048 * 2, 30000);
    Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(loud, 2, 48000));
    Channel a, b;
    offline.system->playSound(CHANNEL_FREE, sound, false, &a);
    offline.system->playSound(CHANNEL_FREE, sound, false, &b);
    offline.system->update();
    KitTest::WavFile file;
    ASSERT_TRUE(KitTest::ReadWav(path, &file));
    // 30000 + 30000 is 60000, which must be held at 32767. Cut to 16 bits it would wrap round to
    // -5536.
    EXPECT_EQ(32767.0f / 32768.0f, file.values[0]);
}

TEST(KitVoices, PanLaws)
{
    struct Case
    {
        int channels;
        float pan;
        float left, right; // gains of the clip's first value
    };
    // A stereo clip is balanced: the side panned towards stays at 1 and the other drops, so pan
    // 0.5 gives 0.5 and 1. A mono clip is shared at equal power: 0.7071 on each side at the
    // centre, whose squares add up to 1.
    const Case cases[] = {
        {2, 0.0f, 1.0f, 1.0f}, {2, 0.5f, 0.5f, 1.0f}, {2, -1.0f, 1.0f, 0.0f}, {1, 0.0f, 0.70710678f, 0.70710678f},
        {1, 1.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        OfflineSystem offline;
        // 16384 is half of full scale, the 0.5 in the expected values below.
        std::vector<int16_t> values(size_t(2048 * c.channels), 16384);
        Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(values, c.channels, 48000));
        Channel channel;
        offline.system->playSound(CHANNEL_FREE, sound, false, &channel);
        channel.setPan(c.pan);
        const std::vector<float> block = MixBlock(offline.system);
        EXPECT_NEAR(0.5f * c.left, block[0], 1e-6f) << c.channels << " " << c.pan;
        EXPECT_NEAR(0.5f * c.right, block[1], 1e-6f) << c.channels << " " << c.pan;
    }
}

TEST(KitVoices, SineKeepsItsFrequency)
{
    OfflineSystem offline;
    // A 1500 Hz sine: its spectrum peaks on bin 1500 / (48000 / 1024) = 32.
    std::vector<int16_t> values;
    // One period is 32 frames, so a 1024-frame block holds 32 whole periods. With the rectangular
    // window nothing leaks to neighbouring bins, and bin 32 shows the sine's full amplitude of
    // 0.5.
    for (int f = 0; f < 4096; ++f)
    {
        const int16_t v = int16_t(std::lround(16384.0 * std::sin(2 * M_PI * 1500.0 * f / 48000.0)));
        values.push_back(v);
        values.push_back(v);
    }
    Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(values, 2, 48000));
    Channel channel;
    offline.system->playSound(CHANNEL_FREE, sound, false, &channel);
    MixBlock(offline.system);
    ChannelGroup* master = nullptr;
    offline.system->getMasterChannelGroup(&master);
    // 512 bins cover 0 to 24000 Hz, 46.875 Hz each.
    std::vector<float> spectrum(512);
    ASSERT_EQ(OK, master->getSpectrum(spectrum.data(), 512, 0, DSP_FFT_WINDOW_RECT));
    const size_t peak = size_t(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
    EXPECT_EQ(32u, peak);
    EXPECT_NEAR(0.5f, spectrum[32], 0.01f);
    // Played at twice its rate the sine is an octave up.
    channel.setFrequency(96000.0f);
    // Two clip frames are read for each output frame, so 1500 Hz is heard as 3000 Hz, on bin 64.
    // The clip has 4096 frames, of which the two blocks use 1024 + 2048.
    MixBlock(offline.system);
    master->getSpectrum(spectrum.data(), 512, 0, DSP_FFT_WINDOW_HANNING);
    EXPECT_EQ(64, std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
}

TEST(KitVoices, LinearResamplingAtHalfRate)
{
    OfflineSystem offline;
    const std::vector<int16_t> values = StereoRamp(2048);
    Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(values, 2, 48000));
    Channel channel;
    offline.system->playSound(CHANNEL_FREE, sound, false, &channel);
    channel.setFrequency(24000.0f);
    const std::vector<float> block = MixBlock(offline.system);
    for (size_t f = 0; f < 1024; ++f)
    {
        // At half rate, output frame f reads clip position f / 2. Frame 7 reads 3.5 and must be
        // the mean of clip frames 3 and 4; even frames hit a clip frame exactly.
        const size_t i = f / 2;
        const float a = values[i * 2] / 32768.0f, b = values[(i + 1) * 2] / 32768.0f;
        const float want = f % 2 == 0 ? a : a + (b - a) * 0.5f;
        ASSERT_NEAR(want, block[f * 2], 1e-6f) << f;
    }
    unsigned position = 0;
    channel.getPosition(&position, TIMEUNIT_PCM);
    // 1024 output frames at a step of one half have used 512 clip frames. The position counts in
    // the clip, not in the output.
    EXPECT_EQ(512u, position);
}

TEST(KitVoices, VolumeChangeRampsOver64Frames)
{
    OfflineSystem offline;
    std::vector<int16_t> values(8192 * 2, 16384);
    Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(values, 2, 48000));
    Channel channel;
    offline.system->playSound(CHANNEL_FREE, sound, false, &channel);
    // Before the first block the volume applies at once.
    channel.setVolume(0.25f);
    std::vector<float> block = MixBlock(offline.system);
    // 0.5 from the clip times the volume of 0.25, with no ramp up from the default volume.
    EXPECT_EQ(0.125f, block[0]);
    channel.setVolume(0.75f);
    block = MixBlock(offline.system);
    // Frame f has moved (f + 1) / 64 of the way from 0.25 to 0.75. Frame 0 is at 0.2578125 and
    // frame 63 reaches 0.75, so the change starts with the first frame and frame 64 is steady.
    for (int f = 0; f < 64; ++f)
        ASSERT_NEAR(0.5f * (0.25f + 0.5f * float(f + 1) / 64.0f), block[size_t(f) * 2], 1e-6f) << f;
    EXPECT_EQ(0.375f, block[64 * 2]);
}

TEST(KitVoices, PauseHoldsAndSeekMoves)
{
    OfflineSystem offline;
    const std::vector<int16_t> values = StereoRamp(8192);
    Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(values, 2, 48000));
    Channel channel;
    offline.system->playSound(CHANNEL_FREE, sound, false, &channel);
    MixBlock(offline.system);
    unsigned position = 0;
    channel.getPosition(&position, TIMEUNIT_PCM);
    EXPECT_EQ(1024u, position);
    channel.setPaused(true);
    std::vector<float> block = MixBlock(offline.system);
    // The pause takes hold from the first frame of the next block, and the position below shows
    // that no clip frame was used up meanwhile.
    EXPECT_EQ(0.0f, block[0]);
    channel.getPosition(&position, TIMEUNIT_PCM);
    EXPECT_EQ(1024u, position);
    // Seeking works on a paused channel, and the next block played starts at exactly this frame.
    EXPECT_EQ(OK, channel.setPosition(5000, TIMEUNIT_PCM));
    channel.setPaused(false);
    block = MixBlock(offline.system);
    EXPECT_EQ(values[5000 * 2] / 32768.0f, block[0]);
    channel.getPosition(&position, TIMEUNIT_MS);
    // 6024 frames are 125.5 ms, reported as 125, because the integer division rounds down.
    EXPECT_EQ((5000u + 1024u) * 1000u / 48000u, position);
    // The clip has frames 0 to 8191, so its length is the first position refused.
    EXPECT_EQ(ERR_INVALID_POSITION, channel.setPosition(8192, TIMEUNIT_PCM));
    // A pause delay stops the voice at its frame inside a block.
    uint64_t now = Clock(offline.system);
    // The clock counts output frames, so now + 100 is frame 100 of the next block. Frames 0 to 99
    // still sound, and the channel then reads as paused. The high half is 0 because the clock is
    // still far below 32 bits.
    channel.setDelay(DELAYTYPE_DSPCLOCK_PAUSE, 0, unsigned(now + 100));
    block = MixBlock(offline.system);
    EXPECT_NE(0.0f, block[99 * 2]);
    EXPECT_EQ(0.0f, block[100 * 2]);
    bool paused = false;
    channel.getPaused(&paused);
    EXPECT_TRUE(paused);
}

TEST(KitVoices, StopReportsTheEndBeforeReturning)
{
    OfflineSystem offline;
    Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(StereoRamp(4096), 2, 48000));
    Channel channel;
    offline.system->playSound(CHANNEL_FREE, sound, false, &channel);
    channel.setCallback(CountingCallback);
    g_EndCalls = 0;
    // The end is reported from within stop, so the count is already 1 when it returns. The update
    // further down must not report the same end again.
    EXPECT_EQ(OK, channel.stop());
    EXPECT_EQ(1, g_EndCalls);
    // After stop the handle is dead, and calls through it answer an error instead of reaching
    // another voice.
    EXPECT_EQ(ERR_INVALID_HANDLE, channel.setVolume(0.5f));
    bool playing = true;
    EXPECT_EQ(ERR_INVALID_HANDLE, channel.isPlaying(&playing));
    offline.system->update();
    EXPECT_EQ(1, g_EndCalls);

    Channel other;
    offline.system->playSound(CHANNEL_FREE, sound, false, &other);
    // NaN and infinity are refused at the setter, before they could spread through the mix.
    EXPECT_EQ(ERR_INVALID_FLOAT, other.setFrequency(std::nanf("")));
    EXPECT_EQ(ERR_INVALID_FLOAT, other.setVolume(INFINITY));
    // The slot is reused with a new generation: the old handle stays dead.
    EXPECT_FALSE(other == channel);
    EXPECT_EQ(ERR_INVALID_HANDLE, channel.setPaused(true));
}

TEST(KitVoices, NaturalEndIsReportedByUpdate)
{
    OfflineSystem offline;
    Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(StereoRamp(1500), 2, 48000));
    Channel channel;
    offline.system->playSound(CHANNEL_FREE, sound, false, &channel);
    channel.setCallback(CountingCallback);
    g_EndCalls = 0;
    // The clip has 1500 frames. This block plays 1024 of them, so the end, after 476 more, falls
    // into the next one.
    std::vector<float> block = MixBlock(offline.system);
    EXPECT_EQ(0, g_EndCalls);
    offline.system->update(); // the block where it ends
    EXPECT_EQ(1, g_EndCalls);
    EXPECT_EQ(ERR_INVALID_HANDLE, channel.setVolume(1.0f));
}

TEST(KitVoices, LoopingSampleWraps)
{
    OfflineSystem offline;
    const std::vector<int16_t> values = StereoRamp(1000);
    Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(values, 2, 48000), LOOP_NORMAL);
    Channel channel;
    offline.system->playSound(CHANNEL_FREE, sound, false, &channel);
    const std::vector<float> block = MixBlock(offline.system);
    // Clip frame 999 is played before the wrap, and block frame 1000 is clip frame 0 again. There
    // is neither a gap nor a dropped frame at the seam.
    EXPECT_EQ(values[999 * 2] / 32768.0f, block[999 * 2]);
    EXPECT_EQ(values[0] / 32768.0f, block[1000 * 2]);
    EXPECT_EQ(values[23 * 2] / 32768.0f, block[1023 * 2]);
}

TEST(KitVoices, VirtualVoicesByPriority)
{
    // Room for three channels, of which two can be mixed at once. The third is kept as a virtual
    // voice, and a fourth playSound has no channel left.
    OfflineSystem offline(OUTPUTTYPE_NOSOUND_NRT, "", SOUND_FORMAT_PCM16, 3, 2);
    Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(StereoRamp(48000), 2, 48000));
    Channel low, high, middle;
    ASSERT_EQ(OK, offline.system->playSound(CHANNEL_FREE, sound, true, &low));
    // Lower numbers win: 10 and 100 get the two real voices, and 200 goes virtual.
    low.setPriority(200);
    low.setCallback(CountingCallback);
    offline.system->playSound(CHANNEL_FREE, sound, true, &high);
    high.setPriority(10);
    offline.system->playSound(CHANNEL_FREE, sound, true, &middle);
    middle.setPriority(100);
    middle.setCallback(CountingCallback);
    g_VirtualCalls = 0;
    offline.system->update();
    bool isVirtual = false;
    low.isVirtual(&isVirtual);
    EXPECT_TRUE(isVirtual);
    middle.isVirtual(&isVirtual);
    EXPECT_FALSE(isVirtual);
    // Two channels have the callback but just one changed its state, so there is a single report,
    // and it comes from low.
    EXPECT_EQ(1, g_VirtualCalls);
    EXPECT_TRUE(g_LastCallbackChannel == low);
    // Every virtual channel is taken.
    Channel fourth;
    EXPECT_EQ(ERR_CHANNEL_ALLOC, offline.system->playSound(CHANNEL_FREE, sound, true, &fourth));
    // The audibility factor weighs selection between equal priorities.
    low.setPriority(100);
    ChannelGroup* quiet = nullptr;
    offline.system->createChannelGroup("quiet", &quiet);
    middle.setChannelGroup(quiet);
    // Both channels now have priority 100. The factor 0.1 of its group makes middle count as the
    // less audible one, so the two swap places.
    quiet->setAudibilityFactor(0.1f);
    offline.system->update();
    low.isVirtual(&isVirtual);
    EXPECT_FALSE(isVirtual);
    middle.isVirtual(&isVirtual);
    EXPECT_TRUE(isVirtual);
}

TEST(KitVoices, RolloffAttenuatesByPanLevel)
{
    OfflineSystem offline;
    // The callback maps distance to gain. The voice is placed 10 units away, beyond the limit of
    // 5, so it answers 0.5.
    offline.system->set3DRolloffCallback([](Channel*, float distance) { return distance > 5.0f ? 0.5f : 1.0f; });
    std::vector<int16_t> values(4096, 16384);
    Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(values, 1, 48000), LOOP_OFF | MODE_3D);
    Channel channel;
    offline.system->playSound(CHANNEL_FREE, sound, false, &channel);
    // Straight ahead a mono voice sits in the middle in 2D and in 3D alike,
    // so only the rolloff changes its level.
    const VECTOR far{0, 0, 10};
    channel.set3DAttributes(&far, nullptr);
    // A pan level of one half blends the 2D gain 1 with the rolloff gain 0.5, which makes 0.75.
    // The factor 0.7071 is the centre share of a mono voice.
    channel.set3DPanLevel(0.5f);
    // The rolloff is read in update, before the next block is mixed.
    offline.system->update();
    const std::vector<float> block = MixBlock(offline.system);
    // Frame 1000 lies well past the 64 frames over which a gain change is ramped, so the steady
    // level is read.
    EXPECT_NEAR(0.5f * 0.75f * 0.70710678f, block[1000 * 2], 1e-6f);
    EXPECT_NEAR(0.5f * 0.75f * 0.70710678f, block[1000 * 2 + 1], 1e-6f);
}

// A 3D voice is panned by where it sits for the listener (left-handed: x
// right, y up, z ahead), its channels spread over its spread angle, and
// turned down outside its cone; its pan level blends that with its 2D pan.
TEST(KitVoices, ThreeDimensionalPlacement)
{
    // The centre gain at equal power, 1 / sqrt(2): two speakers at this gain carry the power of
    // one at gain 1.
    constexpr float kHalf = 0.70710678f;
    // Each case gives where the voice sits, which way the listener looks and how the voice is set
    // up, with the expected gains relative to the first channel's 0.5. Cone angles of 360 switch
    // the cone off, as no direction lies outside it.
    struct Case
    {
        const char* name;
        int channels;
        VECTOR position;
        VECTOR forward; // the listener's
        float panLevel, spread;
        VECTOR cone;           // the voice's orientation
        float inside, outside; // cone angles (outside volume 0.25)
        float left, right;     // gains of the first channel (a second one is half as loud)
    };
    // In "half 3D" the 2D centre (0.7071 each) and the 3D left (1 and 0) are averaged to 0.8536
    // and 0.3536. In "cone edge" the voice faces 90 degrees away from the listener. The cone
    // angles are full widths, so its edges lie at 45 and 135 degrees; 90 is midway, and the volume
    // midway between 1 and 0.25 is 0.625. In "stereo ahead" the channels 1 and 0.5 are summed,
    // each scaled by 0.7071 for the centre and 0.7071 for the pair: 0.75.
    const Case cases[] = {
        {"left", 1, {-10, 0, 0}, {0, 0, 1}, 1, 0, {0, 0, 1}, 360, 360, 1, 0},
        {"right", 1, {10, 0, 0}, {0, 0, 1}, 1, 0, {0, 0, 1}, 360, 360, 0, 1},
        {"ahead", 1, {0, 0, 10}, {0, 0, 1}, 1, 0, {0, 0, 1}, 360, 360, kHalf, kHalf},
        {"behind", 1, {0, 0, -10}, {0, 0, 1}, 1, 0, {0, 0, 1}, 360, 360, kHalf, kHalf},
        {"above", 1, {0, 10, 0}, {0, 0, 1}, 1, 0, {0, 0, 1}, 360, 360, kHalf, kHalf},
        {"listener turned right", 1, {0, 0, 10}, {1, 0, 0}, 1, 0, {0, 0, 1}, 360, 360, 1, 0},
        {"half 3D", 1, {-10, 0, 0}, {0, 0, 1}, 0.5f, 0, {0, 0, 1}, 360, 360, 0.5f * kHalf + 0.5f, 0.5f * kHalf},
        {"mono spread 180", 1, {0, 0, 10}, {0, 0, 1}, 1, 180, {0, 0, 1}, 360, 360, kHalf, kHalf},
        {"stereo left", 2, {-10, 0, 0}, {0, 0, 1}, 1, 0, {0, 0, 1}, 360, 360, 1.5f * kHalf, 0},
        {"stereo ahead", 2, {0, 0, 10}, {0, 0, 1}, 1, 0, {0, 0, 1}, 360, 360, 0.75f, 0.75f},
        {"stereo spread 180", 2, {0, 0, 10}, {0, 0, 1}, 1, 180, {0, 0, 1}, 360, 360, 1, 0.5f},
        {"facing away", 1, {0, 0, 10}, {0, 0, 1}, 1, 0, {0, 0, 1}, 90, 180, 0.25f * kHalf, 0.25f * kHalf},
        {"facing the listener", 1, {0, 0, 10}, {0, 0, 1}, 1, 0, {0, 0, -1}, 90, 180, kHalf, kHalf},
        {"cone edge", 1, {0, 0, 10}, {0, 0, 1}, 1, 0, {1, 0, 0}, 90, 270, 0.625f * kHalf, 0.625f * kHalf},
        {"2D ignores the cone", 1, {0, 0, 10}, {0, 0, 1}, 0, 0, {0, 0, 1}, 90, 180, kHalf, kHalf},
    };
    for (const Case& c : cases)
    {
        OfflineSystem offline;
        std::vector<int16_t> values;
        // The second channel is half as loud as the first, so the output tells how much of each
        // reached a speaker.
        for (int f = 0; f < 4096; ++f)
            for (int ch = 0; ch < c.channels; ++ch)
                values.push_back(ch == 0 ? 16384 : 8192);
        Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(values, c.channels, 48000), LOOP_OFF | MODE_3D);
        Channel channel;
        offline.system->playSound(CHANNEL_FREE, sound, false, &channel);
        const VECTOR origin{0, 0, 0}, up{0, 1, 0};
        ASSERT_EQ(OK, offline.system->set3DListenerAttributes(0, &origin, nullptr, &c.forward, &up));
        ASSERT_EQ(OK, channel.set3DAttributes(&c.position, nullptr));
        ASSERT_EQ(OK, channel.set3DPanLevel(c.panLevel));
        ASSERT_EQ(OK, channel.set3DSpread(c.spread));
        ASSERT_EQ(OK, channel.set3DConeOrientation(&c.cone));
        ASSERT_EQ(OK, channel.set3DConeSettings(c.inside, c.outside, 0.25f));
        // The 3D gains are worked out in update. The check then reads frame 1000 of the following
        // block, when no ramp is running.
        offline.system->update();
        const std::vector<float> block = MixBlock(offline.system);
        // A stereo voice's second channel is half the first: "stereo
        // left" sums both into the left ((0.5 + 0.25) at the power of two
        // channels), "spread 180" keeps them apart.
        EXPECT_NEAR(0.5f * c.left, block[1000 * 2], 1e-5f) << c.name;
        EXPECT_NEAR(0.5f * c.right, block[1000 * 2 + 1], 1e-5f) << c.name;
    }
}

// A stereo voice whose channels carry the same sound is no louder in 3D
// than in 2D, wherever it sits and however far its channels spread: the
// speakers get the power of its two channels (0.5 for two at 0.5), and one
// straight ahead peaks at its 2D level, not 0.707.
TEST(KitVoices, AStereoVoiceIsNoLouderIn3DThanIn2D)
{
    // Plays a clip with 0.5 in both channels in a system of its own and returns the steady left
    // and right level. For a 2D voice the position, pan level and spread are not used.
    const auto mix = [](bool threeD, VECTOR position, float panLevel, float spread)
    {
        OfflineSystem offline;
        const std::vector<int16_t> values(4096 * 2, 16384);
        Sound* sound =
            offline.MemorySound(KitTest::Pcm16Wav(values, 2, 48000), LOOP_OFF | (threeD ? MODE_3D : MODE_2D));
        Channel channel;
        offline.system->playSound(CHANNEL_FREE, sound, false, &channel);
        if (threeD)
        {
            const VECTOR origin{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0};
            offline.system->set3DListenerAttributes(0, &origin, nullptr, &forward, &up);
            channel.set3DAttributes(&position, nullptr);
            channel.set3DPanLevel(panLevel);
            channel.set3DSpread(spread);
        }
        offline.system->update();
        const std::vector<float> block = MixBlock(offline.system);
        return std::pair<float, float>(block[1000 * 2], block[1000 * 2 + 1]);
    };
    const auto [flatLeft, flatRight] = mix(false, {}, 0, 0);
    EXPECT_NEAR(0.5f, flatLeft, 1e-5f);
    EXPECT_NEAR(0.5f, flatRight, 1e-5f);
    // Power is the sum of the squares, here 0.25 + 0.25 = 0.5.
    const float flatPower = flatLeft * flatLeft + flatRight * flatRight;
    const struct
    {
        const char* name;
        VECTOR position;
        float panLevel, spread;
    } cases[] = {
        {"ahead", {0, 0, 1}, 1, 0},
        {"on the listener", {0, 0, 0}, 1, 0},
        {"left", {-1, 0, 0}, 1, 0},
        {"ahead spread 90", {0, 0, 1}, 1, 90},
        {"ahead spread 180", {0, 0, 1}, 1, 180},
        {"right spread 360", {1, 0, 0}, 1, 360},
        {"half 3D, left", {-1, 0, 0}, 0.5f, 0},
    };
    for (const auto& c : cases)
    {
        const auto [left, right] = mix(true, c.position, c.panLevel, c.spread);
        const float power = left * left + right * right;
        EXPECT_LE(power, flatPower + 1e-5f) << c.name;
        // A voice fully in 3D must carry the same power as in 2D. A blend is held just to the
        // upper bound: "half 3D, left" averages (0.5, 0.5) with (0.7071, 0) to about (0.604,
        // 0.25), a power of 0.427.
        if (c.panLevel == 1)
        {
            EXPECT_NEAR(flatPower, power, 1e-5f) << c.name;
        }
    }
    // Power alone would allow an uneven split, so the levels are checked too. Each speaker gets
    // both channels at a gain of 0.7071 x 0.7071 = 0.5, and 0.25 + 0.25 is the 2D level.
    const auto [aheadLeft, aheadRight] = mix(true, {0, 0, 1}, 1, 0);
    EXPECT_NEAR(0.5f, aheadLeft, 1e-5f);
    EXPECT_NEAR(0.5f, aheadRight, 1e-5f);
}

TEST(KitVoices, ThreeDimensionalSettingsRefuseBadValues)
{
    OfflineSystem offline;
    Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(std::vector<int16_t>(64, 1), 1, 48000), MODE_3D);
    Channel channel;
    offline.system->playSound(CHANNEL_FREE, sound, true, &channel);
    // Spread is refused above 360 and below 0, a cone when its inner angle is wider than its outer
    // one or its outside volume is above 1. A NaN answers ERR_INVALID_FLOAT instead, so the caller
    // can tell a broken number from one out of range.
    EXPECT_EQ(ERR_INVALID_PARAM, channel.set3DSpread(361.0f));
    EXPECT_EQ(ERR_INVALID_PARAM, channel.set3DSpread(-1.0f));
    EXPECT_EQ(ERR_INVALID_FLOAT, channel.set3DSpread(std::nanf("")));
    EXPECT_EQ(ERR_INVALID_PARAM, channel.set3DConeSettings(200.0f, 100.0f, 0.5f));
    EXPECT_EQ(ERR_INVALID_PARAM, channel.set3DConeSettings(10.0f, 100.0f, 1.5f));
    const VECTOR bad{std::nanf(""), 0, 0};
    EXPECT_EQ(ERR_INVALID_FLOAT, channel.set3DConeOrientation(&bad));
    EXPECT_EQ(ERR_INVALID_FLOAT, offline.system->set3DListenerAttributes(0, nullptr, nullptr, &bad, nullptr));
    float inside = 0, outside = 0, volume = 0, spread = -1;
    // The refused calls must have changed nothing, so a new channel's defaults are read back: a
    // full cone, volume 1 and no spread.
    ASSERT_EQ(OK, channel.get3DConeSettings(&inside, &outside, &volume));
    ASSERT_EQ(OK, channel.get3DSpread(&spread));
    EXPECT_EQ(360.0f, inside);
    EXPECT_EQ(360.0f, outside);
    EXPECT_EQ(1.0f, volume);
    EXPECT_EQ(0.0f, spread);
}

// A channel's mode changes group by group: a loop change keeps it 3D, a
// 2D or 3D flag changes only that.
TEST(KitVoices, ModeChangesOnlyTheGroupsNamed)
{
    OfflineSystem offline;
    Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(StereoRamp(1000), 2, 48000), LOOP_OFF | MODE_3D);
    Channel channel;
    ASSERT_EQ(OK, offline.system->playSound(CHANNEL_FREE, sound, true, &channel));
    const VECTOR at{1, 2, 3};
    unsigned mode = 0;
    // The flag names just the loop group, so the 3D mode that the channel took from its sound has
    // to stay.
    ASSERT_EQ(OK, channel.setMode(LOOP_NORMAL));
    channel.getMode(&mode);
    // The mask picks out the flags under test; other mode bits are left unchecked.
    EXPECT_EQ(mode & (LOOP_NORMAL | MODE_3D), unsigned(LOOP_NORMAL | MODE_3D));
    EXPECT_EQ(OK, channel.set3DAttributes(&at, nullptr));
    ASSERT_EQ(OK, channel.setMode(MODE_2D));
    channel.getMode(&mode);
    // The 2D flag replaces the 3D one, as the two exclude each other, and looping set earlier
    // remains.
    EXPECT_EQ(mode & (LOOP_NORMAL | MODE_2D | MODE_3D), unsigned(LOOP_NORMAL | MODE_2D));
    // 3D attributes are tied to the channel's current mode: the same call answered OK while the
    // channel was 3D.
    EXPECT_EQ(ERR_NEEDS_3D, channel.set3DAttributes(&at, nullptr));
    ASSERT_EQ(OK, channel.setMode(MODE_3D | LOOP_OFF));
    channel.getMode(&mode);
    EXPECT_EQ(mode & (LOOP_OFF | LOOP_NORMAL | MODE_2D | MODE_3D), unsigned(LOOP_OFF | MODE_3D));
    ASSERT_EQ(OK, sound->setMode(MODE_3D));
    sound->getMode(&mode);
    EXPECT_NE(mode & LOOP_OFF, 0u) << "a sound's loop stays as it was";
}

TEST(KitGroups, VolumeMutePitchAndAudibility)
{
    OfflineSystem offline;
    std::vector<int16_t> values(8192 * 2, 16384);
    Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(values, 2, 48000));
    ChannelGroup *outer = nullptr, *inner = nullptr;
    offline.system->createChannelGroup("outer", &outer);
    offline.system->createChannelGroup("inner", &inner);
    // The voice will pass through inner, then outer, then the master, so the volumes multiply: 0.5
    // x 0.5 x 0.5 = 0.125.
    outer->addGroup(inner);
    Channel channel;
    offline.system->playSound(CHANNEL_FREE, sound, false, &channel);
    channel.setChannelGroup(inner);
    outer->setVolume(0.5f);
    inner->setVolume(0.5f);
    // The audibility factor weighs in the choice of virtual voices and must leave the level as it
    // is, which the exact value below confirms.
    inner->setAudibilityFactor(0.01f);
    std::vector<float> block = MixBlock(offline.system);
    EXPECT_EQ(0.125f, block[0]);
    std::vector<float> wave(1024);
    inner->getWaveData(wave.data(), 1024, 0);
    // The group's wave data is taken after its own volume but before outer's: 0.5 x 0.5 = 0.25.
    EXPECT_EQ(0.25f, wave[0]);
    outer->setMute(true);
    block = MixBlock(offline.system);
    EXPECT_EQ(0.0f, block[0]);
    outer->setMute(false);
    // Pitch passes down to the groups inside: a channel of inner now reads 2048 clip frames for a
    // block of 1024.
    outer->setPitch(2.0f);
    unsigned before = 0, after = 0;
    channel.getPosition(&before, TIMEUNIT_PCM);
    MixBlock(offline.system);
    channel.getPosition(&after, TIMEUNIT_PCM);
    EXPECT_EQ(2048u, after - before);
    int count = 0;
    inner->getNumChannels(&count);
    EXPECT_EQ(1, count);
}

namespace
{
// Together with PlusOne this gives a pair whose result depends on the order, so a swapped chain is
// heard in the first value.
RESULT TimesTwo(DSP_STATE*, float* in, float* out, unsigned length, int channels, int)
{
    for (unsigned i = 0; i < length * unsigned(channels); ++i)
        out[i] = in[i] * 2.0f;
    return OK;
}

// It also turns silence into 1, which lets it act as a sound source when it is played as a voice.
RESULT PlusOne(DSP_STATE*, float* in, float* out, unsigned length, int channels, int)
{
    for (unsigned i = 0; i < length * unsigned(channels); ++i)
        out[i] = in[i] + 1.0f;
    return OK;
}

// Makes a unit from a read callback alone; the zeroed description leaves its other callbacks null.
// The test that asks for the unit has to release it.
DSP* CustomDsp(System* system, DSP_READCALLBACK read)
{
    DSP_DESCRIPTION description{};
    std::strcpy(description.name, "test unit");
    description.read = read;
    DSP* dsp = nullptr;
    EXPECT_EQ(OK, system->createDSP(&description, &dsp));
    return dsp;
}
} // namespace

TEST(KitDsp, UnitsRunInTheOrderAdded)
{
    OfflineSystem offline;
    std::vector<int16_t> values(4096 * 2, 8192); // 0.25
    Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(values, 2, 48000));
    ChannelGroup* group = nullptr;
    offline.system->createChannelGroup("effects", &group);
    Channel channel;
    offline.system->playSound(CHANNEL_FREE, sound, false, &channel);
    channel.setChannelGroup(group);
    DSP* first = CustomDsp(offline.system, TimesTwo);
    DSP* second = CustomDsp(offline.system, PlusOne);
    ASSERT_EQ(OK, group->addDSP(first, nullptr));
    ASSERT_EQ(OK, group->addDSP(second, nullptr));
    // (0.25 x 2) + 1, not (0.25 + 1) x 2.
    EXPECT_EQ(1.5f, MixBlock(offline.system)[0]);
    // Bypass passes the audio on.
    first->setBypass(true);
    // Without the doubling, 0.25 + 1 is left.
    EXPECT_EQ(1.25f, MixBlock(offline.system)[0]);
    first->setBypass(false);
    // An inactive head silences everything below it.
    DSP* head = nullptr;
    group->getDSPHead(&head);
    // The clip has four blocks and the test mixes five. While the head is inactive the voice below
    // it is not read, which leaves a block of the clip for the last check.
    head->setActive(false);
    EXPECT_EQ(0.0f, MixBlock(offline.system)[0]);
    head->setActive(true);
    // The connection from the group head to the master scales by its mix.
    DSPConnection* connection = nullptr;
    DSP* output = nullptr;
    // The head's first output is the master side. The connection between them has a mix of its
    // own, apart from the group's volume.
    ASSERT_EQ(OK, head->getOutput(0, &output, &connection));
    connection->setMix(0.25f);
    // A new mix holds from the first value of the block, without a ramp: 1.5 x 0.25 = 0.375.
    EXPECT_EQ(1.5f * 0.25f, MixBlock(offline.system)[0]);
    // The unit already feeds the head, so taking the head as its input would close a loop in the
    // graph. Such a connection is refused.
    EXPECT_EQ(ERR_DSP_CONNECTION, first->addInput(head, nullptr));
    // Releasing a unit in the middle of the chain joins its neighbours, so the group still sounds:
    // 0.25 x 2 = 0.5 once the mix is back at 1.
    EXPECT_EQ(OK, second->release());
    connection->setMix(1.0f);
    EXPECT_EQ(0.5f, MixBlock(offline.system)[0]);
    first->release();
}

TEST(KitDsp, PlayedUnitIsAVoice)
{
    OfflineSystem offline;
    // A played unit has no input signal, so PlusOne gives a steady 1.0. The channel's volume and
    // pause then act on it as on a sound.
    DSP* source = CustomDsp(offline.system, PlusOne);
    Channel channel;
    ASSERT_EQ(OK, offline.system->playDSP(CHANNEL_FREE, source, false, &channel));
    channel.setVolume(0.5f);
    EXPECT_EQ(0.5f, MixBlock(offline.system)[0]);
    channel.setPaused(true);
    EXPECT_EQ(0.0f, MixBlock(offline.system)[0]);
    // The voice is stopped before the unit it plays is released.
    channel.stop();
    source->release();
}

TEST(KitSounds, LockGivesTwoPartsPastTheEnd)
{
    OfflineSystem offline;
    std::vector<int16_t> values(100);
    for (int i = 0; i < 100; ++i)
        values[size_t(i)] = int16_t(i);
    Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(values, 1, 48000));
    void *p1 = nullptr, *p2 = nullptr;
    unsigned l1 = 0, l2 = 0;
    // Offsets and lengths are in bytes. The sample has 200, so 40 from offset 180 make 20 up to
    // the end and 20 more from the start.
    ASSERT_EQ(OK, sound->lock(90 * 2, 20 * 2, &p1, &p2, &l1, &l2));
    EXPECT_EQ(20u, l1);
    EXPECT_EQ(20u, l2);
    int16_t v;
    std::memcpy(&v, p1, 2);
    EXPECT_EQ(90, v);
    std::memcpy(&v, p2, 2);
    // The second part begins with the sample's first value.
    EXPECT_EQ(0, v);
    // A sound takes one lock at a time, even for a range that is free of the first.
    EXPECT_EQ(ERR_ALREADY_LOCKED, sound->lock(0, 2, &p1, &p2, &l1, &l2));
    v = 1234;
    std::memcpy(p2, &v, 2);
    ASSERT_EQ(OK, sound->unlock(p1, p2, l1, l2));
    // The write through the second part must be in the sample itself, at frame 0. A range that
    // does not pass the end has no second part, so its pointer is null.
    ASSERT_EQ(OK, sound->lock(0, 2, &p1, &p2, &l1, &l2));
    std::memcpy(&v, p1, 2);
    EXPECT_EQ(1234, v);
    EXPECT_EQ(nullptr, p2);
    sound->unlock(p1, p2, l1, l2);
    // Offset 200 is the first byte past the sample.
    EXPECT_EQ(ERR_INVALID_PARAM, sound->lock(200, 2, &p1, &p2, &l1, &l2));
    // The low 32 bits of this offset are 0. Cut to 32 bits it would pass as the start of the
    // sample.
    EXPECT_EQ(ERR_INVALID_PARAM, sound->lock(uint64_t(1) << 40, 2, &p1, &p2, &l1, &l2));
}

namespace
{
// Bytes outstanding per memory type through the counting callbacks.
int64_t g_Outstanding[4] = {};
// Sample data, stream decoding and DSP buffers have slots 1 to 3; every other type shares slot 0.
int Slot(unsigned type)
{
    return type == MEMORY_SAMPLEDATA ? 1 : type == MEMORY_STREAM_DECODE ? 2 : type == MEMORY_DSP_OUTPUTBUFFER ? 3 : 0;
}
void* CountingAlloc(unsigned size, unsigned type)
{
    // The free callback gets no size, so the size is kept in front of the block. The header takes
    // 16 bytes, more than the number needs, so that the returned address keeps malloc's alignment.
    void* block = std::malloc(size + 16);
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, &size, sizeof(size));
    g_Outstanding[Slot(type)] += size;
    return static_cast<char*>(block) + 16;
}
void CountingFree(void* block, unsigned type)
{
    unsigned size = 0;
    std::memcpy(&size, static_cast<char*>(block) - 16, sizeof(size));
    // The size is taken off the slot of the type given here. A block freed under a type with
    // another slot would leave one slot above zero and one below, and the test would see both.
    g_Outstanding[Slot(type)] -= size;
    std::free(static_cast<char*>(block) - 16);
}
} // namespace

// The kit's sample data and DSP buffers come from the memory callbacks, by
// type, and all of it is given back when the system goes; the callbacks are
// refused while a system exists.
TEST(KitSounds, MemoryComesFromTheCallbacksByType)
{
    // The callbacks have to be in place before the first system is created, since a living system
    // blocks any change.
    ASSERT_EQ(OK, Memory_Initialize(nullptr, 0, &CountingAlloc, nullptr, &CountingFree, MEMORY_ALL));
    {
        OfflineSystem offline;
        EXPECT_EQ(ERR_INITIALIZED, Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, MEMORY_ALL));
        Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(std::vector<int16_t>(100, 7), 1, 48000));
        ASSERT_NE(nullptr, sound);
        // 100 values of two bytes. The kit may ask for more than the bare data, so this is a lower
        // bound.
        EXPECT_GE(g_Outstanding[1], 200);
        Channel channel;
        ASSERT_EQ(OK, offline.system->playSound(CHANNEL_FREE, sound, false, &channel));
        MixBlock(offline.system);
        // One stereo block in float: 1024 x 2 x 4 = 8192 bytes.
        EXPECT_GE(g_Outstanding[3], int64_t(1024 * 2 * sizeof(float)));
        EXPECT_EQ(OK, sound->release());
    }
    // The system has been destroyed with the scope above, so each type must be back at zero.
    for (int64_t outstanding : g_Outstanding)
        EXPECT_EQ(0, outstanding);
    // Back to the C heap; blocks made before stay with their own routine.
    EXPECT_EQ(OK, Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, MEMORY_ALL));
}

TEST(KitSounds, BadDataAnswersItsResult)
{
    OfflineSystem offline;
    const std::vector<uint8_t> wav = KitTest::Pcm16Wav(StereoRamp(100), 2, 48000);
    std::vector<float> wave(2000, 0.25f);
    const std::vector<uint8_t> ogg = KitTest::OggVorbis(wave, 1, 48000);
    struct Case
    {
        std::vector<uint8_t> bytes;
        RESULT result;
    };
    std::vector<uint8_t> mpeg = {0xFF, 0xFB, 0x90, 0x00, 0, 0, 0, 0};
    std::vector<uint8_t> tracker(1100, 0);
    std::memcpy(tracker.data(), "IMPM", 4);
    // Cut files of a supported kind answer ERR_FILE_BAD, while kinds the kit does not decode
    // answer ERR_FORMAT.
    const Case cases[] = {
        {std::vector<uint8_t>(wav.begin(), wav.begin() + 30), ERR_FILE_BAD},
        {std::vector<uint8_t>(wav.begin(), wav.end() - 10), ERR_FILE_BAD},
        {std::vector<uint8_t>(ogg.begin(), ogg.begin() + 40), ERR_FILE_BAD},
        {mpeg, ERR_FORMAT},
        {tracker, ERR_FORMAT},
    };
    for (const Case& c : cases)
    {
        CREATESOUNDEXINFO ex{};
        ex.cbsize = sizeof(ex);
        ex.length = c.bytes.size();
        Sound* sound = nullptr;
        // With OPENMEMORY the name argument points to the clip's bytes, which are not a zero-ended
        // string, so the length in ex is what bounds them.
        EXPECT_EQ(c.result, offline.system->createSound(reinterpret_cast<const char*>(c.bytes.data()),
                                                        OPENMEMORY | CREATESAMPLE, &ex, &sound));
        // A failed blocking call leaves no sound behind. The non-blocking one below does create a
        // sound, which the test must release although it failed to load.
        EXPECT_EQ(nullptr, sound);
        // Non-blocking: the sound exists in the error state and will not play.
        ASSERT_EQ(OK, offline.system->createSound(reinterpret_cast<const char*>(c.bytes.data()),
                                                  OPENMEMORY | CREATESAMPLE | NONBLOCKING, &ex, &sound));
        int state = -1;
        // A non-blocking create answers OK before the outcome counts, so the failure has to be
        // read from the open state.
        sound->getOpenState(&state, nullptr, nullptr);
        EXPECT_EQ(OPENSTATE_ERROR, state);
        Channel channel;
        EXPECT_NE(OK, offline.system->playSound(CHANNEL_FREE, sound, false, &channel));
        sound->release();
    }
    CREATESOUNDEXINFO small{};
    // A structure size the kit does not accept is refused as a bad parameter, not as a bad file.
    small.cbsize = 136;
    Sound* sound = nullptr;
    EXPECT_EQ(ERR_INVALID_PARAM, offline.system->createSound("x", OPENMEMORY, &small, &sound));
    EXPECT_EQ(ERR_FILE_NOT_FOUND, offline.system->createSound("/nonexistent/clip.wav", CREATESAMPLE, nullptr, &sound));
}

namespace
{
// Written by the stream thread while the test thread reads them.
std::atomic<std::thread::id> g_ReadThread;
std::atomic<int> g_StreamFrame = 0;
// The count runs on from call to call, so the values join up over any split into reads: two reads
// of 256 give 0 to 255 and 256 to 511. A skipped or repeated read would break the sequence. The
// remainder keeps the values below 1000.
RESULT CountingPcm(Sound*, void* data, unsigned bytes)
{
    g_ReadThread = std::this_thread::get_id();
    auto* values = static_cast<int16_t*>(data);
    for (unsigned i = 0; i < bytes / 2; ++i)
        values[i] = int16_t(g_StreamFrame++ % 1000);
    return OK;
}
} // namespace

TEST(KitSounds, UserStreamIsReadOnTheStreamThread)
{
    OfflineSystem offline;
    g_StreamFrame = 0;
    // A default id belongs to no thread. If it were still there after mixing, the callback would
    // not have run at all.
    g_ReadThread = std::thread::id();
    CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    ex.length = 0xFFFFFFFF;
    ex.numchannels = 1;
    ex.defaultfrequency = 48000;
    ex.format = SOUND_FORMAT_PCM16;
    // The decode buffer is smaller than a mix block, so a block needs several reads.
    ex.decodebuffersize = 256;
    ex.pcmreadcallback = CountingPcm;
    Sound* sound = nullptr;
    ASSERT_EQ(OK, offline.system->createSound(nullptr, OPENUSER | CREATESTREAM | LOOP_NORMAL, &ex, &sound));
    Channel channel;
    ASSERT_EQ(OK, offline.system->playSound(CHANNEL_FREE, sound, false, &channel));
    std::vector<float> block = MixBlock(offline.system);
    // The second block is the one compared, as it shows that the stream carries on without a gap:
    // its first value is 1024 mod 1000 = 24.
    block = MixBlock(offline.system);
    EXPECT_NE(std::thread::id(), g_ReadThread.load());
    EXPECT_NE(std::this_thread::get_id(), g_ReadThread.load());
    // Frame f of the second block is value (1024 + f) mod 1000, panned mono.
    for (size_t f = 0; f < 1024; ++f)
        ASSERT_NEAR(float((1024 + f) % 1000) / 32768.0f * 0.70710678f, block[f * 2], 1e-6f) << f;
    sound->release();
}

TEST(KitSounds, UserSampleIsFilledAtCreation)
{
    OfflineSystem offline;
    g_StreamFrame = 0;
    CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    // 100 mono frames of two bytes each.
    ex.length = 100 * 2;
    ex.numchannels = 1;
    ex.defaultfrequency = 22050;
    ex.format = SOUND_FORMAT_PCM16;
    ex.pcmreadcallback = CountingPcm;
    Sound* sound = nullptr;
    ASSERT_EQ(OK, offline.system->createSound(nullptr, OPENUSER | CREATESAMPLE, &ex, &sound));
    // For a sample the callback runs on the thread that calls createSound, and before that call
    // returns; a stream uses its own thread.
    EXPECT_EQ(std::this_thread::get_id(), g_ReadThread.load());
    unsigned length = 0;
    sound->getLength(&length, TIMEUNIT_PCM);
    EXPECT_EQ(100u, length);
    float frequency = 0;
    // The frequency in the description becomes the sound's default, kept as it is and not
    // converted to the output's 48000.
    sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    EXPECT_EQ(22050.0f, frequency);
}

TEST(KitSystem, SetUpOperations)
{
    unsigned level = 0;
    EXPECT_EQ(OK, Debug_SetLevel(0x09000000));
    EXPECT_EQ(OK, Debug_GetLevel(&level));
    EXPECT_EQ(0x09000000u, level);
    auto alloc = [](unsigned size, unsigned) { return std::malloc(size); };
    auto release = [](void* p, unsigned) { std::free(p); };
    EXPECT_EQ(OK, Memory_Initialize(nullptr, 0, alloc, nullptr, release, 0));
    // An allocation routine without a matching free is refused, as its blocks could not be given
    // back. Both left null is accepted elsewhere and means the C heap.
    EXPECT_EQ(ERR_INVALID_PARAM, Memory_Initialize(nullptr, 0, alloc, nullptr, nullptr, 0));
    {
        OfflineSystem offline;
        // Memory is set up before any system exists.
        EXPECT_EQ(ERR_INITIALIZED, Memory_Initialize(nullptr, 0, alloc, nullptr, release, 0));
        // Settings are fixed once the system runs.
        EXPECT_EQ(ERR_INITIALIZED, offline.system->setDSPBufferSize(512, 4));
        // The settings must still be those the system was started with, so the refused change to
        // 512 left no trace.
        unsigned length = 0;
        int buffers = 0, rate = 0, format = 0, channels = 0;
        offline.system->getDSPBufferSize(&length, &buffers);
        offline.system->getSoftwareFormat(&rate, &format, &channels, nullptr, nullptr, nullptr);
        EXPECT_EQ(1024u, length);
        EXPECT_EQ(4, buffers);
        EXPECT_EQ(48000, rate);
        EXPECT_EQ(2, channels);
        unsigned version = 0;
        offline.system->getVersion(&version);
        EXPECT_EQ(kKitVersion, version);
    }
    // Created but not started: calls that need the mixer answer ERR_UNINITIALIZED. Settings are
    // open but their values are checked, so a block of 10 frames is refused. Release works without
    // an init.
    System* fresh = nullptr;
    System_Create(&fresh);
    EXPECT_EQ(ERR_UNINITIALIZED, fresh->update());
    Sound* sound = nullptr;
    EXPECT_EQ(ERR_UNINITIALIZED, fresh->createSound("x", CREATESAMPLE, nullptr, &sound));
    EXPECT_EQ(ERR_INVALID_PARAM, fresh->setDSPBufferSize(10, 4));
    fresh->release();
}

TEST(KitVoices, LoopCountAndLoopPoints)
{
    OfflineSystem offline;
    const std::vector<int16_t> values = StereoRamp(1000);
    Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(values, 2, 48000), LOOP_NORMAL);
    // Frames 100..199 loop once more, then the sample plays on to its end.
    ASSERT_EQ(OK, sound->setLoopPoints(100, TIMEUNIT_PCM, 199, TIMEUNIT_PCM));
    // The end point is included in the loop, so 999 is the last one allowed here. The refused call
    // leaves 100 to 199 in force, as the playback below shows.
    EXPECT_EQ(ERR_INVALID_PARAM, sound->setLoopPoints(10, TIMEUNIT_PCM, 1000, TIMEUNIT_PCM));
    Channel channel;
    offline.system->playSound(CHANNEL_FREE, sound, false, &channel);
    // A count of 1 means one repeat after the first pass, not one pass in all.
    channel.setLoopCount(1);
    const std::vector<float> block = MixBlock(offline.system);
    auto left = [&](size_t frame) { return values[frame * 2] / 32768.0f; };
    // Block frames 0 to 199 are the clip's own, 200 to 299 repeat clip frames 100 to 199, and from
    // 300 on the clip runs 100 frames behind the block.
    EXPECT_EQ(left(199), block[199 * 2]);
    EXPECT_EQ(left(100), block[200 * 2]);
    EXPECT_EQ(left(199), block[299 * 2]);
    EXPECT_EQ(left(200), block[300 * 2]);
    // 200 + 100 frames played before frame 200: frame 999 lands on 1023 + 76.
    EXPECT_EQ(left(923), block[1023 * 2]);
}

namespace
{
// Starts at a value that no seek delivers, so a callback that did not run is noticed.
int g_Position = -1;
int g_Resets = 0;
RESULT RememberPosition(DSP_STATE*, unsigned position)
{
    g_Position = int(position);
    return OK;
}
RESULT CountReset(DSP_STATE*)
{
    ++g_Resets;
    return OK;
}
// Gives an index-dependent value, so a wrong index shows. It is told no size for the text, which
// is why the text is short enough for the caller's 16 characters.
RESULT NamedValue(DSP_STATE*, int index, float* value, char* text)
{
    *value = float(index) * 10.0f;
    std::strcpy(text, "ten");
    return OK;
}
} // namespace

TEST(KitDsp, DescriptionCallbacks)
{
    OfflineSystem offline;
    DSP_DESCRIPTION description{};
    // Allows the indices 0 and 1. Index 2 is refused further down, although NamedValue would
    // answer any index.
    description.numparameters = 2;
    description.setposition = RememberPosition;
    description.reset = CountReset;
    description.getparameter = NamedValue;
    DSP* dsp = nullptr;
    ASSERT_EQ(OK, offline.system->createDSP(&description, &dsp));
    Channel channel;
    offline.system->playDSP(CHANNEL_FREE, dsp, false, &channel);
    // A channel that plays a unit has no clip to seek in, so the position is handed to the unit's
    // callback unchanged.
    EXPECT_EQ(OK, channel.setPosition(480, TIMEUNIT_PCM));
    EXPECT_EQ(480, g_Position);
    // Zeroed here so that just the explicit reset below is counted.
    g_Resets = 0;
    EXPECT_EQ(OK, dsp->reset());
    EXPECT_EQ(1, g_Resets);
    float value = 0;
    char text[16];
    EXPECT_EQ(OK, dsp->getParameter(1, &value, text, sizeof(text)));
    EXPECT_EQ(10.0f, value);
    EXPECT_STREQ("ten", text);
    EXPECT_EQ(ERR_INVALID_PARAM, dsp->getParameter(2, &value));
    EXPECT_EQ(ERR_INVALID_FLOAT, dsp->setParameter(0, std::nanf("")));
    channel.stop();
    dsp->release();
}

namespace
{
// The peak of the master output over the last of four blocks of a sine.
float FilteredPeak(int type, float cutoff, double frequency)
{
    OfflineSystem offline;
    std::vector<int16_t> values;
    for (int f = 0; f < 48000; ++f)
    {
        const int16_t v = int16_t(std::lround(16384.0 * std::sin(2 * M_PI * frequency * f / 48000.0)));
        values.push_back(v);
        values.push_back(v);
    }
    Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(values, 2, 48000));
    ChannelGroup* group = nullptr;
    offline.system->createChannelGroup("filtered", &group);
    DSP* dsp = nullptr;
    EXPECT_EQ(OK, offline.system->createDSPByType(type, &dsp));
    // Parameter 0 is the cutoff frequency for both filter types used here.
    dsp->setParameter(0, cutoff);
    group->addDSP(dsp, nullptr);
    Channel channel;
    offline.system->playSound(CHANNEL_FREE, sound, false, &channel);
    channel.setChannelGroup(group);
    std::vector<float> block;
    // Each block replaces the one before, so the peak comes from the fourth. The first three, 64
    // ms of sound, give the filter's start-up time to die away.
    for (int i = 0; i < 4; ++i)
        block = MixBlock(offline.system);
    float peak = 0;
    for (float v : block)
        peak = std::max(peak, std::fabs(v));
    return peak;
}
} // namespace

TEST(KitDsp, BuiltInFilters)
{
    // A 100 Hz sine passes a 2 kHz low-pass; a 10 kHz one is cut to under a tenth.
    EXPECT_NEAR(0.5f, FilteredPeak(DSP_TYPE_LOWPASS, 2000.0f, 100.0), 0.01f);
    // The sine's amplitude is 0.5, so the limit of 0.05 is a tenth of it. The high-pass checks
    // mirror these with the same cutoff.
    EXPECT_LT(FilteredPeak(DSP_TYPE_LOWPASS, 2000.0f, 10000.0), 0.05f);
    EXPECT_NEAR(0.5f, FilteredPeak(DSP_TYPE_HIGHPASS, 2000.0f, 10000.0), 0.01f);
    EXPECT_LT(FilteredPeak(DSP_TYPE_HIGHPASS, 2000.0f, 100.0), 0.05f);
}

TEST(KitDsp, BuiltInEchoAndDistortion)
{
    OfflineSystem offline;
    std::vector<int16_t> impulse(4096 * 2, 0);
    // A single loud frame in both channels; the rest is silence, so anything heard later comes
    // from the unit.
    impulse[0] = impulse[1] = 16384;
    Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(impulse, 2, 48000));
    ChannelGroup* group = nullptr;
    offline.system->createChannelGroup("echoed", &group);
    DSP* echo = nullptr;
    offline.system->createDSPByType(DSP_TYPE_ECHO, &echo);
    echo->setParameter(0, 10.0f); // 480 frames
    echo->setParameter(1, 0.5f);
    echo->setParameter(4, 0.5f); // wet
    group->addDSP(echo, nullptr);
    Channel channel;
    offline.system->playSound(CHANNEL_FREE, sound, false, &channel);
    channel.setChannelGroup(group);
    const std::vector<float> block = MixBlock(offline.system);
    // The dry impulse passes at full level. The first echo is 0.5 x 0.5 (wet) = 0.25, and the
    // second is halved once more by the decay of 0.5, giving 0.125.
    EXPECT_EQ(0.5f, block[0]);
    EXPECT_EQ(0.25f, block[480 * 2]);
    EXPECT_EQ(0.125f, block[960 * 2]);
    // The echo repeats the single frame without smearing it over its neighbours.
    EXPECT_EQ(0.0f, block[481 * 2]);
    // Distortion at level 0.5 maps 0.5 to 3 x 0.5 / (1 + 2 x 0.5) = 0.75.
    DSP* distortion = nullptr;
    offline.system->createDSPByType(DSP_TYPE_DISTORTION, &distortion);
    float level = 0;
    distortion->getParameter(0, &level);
    EXPECT_EQ(0.5f, level);
    // With the echo passed by, the distortion gets the bare impulse of 0.5.
    echo->setBypass(true);
    group->addDSP(distortion, nullptr);
    // The impulse is the clip's first frame, so the clip has to go back to the start to be heard
    // again.
    channel.setPosition(0, TIMEUNIT_PCM);
    EXPECT_EQ(0.75f, MixBlock(offline.system)[0]);
}

TEST(KitDsp, BuiltInChorusAndReverbAndUnsupportedTypes)
{
    OfflineSystem offline;
    DSP* dsp = nullptr;
    EXPECT_EQ(ERR_UNSUPPORTED, offline.system->createDSPByType(2, &dsp));
    // A refused type must leave the caller's pointer as it was.
    EXPECT_EQ(nullptr, dsp);
    EXPECT_EQ(ERR_UNSUPPORTED, offline.system->createDSPByType(998, &dsp));

    std::vector<int16_t> impulse(4096 * 2, 0);
    impulse[0] = impulse[1] = 16384;
    Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(impulse, 2, 48000));
    ChannelGroup* group = nullptr;
    offline.system->createChannelGroup("effects", &group);
    // A chorus tap without modulation is a plain delay of its delay time.
    DSP* chorus = nullptr;
    ASSERT_EQ(OK, offline.system->createDSPByType(DSP_TYPE_CHORUS, &chorus));
    // No dry signal, one tap at full level and the others off, a delay of 10 ms, and no rate or
    // depth. At 48 kHz the impulse therefore comes out once, 480 frames late and at its own level.
    const float chorusSettings[7] = {0.0f, 1.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f};
    for (int i = 0; i < 7; ++i)
        chorus->setParameter(i, chorusSettings[i]);
    group->addDSP(chorus, nullptr);
    Channel channel;
    offline.system->playSound(CHANNEL_FREE, sound, false, &channel);
    channel.setChannelGroup(group);
    std::vector<float> block = MixBlock(offline.system);
    EXPECT_EQ(0.0f, block[0]);
    EXPECT_EQ(0.5f, block[480 * 2]);

    // The reverb's default room is silent: the dry signal passes alone. With
    // a room it leaves a tail once the impulse has passed.
    chorus->setBypass(true);
    DSP* reverb = nullptr;
    ASSERT_EQ(OK, offline.system->createDSPByType(DSP_TYPE_SFXREVERB, &reverb));
    group->addDSP(reverb, nullptr);
    channel.setPosition(0, TIMEUNIT_PCM);
    block = MixBlock(offline.system);
    EXPECT_EQ(0.5f, block[0]);
    // Value 2000 is the left side of frame 1000, well after the impulse.
    EXPECT_EQ(0.0f, block[2000]);
    reverb->setParameter(1, 0.0f); // room
    reverb->setParameter(7, 0.0f); // reverb level
    reverb->setParameter(3, 2.0f); // decay time
    channel.setPosition(0, TIMEUNIT_PCM);
    // The block with the impulse is thrown away, so that the dry signal does not count as tail.
    MixBlock(offline.system);
    float tail = 0.0f;
    for (int i = 0; i < 8; ++i)
        for (float v : MixBlock(offline.system))
            tail = std::max(tail, std::fabs(v));
    // The tail must be audible yet stay below the impulse that caused it; a room that built up
    // instead of dying away would pass the upper bound.
    EXPECT_GT(tail, 0.001f);
    EXPECT_LT(tail, 0.5f);
}

// A 3D reverb is heard by the listener's distance to it: fully inside its
// minimum distance, not past its maximum, linearly between (its wet signal
// then scaled by the weight); a voice sends at its reverb level. A short
// click rings on in the room after the voice has ended.
TEST(KitReverbs, ReverbsAreBlendedByTheListenersDistance)
{
    struct Case
    {
        const char* name;
        float listenerX;
        int sendRoom; // the voice's reverb level, mB
        float scale;  // of the tail heard at full weight and send
    };
    // The reverb reaches fully to 10 units and ends at 20, so a listener at 15 hears (20 - 15) /
    // (20 - 10) = 0.5 of it. Levels are in hundredths of a decibel: -602 is a gain of 10^(-602 /
    // 2000) = 0.50003, and -10000 counts as silence.
    const Case cases[] = {
        {"inside", 0.0f, 0, 1.0f},
        {"halfway", 15.0f, 0, 0.5f},
        {"outside", 25.0f, 0, 0.0f},
        {"no send", 0.0f, -10000, 0.0f},
        {"send -602 mB", 0.0f, -602, 0.50003f},
    };
    // Filled by the first case, which hears the room at full weight and full send. That case must
    // stay first in the table, because the others are measured against it.
    std::vector<float> reference;
    for (const Case& c : cases)
    {
        OfflineSystem offline;
        std::vector<int16_t> click(256, 16384);
        Sound* sound = offline.MemorySound(KitTest::Pcm16Wav(click, 1, 48000));
        Reverb* reverb = nullptr;
        ASSERT_EQ(OK, offline.system->createReverb(&reverb));
        REVERB_PROPERTIES room{};
        room.Room = -1000;
        room.DecayTime = 1.5f;
        room.DecayHFRatio = 0.83f;
        room.Reflections = -2602;
        room.ReflectionsDelay = 0.007f;
        room.Reverb = 200;
        room.ReverbDelay = 0.011f;
        room.Diffusion = 100.0f;
        room.Density = 100.0f;
        room.HFReference = 5000.0f;
        const VECTOR origin{0, 0, 0}, listener{c.listenerX, 0, 0};
        ASSERT_EQ(OK, reverb->setProperties(&room));
        ASSERT_EQ(OK, reverb->set3DAttributes(&origin, 10.0f, 20.0f));
        ASSERT_EQ(OK, reverb->setActive(true));
        ASSERT_EQ(OK, offline.system->set3DListenerAttributes(0, &listener, nullptr, nullptr, nullptr));
        Channel channel;
        // Started paused, so the reverb level is in place before the first frame is mixed. A click
        // sent at the default level would falsify the tail.
        ASSERT_EQ(OK, offline.system->playSound(CHANNEL_FREE, sound, true, &channel));
        REVERB_CHANNELPROPERTIES send{0, c.sendRoom, 0, nullptr};
        ASSERT_EQ(OK, channel.setReverbProperties(&send));
        ASSERT_EQ(OK, channel.setPaused(false));
        std::vector<float> tail;
        // 4096 frames, of which the click takes the first 256; the voice ends early in the first
        // block and the room sounds on alone.
        for (int block = 0; block < 4; ++block)
        {
            const std::vector<float> mixed = MixBlock(offline.system);
            tail.insert(tail.end(), mixed.begin(), mixed.end());
        }
        // The click itself (frames 0-255) passes dry whatever the reverb.
        EXPECT_NEAR(0.5f * 0.70710678f, tail[0], 1e-6f) << c.name;
        double energy = 0.0;
        // Value 512 is the left side of frame 256, the first after the click, so the sum holds no
        // dry signal.
        for (size_t i = 512; i < tail.size(); ++i)
            energy += double(tail[i]) * tail[i];
        if (reference.empty())
        {
            reference = tail;
            EXPECT_GT(energy, 1e-4) << "the room rings on";
            continue;
        }
        // The click and the room are the same in each case, so the tail must be the reference
        // scaled by one factor, value by value. Comparing the energy alone would let a different
        // tail of equal loudness pass.
        for (size_t i = 512; i < tail.size(); ++i)
            ASSERT_NEAR(reference[i] * c.scale, tail[i], 1e-5f) << c.name << " value " << i;
        reverb->release();
    }
}
