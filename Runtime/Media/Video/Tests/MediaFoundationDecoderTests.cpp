/*
 * Exercises the Media Foundation decoder, and the byte stream and source reader beneath it, on
 * small MP4 movies generated by the test writer. Most tests describe a movie, wrap its bytes in a
 * memory source, open a decoder on it and compare a few pixels with the known colours. Pixel
 * checks allow a margin because encoding and colour conversion are not exact, while frame numbers,
 * sizes and messages are mostly compared exactly. The tests that depend on a path, an extension or
 * a byte range write real files to a temporary folder instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Media/Video/VideoByteSource.h"
#include "Runtime/Media/Video/backends/MediaFoundationDecoder.h"
#include "Runtime/Rendering/Image/Image.h"
#include "Tools/Media/Mp4TestWriter.h"
#include "Tools/Testing/TemporaryFolder.h"

namespace
{
// Returns the path even when the file could not be opened. The failure is recorded with EXPECT
// because gtest's ASSERT macros need a function returning void, so the null check below has to
// guard the write.
std::string WriteFile(const TemporaryFolder& folder, const char* name, const std::vector<uint8_t>& bytes)
{
    const std::string path = folder.Path() + "/" + name;
    FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    if (out != nullptr)
    {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    return path;
}

std::unique_ptr<VideoByteSource> BytesSource(const std::vector<uint8_t>& bytes)
{
    auto source = std::make_unique<VideoMemorySource>();
    source->OpenFromBytes(bytes.data(), bytes.size(), 0, 0);
    return source;
}

// A source read straight through: every seek but the current position fails.
class ForwardOnlySource : public VideoMemorySource
{
public:
    // Reports success only for a seek that moves nothing, which lets a reader confirm its position
    // but never jump.
    bool Seek(uint64_t position) override { return position == GetPosition() && VideoMemorySource::Seek(position); }
};

// Assumes 4 bytes per pixel, so it suits RGBA32 images only. For 64 x 48 it points at byte 128 of
// row 24.
const uint8_t* Centre(const Image& image)
{
    return image.GetRowPtr(image.GetHeight() / 2) + (image.GetWidth() / 2) * 4;
}

// Leaves the size and the rate at the writer's defaults; the tests below rely on these being 64 x
// 48 and 25 frames per second.
Mp4TestFile Grey(int frames)
{
    Mp4TestFile file;
    file.frameCount = frames;
    file.colors = {Mp4TestFile::Color{128, 128, 128}};
    return file;
}

// 30000 / 1001 is about 29.97. The log capture starts after that first read, so the single message
// belongs to the fallback to 30. The unknown error is printed in decimal: 0x12345 is 74565.
TEST(MediaFoundationDecoderTest, FrameRateFromTheTypeOrThirtyWithAMessage)
{
    MFMediaType type;
    type.hasFrameRate = true;
    type.frameRateNumerator = 30000;
    type.frameRateDenominator = 1001;
    EXPECT_NEAR(MediaFoundationDecoder::ReadFrameRate(type), 29.97, 1e-3);
    LogEntryCapture log;
    type.hasFrameRate = false;
    EXPECT_EQ(MediaFoundationDecoder::ReadFrameRate(type), 30.0);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Failed getting frame rate: The requested attribute was not found.");
    EXPECT_STREQ(MediaFoundationDecoder::FormatError(HRESULT(0x12345)).CStr(), "<Unknown error 74565>");
}

TEST(MediaFoundationDecoderTest, FrameCountAndLengthOfAMinuteAt25)
{
    Mp4TestFile file = Grey(1500);
    file.width = file.height = 32;
    MediaFoundationDecoder decoder;
    ASSERT_TRUE(decoder.OpenSource(BytesSource(WriteMp4TestFile(file)), nullptr));
    EXPECT_EQ(decoder.GetFrameCount(), 1500);
    // The length is one frame longer than the count suggests: 1501 / 25 = 60.04 s, not 60 s.
    EXPECT_DOUBLE_EQ(decoder.GetLength(), 1501.0 / 25.0);
    // 1.99 * 25 = 49.75, and the frame on show is the one already begun, so the result is rounded
    // down to 49.
    EXPECT_EQ(decoder.GetFrameAtTime(1.99), 49);
    EXPECT_EQ(decoder.GetMediaInfo().GetMediaKind(), kVideoMediaKindMediaFoundation);
    EXPECT_EQ(decoder.GetMediaInfo().GetFormatCode(), 1u);
}

TEST(MediaFoundationDecoderTest, DecodesRGBAAndPlanesAndSeeks)
{
    Mp4TestFile file;
    file.frameCount = 50;
    // Frames 0 to 24 are red and frame 25 is green. The last colour carries on to the end of the
    // movie, which is why frames 30 and 40 are expected to be green.
    file.colors.assign(25, Mp4TestFile::Color{255, 0, 0});
    file.colors.push_back(Mp4TestFile::Color{0, 255, 0});
    const std::vector<uint8_t> bytes = WriteMp4TestFile(file);
    MediaFoundationDecoder decoder;
    ASSERT_TRUE(decoder.OpenSource(BytesSource(bytes), nullptr));
    Image image(64, 48, kTexFormatRGBA32);
    VideoDecodedFrameInfo info;
    ASSERT_TRUE(decoder.DecodeNextRGBA(&image, &info));
    EXPECT_EQ(info.frame, 0);
    EXPECT_NEAR(Centre(image)[0], 255, 12);
    EXPECT_NEAR(Centre(image)[1], 0, 12);
    EXPECT_EQ(Centre(image)[3], 255);
    // Frame 40 lies beyond the colour change, so a seek that did nothing would show up both in the
    // frame number and as red pixels.
    ASSERT_TRUE(decoder.SeekToFrame(40));
    ASSERT_TRUE(decoder.DecodeNextRGBA(&image, &info));
    EXPECT_EQ(info.frame, 40);
    EXPECT_NEAR(Centre(image)[1], 255, 12);
    // A positioned read lands on the frame it was asked for.
    ASSERT_TRUE(decoder.SeekToFrameAndDecode(30, &image));
    EXPECT_NEAR(Centre(image)[1], 255, 12);
    // Both calls are refused although frames remain: this decoder does not skip by count, and it
    // needs an image to decode into.
    EXPECT_FALSE(decoder.SkipFrames(1));
    EXPECT_FALSE(decoder.DecodeNextRGBA(nullptr, &info));

    VideoMediaInfo planar;
    // The requested info is what selects planar output here; the decoder above was opened without
    // one and gives RGBA.
    planar.SetAlphaLayout(2);
    MediaFoundationDecoder yuv;
    ASSERT_TRUE(yuv.OpenSource(BytesSource(bytes), &planar));
    Image y(64, 48, kTexFormatAlpha8), u(32, 24, kTexFormatAlpha8), v(32, 24, kTexFormatAlpha8);
    ASSERT_TRUE(yuv.DecodeNextPlanar(&y, &u, &v, &info));
    // Pure red in limited-range BT.601 is about Y 81, U 90, V 240. Each plane has one byte per
    // pixel, so the column is the byte index.
    EXPECT_NEAR(y.GetRowPtr(10)[10], 81, 6);
    EXPECT_NEAR(u.GetRowPtr(5)[5], 90, 6);
    EXPECT_NEAR(v.GetRowPtr(5)[5], 240, 6);
}

// Sizes whose rows the scaler's vector paths overrun: the pictures still come
// out whole, to the last row and column.
TEST(MediaFoundationDecoderTest, OddSizesDecodeToTheirLastRowAndColumn)
{
    const std::pair<int, int> sizes[] = {{94, 32}, {30, 18}, {64, 48}, {95, 32}, {31, 17}};
    // The ASSERT macros leave the whole test at the first failure, so the size is streamed into
    // the messages to tell which one broke.
    for (const auto& [width, height] : sizes)
    {
        Mp4TestFile file = Grey(2);
        file.width = width;
        file.height = height;
        file.colors = {Mp4TestFile::Color{255, 0, 0}};
        const std::vector<uint8_t> bytes = WriteMp4TestFile(file);
        MediaFoundationDecoder rgba;
        ASSERT_TRUE(rgba.OpenSource(BytesSource(bytes), nullptr)) << width << "x" << height;
        Image image(width, height, kTexFormatRGBA32);
        ASSERT_TRUE(rgba.DecodeNextRGBA(&image, nullptr)) << width << "x" << height;
        // Checks both edge rows at the left, middle and right: for 95 x 32 that is columns 0, 47
        // and 94 of rows 0 and 31. A row cut short by the converter would miss red in the last
        // column.
        for (int row : {0, height - 1})
            for (int x : {0, width / 2, width - 1})
            {
                const uint8_t* pixel = image.GetRowPtr(row) + x * 4;
                EXPECT_NEAR(pixel[0], 255, 16) << width << "x" << height << " at " << x << "," << row;
                EXPECT_NEAR(pixel[1], 0, 16) << width << "x" << height << " at " << x << "," << row;
                EXPECT_EQ(pixel[3], 255);
            }

        VideoMediaInfo planar;
        planar.SetAlphaLayout(2);
        MediaFoundationDecoder yuv;
        ASSERT_TRUE(yuv.OpenSource(BytesSource(bytes), &planar));
        // The chroma sizes round down, so 31 x 17 has 15 x 8 chroma planes whose last sample is
        // column 14 of row 7, while the luma plane keeps its odd last row and column.
        Image y(width, height, kTexFormatAlpha8), u(width / 2, height / 2, kTexFormatAlpha8),
            v(width / 2, height / 2, kTexFormatAlpha8);
        ASSERT_TRUE(yuv.DecodeNextPlanar(&y, &u, &v, nullptr)) << width << "x" << height;
        EXPECT_NEAR(y.GetRowPtr(height - 1)[width - 1], 81, 8) << width << "x" << height;
        EXPECT_NEAR(u.GetRowPtr(height / 2 - 1)[width / 2 - 1], 90, 8) << width << "x" << height;
        EXPECT_NEAR(v.GetRowPtr(0)[0], 240, 8) << width << "x" << height;
    }
}

// A byte stream ends at its length, wherever it is moved; a closed or
// empty one answers no position at all.
TEST(MediaFoundationDecoderTest, AByteStreamIsAtItsEndFromItsLengthOn)
{
    // Nothing has been adopted yet, so the query itself has to fail instead of reporting an end.
    MFRangeByteStream empty;
    bool end = false;
    EXPECT_FALSE(Succeeded(empty.IsEndOfStream(&end)));
    MFRangeByteStream stream;
    stream.Adopt(BytesSource(std::vector<uint8_t>(10, 7)));
    EXPECT_FALSE(Succeeded(stream.IsEndOfStream(nullptr)));
    // Set to the opposite of the expected answer, so the check below proves that the call wrote
    // its result.
    end = true;
    ASSERT_TRUE(Succeeded(stream.IsEndOfStream(&end)));
    EXPECT_FALSE(end);
    uint8_t buffer[16];
    uint32_t read = 0;
    ASSERT_TRUE(Succeeded(stream.Read(buffer, 6, &read)));
    ASSERT_TRUE(Succeeded(stream.IsEndOfStream(&end)));
    EXPECT_FALSE(end);
    // Asks for 16 bytes with 4 of the 10 left: a short read succeeds and reports the count it
    // delivered.
    ASSERT_TRUE(Succeeded(stream.Read(buffer, 16, &read)));
    EXPECT_EQ(read, 4u);
    ASSERT_TRUE(Succeeded(stream.IsEndOfStream(&end)));
    EXPECT_TRUE(end);
    // Position 9 leaves one byte to read, so moving back clears the end state that the last read
    // reached.
    ASSERT_TRUE(Succeeded(stream.SetCurrentPosition(9)));
    ASSERT_TRUE(Succeeded(stream.IsEndOfStream(&end)));
    EXPECT_FALSE(end);
    stream.Close();
    EXPECT_FALSE(Succeeded(stream.IsEndOfStream(&end)));
}

// A 4:2:0 picture of the asked size is handed out where the decoder left it:
// it stays whole while the reader reads on, given back or not, and outlives
// the reader.
TEST(MediaFoundationDecoderTest, PicturesReadInPlaceOutliveLaterReadsAndTheReader)
{
    Mp4TestFile file;
    file.frameCount = 3;
    file.colors = {Mp4TestFile::Color{255, 0, 0}, Mp4TestFile::Color{0, 255, 0}, Mp4TestFile::Color{0, 0, 255}};
    // The stream is shared with the reader, and this reference keeps it alive after the reader is
    // destroyed below.
    auto stream = std::make_shared<MFRangeByteStream>();
    stream->Adopt(BytesSource(WriteMp4TestFile(file)));
    std::unique_ptr<MFSourceReader> reader;
    ASSERT_TRUE(Succeeded(MFSourceReader::CreateFromByteStream(stream, reader)));
    MFMediaType type;
    type.major = MFMajorType::kVideo;
    type.subtype = MFSubtype::kYV12;
    ASSERT_TRUE(Succeeded(reader->SetCurrentMediaType(MFSourceReader::kFirstVideoStream, type)));
    ASSERT_TRUE(Succeeded(reader->SetStreamSelection(MFSourceReader::kFirstVideoStream, true)));
    // May return null, since it only records failures; callers check the sample before using its
    // planes.
    const auto read = [&reader]
    {
        uint32_t flags = 0;
        std::unique_ptr<MFSample> sample;
        EXPECT_TRUE(Succeeded(reader->ReadSample(MFSourceReader::kFirstVideoStream, flags, sample)));
        EXPECT_EQ(flags, 0u);
        return sample;
    };
    // Steps by the stride and not by the width, because decoded rows can be padded.
    const auto luma = [](const MFSample& sample) { return int(sample.y.data[10 * sample.y.stride + 10]); };
    std::unique_ptr<MFSample> red = read();
    std::unique_ptr<MFSample> green = read();
    ASSERT_TRUE(red && green && red->HasPlanes() && green->HasPlanes());
    EXPECT_EQ(red->width, 64);
    EXPECT_EQ(red->height, 48);
    // Limited-range luma tells the three frames apart: red is about 81, green 145 and blue 41.
    EXPECT_NEAR(luma(*green), 145, 6);
    // Green goes back to the reader while red is still held. The next read may reuse green's
    // memory but must not touch red's.
    reader->RecycleSample(MFSourceReader::kFirstVideoStream, std::move(green));
    std::unique_ptr<MFSample> blue = read();
    ASSERT_TRUE(blue && blue->HasPlanes());
    EXPECT_NEAR(luma(*blue), 41, 6);
    EXPECT_NEAR(int(blue->v.data[5 * blue->v.stride + 5]), 110, 8);
    EXPECT_NEAR(int(blue->u.data[5 * blue->u.stride + 5]), 240, 8);
    // Red is examined only now, after two later reads, one recycled sample and the end of the
    // reader. Had its memory been reused for blue, its luma would be near 41.
    reader.reset();
    EXPECT_NEAR(luma(*red), 81, 6);
    EXPECT_NEAR(int(red->v.data[5 * red->v.stride + 5]), 240, 6);
}

// The reported width is that of the visible picture, 128 / 2 = 64, so callers size their images
// without the alpha half. A movie opened without this layout decodes with alpha 255, so the 128
// expected here has to come from the video itself.
TEST(MediaFoundationDecoderTest, SideBySideAlphaHalvesTheWidth)
{
    Mp4TestFile file = Grey(4);
    file.width = 128;
    VideoMediaInfo requested;
    requested.SetAlphaLayout(1);
    MediaFoundationDecoder decoder;
    ASSERT_TRUE(decoder.OpenSource(BytesSource(WriteMp4TestFile(file)), &requested));
    uint32_t width = 0, height = 0;
    decoder.GetMediaInfo().GetSize(width, height);
    EXPECT_EQ(width, 64u);
    Image image(64, 48, kTexFormatRGBA32);
    ASSERT_TRUE(decoder.DecodeNextRGBA(&image, nullptr));
    // The alpha comes from the grey right half.
    EXPECT_NEAR(Centre(image)[3], 128, 12);
}

// True from SeekToFrame is therefore no proof that the position changed. With such a source, the
// frame number filled in by the next decode is what tells where playback stands.
TEST(MediaFoundationDecoderTest, ASourceThatCannotSeekAnswersSeeksWithTrue)
{
    const std::vector<uint8_t> bytes = WriteMp4TestFile(Grey(20));
    auto source = std::make_unique<ForwardOnlySource>();
    source->OpenFromBytes(bytes.data(), bytes.size(), 0, 0);
    MediaFoundationDecoder decoder;
    ASSERT_TRUE(decoder.OpenSource(std::move(source), nullptr));
    Image image(64, 48, kTexFormatRGBA32);
    VideoDecodedFrameInfo info;
    ASSERT_TRUE(decoder.DecodeNextRGBA(&image, &info));
    EXPECT_TRUE(decoder.SeekToFrame(15));
    ASSERT_TRUE(decoder.DecodeNextRGBA(&image, &info));
    EXPECT_EQ(info.frame, 1); // playing on from where it was
}

TEST(MediaFoundationDecoderTest, TheMovExtensionGoesThroughTheGammaTable)
{
    TemporaryFolder folder("sorvi-mf");
    const std::vector<uint8_t> bytes = WriteMp4TestFile(Grey(3));
    // Both files hold the same bytes and differ only in the case of the extension, so any
    // difference in brightness comes from how the name is matched. Only the lower-case form turns
    // the table on.
    int centres[2] = {};
    const char* names[2] = {"clip.mov", "clip.MOV"};
    for (int i = 0; i < 2; ++i)
    {
        // Kind 0 reaches this back end through the open-by-path fallback.
        std::unique_ptr<VideoMediaDecoder> decoder(OpenVideoMediaByPath(WriteFile(folder, names[i], bytes).c_str()));
        ASSERT_NE(decoder, nullptr) << names[i];
        // The cast is unchecked and holds only while the open-by-path fallback picks this back end
        // for both names.
        EXPECT_EQ(static_cast<MediaFoundationDecoder*>(decoder.get())->AppliesGamma(), i == 0);
        Image image(64, 48, kTexFormatRGBA32);
        ASSERT_TRUE(decoder->DecodeNextRGBA(&image, nullptr));
        centres[i] = Centre(image)[0];
    }
    // The table lifts 128 to 145, a gap of 17; asking for more than 10 leaves room for coding
    // error.
    EXPECT_GT(centres[0], centres[1] + 10);
    // The table the decoders filled.
    EXPECT_EQ(MediaFoundationDecoder::GetGammaEntry(128), 145);
    // Full white maps to itself, so the table brightens mid-tones without moving the top of the
    // range.
    EXPECT_EQ(MediaFoundationDecoder::GetGammaEntry(255), 255);
}

TEST(MediaFoundationDecoderTest, OpensOnlyWhatItReadsItself)
{
    TemporaryFolder folder("sorvi-mf");
    const std::vector<uint8_t> movie = WriteMp4TestFile(Grey(5));
    // Puts 64 filler bytes ahead of the movie, as in a resource file holding several items.
    // Opening succeeds only if offset 0 of the decoder's stream is byte 64 of the file.
    std::vector<uint8_t> resource(64 + movie.size(), 0x11);
    std::copy(movie.begin(), movie.end(), resource.begin() + 64);
    const std::string resourcePath = WriteFile(folder, "video.resource", resource);
    MediaFoundationDecoder decoder;
    // A refused mode must leave the decoder closed, or the read-mode open that follows would fail
    // as already open.
    EXPECT_FALSE(decoder.OpenRange(resourcePath.c_str(), 64, movie.size(), 'w', nullptr));
    ASSERT_TRUE(decoder.OpenRange(resourcePath.c_str(), 64, movie.size(), 'r', nullptr));
    EXPECT_FALSE(decoder.OpenRange(resourcePath.c_str(), 64, movie.size(), 'r', nullptr)); // already open
    // Closing makes the same decoder usable again, which the remaining checks depend on.
    ASSERT_TRUE(decoder.Close());

    LogEntryCapture log;
    const std::string junk = WriteFile(folder, "junk.mp4", std::vector<uint8_t>(4096, 0x5A));
    // The range 16 to 1016 lies inside the 4096-byte file, so the failure comes from the content
    // and not from the bounds. It has to log exactly one message.
    EXPECT_FALSE(decoder.OpenRange(junk.c_str(), 16, 1000, 'r', nullptr));
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "MFCreateSourceFromByteStream failed: MF_E_UNSUPPORTED_BYTESTREAM_TYPE");
    // No protocol of FFmpeg's own is reached.
    EXPECT_FALSE(decoder.Open(("file://" + WriteFile(folder, "a.mp4", movie)).c_str(), 'r', nullptr));
    EXPECT_FALSE(decoder.Open("ftp://localhost/a.mp4", 'r', nullptr));
    EXPECT_FALSE(decoder.Open("", 'r', nullptr));
}
} // namespace
