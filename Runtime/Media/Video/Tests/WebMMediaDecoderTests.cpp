/*
 * Runs WebMMediaDecoder on small WebM files written in memory by WriteWebMTestFile. Most tests
 * describe a file in a WebMTestFile, open its bytes through OpenBytes, then decode and compare the
 * frame index and the centre pixel. Clips from RedThenGreen change colour half-way, so the colour
 * tells which part of the clip a picture came from. Several tests open the same decoder again,
 * which must replace what the previous file left in it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "Runtime/Media/Video/VideoByteSource.h"
#include "Runtime/Media/Video/backends/WebMMediaDecoder.h"
#include "Runtime/Rendering/Image/Image.h"
#include "Tools/Media/WebMTestWriter.h"
#include "Tools/Testing/TemporaryFolder.h"

namespace
{
// The source keeps its own copy of the bytes, so a temporary vector can be passed. Offset 0 and
// size 0 take the whole vector.
std::unique_ptr<VideoByteSource> BytesSource(const std::vector<uint8_t>& bytes)
{
    auto source = std::make_unique<VideoMemorySource>();
    source->OpenFromBytes(bytes.data(), bytes.size(), 0, 0);
    return source;
}

// The decoder takes ownership of the source. Without requested, the file alone decides the alpha
// layout.
bool OpenBytes(WebMMediaDecoder& decoder, const std::vector<uint8_t>& bytes, const VideoMediaInfo* requested = nullptr)
{
    return decoder.OpenSource(BytesSource(bytes), requested);
}

// Frames from frames / 2 on are green: 20 frames give ten red entries and one green. The list is
// then shorter than the clip, and the tests expect its last colour to hold to the end.
WebMTestFile RedThenGreen(int frames, double rate)
{
    WebMTestFile file;
    file.frameCount = frames;
    file.timeRate = rate;
    file.defaultDurationNs = uint64_t(1e9 / rate);
    file.colors.assign(size_t(frames / 2), WebMTestFile::Color{255, 0, 0});
    file.colors.push_back(WebMTestFile::Color{0, 255, 0});
    return file;
}

// The centre pixel of an RGBA image.
const uint8_t* Centre(const Image& image)
{
    // Four bytes a pixel, so the image must be RGBA32. For 64 x 48 this is row 24, byte 128.
    return image.GetRowPtr(image.GetHeight() / 2) + (image.GetWidth() / 2) * 4;
}

TEST(WebMMediaDecoderTest, FrameRateAndCountFromTheFile)
{
    const struct
    {
        uint64_t defaultDurationNs;
        double durationMs;
        double rate;
        int64_t frames;
    } cases[] = {
        {33366700, 10000.0, 29.97, 290}, // the rate enters the count as its integer part
        {40000000, 2000.0, 25.0, 50},
    };
    for (const auto& c : cases)
    {
        WebMTestFile file;
        // Four frames are written, yet 290 and 50 are expected: the count comes from the duration
        // and the rate, not from the blocks. The first case is 29 * 10 s = 290, the second 25 * 2
        // s = 50.
        file.frameCount = 4;
        file.defaultDurationNs = c.defaultDurationNs;
        file.durationMs = c.durationMs;
        WebMMediaDecoder decoder;
        ASSERT_TRUE(OpenBytes(decoder, WriteWebMTestFile(file)));
        EXPECT_NEAR(decoder.GetMediaInfo().GetFrameRate(), c.rate, 1e-3);
        EXPECT_EQ(decoder.GetFrameCount(), c.frames);
        EXPECT_EQ(int64_t(decoder.GetMediaInfo().GetFrameCount()), c.frames);
    }
}

TEST(WebMMediaDecoderTest, TimesAndFramesAt25FramesPerSecond)
{
    WebMTestFile file;
    file.frameCount = 4;
    file.defaultDurationNs = 40000000;
    file.durationMs = 4000.0;
    WebMMediaDecoder decoder;
    ASSERT_TRUE(OpenBytes(decoder, WriteWebMTestFile(file)));
    EXPECT_EQ(decoder.GetFrameAtTime(1.0), 25);
    EXPECT_DOUBLE_EQ(decoder.GetTimeOfFrame(50), 2.0);
    EXPECT_DOUBLE_EQ(decoder.GetLength(), 4.0);
    int64_t first = -1, end = -1;
    // The end is exclusive: 4 s at 25 frames per second are frames 0 to 99, so it is 100.
    decoder.GetFrameRange(first, end);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 100);
}

TEST(WebMMediaDecoderTest, RateIsEstimatedFromBlockTimesWithoutDefaultDuration)
{
    WebMTestFile file;
    file.frameCount = 40;
    // With no default duration the spacing of the blocks, 40 ms at this rate, is what gives 25
    // frames per second.
    file.timeRate = 25.0;
    WebMMediaDecoder decoder;
    ASSERT_TRUE(OpenBytes(decoder, WriteWebMTestFile(file)));
    EXPECT_NEAR(decoder.GetMediaInfo().GetFrameRate(), 25.0, 0.01);
    // The estimate rewound the walk: the first frame decodes first.
    Image image(64, 48, kTexFormatRGBA32);
    // Starting from -1 shows that the decoder really wrote frame 0.
    VideoDecodedFrameInfo info{-1, -1.0};
    ASSERT_TRUE(decoder.DecodeNextRGBA(&image, &info));
    EXPECT_EQ(info.frame, 0);
}

TEST(WebMMediaDecoderTest, FilesThatDoNotOpen)
{
    // Just the codec differs from the default file, which makes the codec the reason for the
    // refusal.
    WebMTestFile vp9;
    vp9.codecId = "V_VP9";
    WebMMediaDecoder decoder;
    EXPECT_FALSE(OpenBytes(decoder, WriteWebMTestFile(vp9)));
    const std::vector<uint8_t> good = WriteWebMTestFile(WebMTestFile());
    EXPECT_FALSE(OpenBytes(decoder, std::vector<uint8_t>(good.begin(), good.begin() + 40))); // no tracks yet
    EXPECT_FALSE(OpenBytes(decoder, std::vector<uint8_t>(64, 0x42)));
    // An element that claims 2 GiB in a file of a few bytes fails before
    // anything is made for it.
    const std::vector<uint8_t> claims = {0x1A, 0x45, 0xDF, 0xA3, 0x01, 0,    0,    0,    0,    0,   0,   16,  0x42,
                                         0x82, 0x01, 0,    0,    0,    0x7F, 0xFF, 0xFF, 0xFF, 'w', 'e', 'b', 'm'};
    EXPECT_FALSE(OpenBytes(decoder, claims));
    EXPECT_FALSE(decoder.Open("/nonexistent/a.webm", 'r', nullptr));
    // After the failed opens the decoder must act as closed: decoding fails and the frame count is
    // -1.
    EXPECT_FALSE(decoder.DecodeNextRGBA(nullptr, nullptr));
    EXPECT_EQ(decoder.GetFrameCount(), -1);
}

TEST(WebMMediaDecoderTest, SideBySideAlphaHalvesTheWidthOfAFileWithoutAlpha)
{
    WebMTestFile file;
    file.width = 320;
    file.height = 240;
    file.frameCount = 2;
    file.defaultDurationNs = 40000000;
    const std::vector<uint8_t> bytes = WriteWebMTestFile(file);
    VideoMediaInfo requested;
    // Layout 3 asks for side-by-side alpha: half of the 320 coded pixels hold the alpha, which
    // leaves a picture 160 wide.
    requested.SetAlphaLayout(3);
    WebMMediaDecoder decoder;
    ASSERT_TRUE(OpenBytes(decoder, bytes, &requested));
    uint32_t width = 0, height = 0;
    decoder.GetMediaInfo().GetSize(width, height);
    EXPECT_EQ(width, 160u);
    EXPECT_EQ(height, 240u);
    EXPECT_EQ(decoder.GetMediaInfo().GetAlphaLayout(), 3u);
    // Layout 2 finds no alpha in this file, so the decoder falls back to 0 and the full width.
    // This also shows that the halved width does not outlive a second open.
    requested.SetAlphaLayout(2);
    ASSERT_TRUE(OpenBytes(decoder, bytes, &requested));
    decoder.GetMediaInfo().GetSize(width, height);
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(decoder.GetMediaInfo().GetAlphaLayout(), 0u);
}

TEST(WebMMediaDecoderTest, AnAlphaChannelInBlockAdditionsGivesThePicturesAlpha)
{
    WebMTestFile file = RedThenGreen(6, 25.0);
    file.alpha = 180;
    const std::vector<uint8_t> bytes = WriteWebMTestFile(file);
    WebMMediaDecoder decoder;
    ASSERT_TRUE(OpenBytes(decoder, bytes));
    EXPECT_EQ(decoder.GetMediaInfo().GetAlphaLayout(), 1u);
    ASSERT_FALSE(decoder.GetIndex().blocks.empty());
    // The alpha travels in the addition of a block, beside the picture's own data, so the index
    // has to keep it.
    EXPECT_FALSE(decoder.GetIndex().blocks[0].addition.empty());
    Image image(64, 48, kTexFormatRGBA32);
    ASSERT_TRUE(decoder.DecodeNextRGBA(&image, nullptr));
    // Colours are compared with a margin because encoding and the YUV conversion do not return
    // them exactly.
    EXPECT_NEAR(Centre(image)[0], 255, 6);
    EXPECT_NEAR(Centre(image)[3], 180, 4);

    // With side-by-side alpha asked for, the width stays and the alpha
    // channel's luma goes to the right of the picture's.
    VideoMediaInfo requested;
    requested.SetAlphaLayout(3);
    ASSERT_TRUE(OpenBytes(decoder, bytes, &requested));
    uint32_t width = 0, height = 0;
    decoder.GetMediaInfo().GetSize(width, height);
    EXPECT_EQ(width, 64u);
    // The luma plane must be twice the reported width, 128 for 64, to take the alpha on its right.
    // The chroma planes stay at half the picture's size, as alpha has no chroma.
    Image y(128, 48, kTexFormatAlpha8), u(32, 24, kTexFormatAlpha8), v(32, 24, kTexFormatAlpha8);
    ASSERT_TRUE(decoder.DecodeNextPlanar(&y, &u, &v, nullptr));
    EXPECT_NEAR(y.GetRowPtr(10)[10], 81, 4);
    // Column 64 + 10 is the alpha of the picture's pixel 10, whose red luma was checked just
    // before.
    EXPECT_NEAR(y.GetRowPtr(10)[64 + 10], 180, 4);
}

TEST(WebMMediaDecoderTest, DecodesPicturesThenKeepsCountingPastTheEnd)
{
    WebMMediaDecoder decoder;
    ASSERT_TRUE(OpenBytes(decoder, WriteWebMTestFile(RedThenGreen(20, 25.0))));
    Image image(64, 48, kTexFormatRGBA32);
    VideoDecodedFrameInfo info;
    ASSERT_TRUE(decoder.DecodeNextRGBA(&image, &info));
    EXPECT_NEAR(Centre(image)[0], 255, 6);
    EXPECT_NEAR(Centre(image)[1], 0, 6);
    EXPECT_EQ(Centre(image)[3], 255);
    // Starts at 1 because frame 0 is already decoded; the last call gives frame 19, shown at 19 /
    // 25 = 0.76 s.
    for (int i = 1; i < 20; ++i)
        ASSERT_TRUE(decoder.DecodeNextRGBA(&image, &info));
    EXPECT_EQ(info.frame, 19);
    EXPECT_NEAR(info.presentationTime, 19 / 25.0, 1e-9);
    EXPECT_NEAR(Centre(image)[1], 255, 6);
    EXPECT_NEAR(Centre(image)[0], 0, 6);
    // Past the last frame: true, growing indices, the picture left alone.
    Image untouched(64, 48, kTexFormatRGBA32);
    untouched.Clear(ColorRGBA(0, 0, 1, 1), 3);
    ASSERT_TRUE(decoder.DecodeNextRGBA(&untouched, &info));
    ASSERT_TRUE(decoder.DecodeNextRGBA(&untouched, &info));
    // The last real frame was 19, so the two calls past the end count 20 and 21.
    EXPECT_EQ(info.frame, 21);
    // Blue appears nowhere in the clip, so finding it here proves that no picture was written.
    EXPECT_EQ(Centre(untouched)[2], 255);
}

TEST(WebMMediaDecoderTest, PlanarDecodeFillsTheThreePlanes)
{
    WebMMediaDecoder decoder;
    ASSERT_TRUE(OpenBytes(decoder, WriteWebMTestFile(RedThenGreen(4, 25.0))));
    Image y(64, 48, kTexFormatAlpha8), u(32, 24, kTexFormatAlpha8), v(32, 24, kTexFormatAlpha8);
    VideoDecodedFrameInfo info;
    ASSERT_TRUE(decoder.DecodeNextPlanar(&y, &u, &v, &info));
    // Red in studio-range YCbCr: about (81, 90, 240).
    EXPECT_NEAR(y.GetRowPtr(10)[10], 81, 4);
    // Chroma has half the size both ways: sample (5, 5) belongs to luma pixel (10, 10).
    EXPECT_NEAR(u.GetRowPtr(5)[5], 90, 4);
    EXPECT_NEAR(v.GetRowPtr(5)[5], 240, 4);
    EXPECT_TRUE(decoder.HasSeparateChromaPlanes());
}

TEST(WebMMediaDecoderTest, SeeksByCuesSkipsAndRestarts)
{
    WebMMediaDecoder decoder;
    ASSERT_TRUE(OpenBytes(decoder, WriteWebMTestFile(RedThenGreen(100, 25.0))));
    ASSERT_EQ(decoder.GetFrameCount(), 100);
    // Valid frames are 0 to 99, so the count itself is already out of range.
    EXPECT_FALSE(decoder.SeekToFrame(100));
    EXPECT_FALSE(decoder.SeekToFrame(-1));
    EXPECT_TRUE(decoder.SeekToFrame(0)); // the current frame
    Image image(64, 48, kTexFormatRGBA32);
    VideoDecodedFrameInfo info;
    // Frame 70 lies in the green half, which begins at 50. A seek that changed the index but not
    // the picture would show red.
    ASSERT_TRUE(decoder.SeekToFrame(70));
    ASSERT_TRUE(decoder.DecodeNextRGBA(&image, &info));
    EXPECT_EQ(info.frame, 70);
    EXPECT_NEAR(Centre(image)[1], 255, 8); // the green half
    ASSERT_TRUE(decoder.Restart());
    // After the restart, frames 0, 1 and 2 are passed over and the next picture is frame 3.
    ASSERT_TRUE(decoder.SkipFrames(3));
    ASSERT_TRUE(decoder.DecodeNextRGBA(&image, &info));
    EXPECT_EQ(info.frame, 3);
    EXPECT_NEAR(Centre(image)[0], 255, 8);

    WebMTestFile noCues = RedThenGreen(30, 25.0);
    noCues.cues = false;
    ASSERT_TRUE(OpenBytes(decoder, WriteWebMTestFile(noCues)));
    // Without cues a seek to a later frame fails, even though the frame exists.
    EXPECT_FALSE(decoder.SeekToFrame(10));
}

// Encoders that write sound start the video a few milliseconds in, and the
// first cue with it: a frame before that cue is reached from the first cue,
// so a clip stopped part-way (a seek to frame 0) starts again from frame 0.
TEST(WebMMediaDecoderTest, AFrameBeforeTheFirstCueIsReachedFromTheFirstCue)
{
    WebMTestFile file = RedThenGreen(40, 25.0);
    // The video, and the first cue with it, starts at 3 ms, while frame 0 is looked up at 0 ms,
    // before that cue.
    file.firstVideoTimeMs = 3;
    for (const bool withSound : {false, true})
    {
        file.audioChannels = withSound ? 1 : 0;
        WebMMediaDecoder decoder;
        ASSERT_TRUE(OpenBytes(decoder, WriteWebMTestFile(file))) << withSound;
        Image image(64, 48, kTexFormatRGBA32);
        VideoDecodedFrameInfo info;
        // Decodes frames 0 to 24, well into the green half that begins at 20, so that a seek that
        // left the picture where it was would be noticed.
        for (int i = 0; i < 25; ++i)
            ASSERT_TRUE(decoder.DecodeNextRGBA(&image, &info));
        EXPECT_NEAR(Centre(image)[1], 255, 8) << withSound; // the green half
        ASSERT_TRUE(decoder.SeekToFrame(0)) << withSound;
        ASSERT_TRUE(decoder.DecodeNextRGBA(&image, &info));
        EXPECT_EQ(info.frame, 0) << withSound;
        EXPECT_NEAR(Centre(image)[0], 255, 8) << withSound;
        EXPECT_NEAR(Centre(image)[1], 0, 8) << withSound;
        // A later frame still seeks by its own cue.
        ASSERT_TRUE(decoder.SeekToFrame(30));
        ASSERT_TRUE(decoder.DecodeNextRGBA(&image, &info));
        EXPECT_EQ(info.frame, 30) << withSound;
    }
}

TEST(WebMMediaDecoderTest, VorbisTrackGivesSamplesOnlyWhenItsHeadersAreSound)
{
    WebMTestFile file = RedThenGreen(25, 25.0);
    file.audioChannels = 2;
    WebMMediaDecoder decoder;
    ASSERT_TRUE(OpenBytes(decoder, WriteWebMTestFile(file)));
    ASSERT_EQ(decoder.GetMediaInfo().GetTrackCount(), 1);
    EXPECT_EQ(decoder.GetMediaInfo().GetTrackChannelCount(0), 2);
    EXPECT_EQ(decoder.GetMediaInfo().GetTrackSampleRate(0), 44100);
    decoder.EnableAudioTrack(0, true);
    // An unknown track must not disturb track 0, whose samples are counted below.
    decoder.EnableAudioTrack(5, true); // out of range: ignored
    DynamicArray<float> samples;
    size_t total = 0;
    for (int i = 0; i < 25; ++i)
    {
        // Null for the image still advances the clip by a frame, and the sound with it.
        ASSERT_TRUE(decoder.DecodeNextRGBA(nullptr, nullptr));
        // Emptied before each call so that the total counts no sample twice.
        samples.Clear();
        ASSERT_TRUE(decoder.GetAudioSamples(0, samples));
        total += samples.Size();
    }
    // Samples are counted over both channels: 2 * 44100 / 2 is half a second of stereo, a loose
    // lower bound for a clip of one second.
    EXPECT_GT(total, size_t(2 * 44100 / 2));

    // A comment header of 255 bytes or more needs multi-byte lacing: no decoder.
    WebMTestFile longComment = file;
    longComment.audioPrivate = {2, 255, 10, 30};
    // The padding leaves room for the sizes, 255 + 10 + 30 = 295 bytes, so the data is not too
    // short for them.
    longComment.audioPrivate.resize(400, 0);
    // Sound that cannot be decoded does not keep the file from opening; its pictures stay
    // available.
    ASSERT_TRUE(OpenBytes(decoder, WriteWebMTestFile(longComment)));
    EXPECT_FALSE(decoder.GetAudioSamples(0, samples));
    // Header sizes past the private data: no decoder either, and no read past it.
    WebMTestFile shortPrivate = file;
    // Two sizes of 200 in six bytes of data point far past its end.
    shortPrivate.audioPrivate = {2, 200, 200, 1, 2, 3};
    ASSERT_TRUE(OpenBytes(decoder, WriteWebMTestFile(shortPrivate)));
    EXPECT_FALSE(decoder.GetAudioSamples(0, samples));
}

TEST(WebMMediaDecoderTest, OpensAByteRangeOfALargerFile)
{
    TemporaryFolder folder("sorvi-webm");
    const std::vector<uint8_t> movie = WriteWebMTestFile(RedThenGreen(10, 25.0));
    // 100 bytes of padding before the movie and 50 after it: the decoder has to respect both the
    // offset and the size.
    std::vector<uint8_t> resource(100 + movie.size() + 50, 0x55);
    std::copy(movie.begin(), movie.end(), resource.begin() + 100);
    const std::string path = folder.Path() + "/video.resource";
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(resource.data(), 1, resource.size(), out);
    // Closed before the decoder opens the path, so that the buffered bytes are in the file by
    // then.
    std::fclose(out);

    WebMMediaDecoder decoder;
    ASSERT_TRUE(decoder.OpenRange(("file://" + path).c_str(), 100, movie.size(), 'r', nullptr));
    EXPECT_STREQ(decoder.GetPath().CStr(), path.c_str());
    Image image(64, 48, kTexFormatRGBA32);
    ASSERT_TRUE(decoder.DecodeNextRGBA(&image, nullptr));
    EXPECT_NEAR(Centre(image)[0], 255, 6);
    // Modes other than reading are refused: the same range opened with 'r' above.
    EXPECT_FALSE(decoder.OpenRange(path.c_str(), 100, movie.size(), 'w', nullptr));
    EXPECT_FALSE(decoder.OpenRange(path.c_str(), 0, 0, 'r', nullptr)); // the padding is no EBML header
}
} // namespace
