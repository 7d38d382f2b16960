/*
 * Checks that a VideoClip is written and read in one exact byte layout, and what its queries
 * answer for a missing track or frame rate. ClipBytes spells the layout out by hand and FillClip
 * gives a clip the same values, so the written bytes can be held against the layout and the layout
 * read back in both byte orders. The two must change together: a value altered in one alone fails
 * the write comparison.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Media/Video/VideoClip.h"
#include "Runtime/Objects/BaseObject.h"
#include "Tools/SerializedFile/ByteWriter.h"

namespace
{
// Every field in its stored order, as the reader expects it.
std::vector<uint8_t> ClipBytes(bool bigEndian)
{
    ByteWriter w(bigEndian);
    w.WriteAlignedString("clip");
    w.WriteAlignedString("Assets/a.webm");
    w.WriteU32(64);
    w.WriteU32(36);
    w.WriteU32(640);
    w.WriteU32(360);
    w.Write<double>(29.97);
    w.Write<uint64_t>(300);
    w.WriteI32(4);
    w.WriteI32(3); // channel counts: three 2-byte values, then padding
    w.WriteU16(2);
    w.WriteU16(6);
    w.WriteU16(1);
    // Three counts take 6 bytes; these 2 bring them to 8, so the next count starts on a 4-byte
    // boundary.
    w.WriteZeros(2);
    // Each track property is an array of its own with its own count, so the 3 comes again before
    // the rates and the languages.
    w.WriteI32(3);
    w.WriteU32(48000);
    w.WriteU32(44100);
    w.WriteU32(22050);
    w.WriteI32(3);
    w.WriteAlignedString("en");
    w.WriteAlignedString("fi");
    w.WriteAlignedString("");
    w.WriteAlignedString("data.resource");
    w.Write<uint64_t>(0x1'0000'0010ull); // past 4 GiB: the offset keeps its high bits
    w.Write<uint64_t>(0x2'0000'0020ull);
    // The flag is the last byte, with no padding after it; the position check in the test depends
    // on that.
    w.WriteU8(1);
    return w.Bytes();
}

void FillClip(VideoClip& clip)
{
    clip.SetName("clip");
    clip.SetOriginalPath("Assets/a.webm");
    clip.SetProxySize(64, 36);
    clip.SetPictureSize(640, 360);
    clip.SetFrames(29.97, 300);
    clip.SetFormat(4);
    // The order of the calls is the track index: 6 channels and "fi" land at 1, 22050 at 2, where
    // the test looks for them.
    clip.AddAudioTrack(2, 48000, "en");
    clip.AddAudioTrack(6, 44100, "fi");
    clip.AddAudioTrack(1, 22050, "");
    clip.SetExternalResources({"data.resource", 0x1'0000'0010ull, 0x2'0000'0020ull});
    clip.SetSplitAlpha(true);
}
} // namespace

TEST(VideoClipTest, BinaryFormsGiveBackEveryFieldInOrder)
{
    VideoClip* clip = Object::Produce<VideoClip>();
    FillClip(*clip);
    DynamicArray<uint8_t> written(kMemTempAlloc);
    {
        // The block ends the writer before the bytes are compared.
        BinaryWriteTransfer writer(written, 0);
        clip->TransferBinaryWrite(writer);
    }
    // Only the little-endian form is written; the big-endian bytes are just read, below.
    EXPECT_EQ(std::vector<uint8_t>(written.Data(), written.Data() + written.Size()), ClipBytes(false));
    DestroyObjectInstance(clip);

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        const std::vector<uint8_t> bytes = ClipBytes(bigEndian);
        VideoClip* loaded = Object::Produce<VideoClip>();
        size_t position = 0;
        if (bigEndian)
        {
            SwappedBinaryReadTransfer reader(bytes.data(), bytes.size(), 0, kMemBaseObject);
            loaded->TransferBinaryReadSwapped(reader);
            position = reader.GetPosition();
        }
        else
        {
            BinaryReadTransfer reader(bytes.data(), bytes.size(), 0, kMemBaseObject);
            loaded->TransferBinaryRead(reader);
            position = reader.GetPosition();
        }
        // The reader must end exactly at the last byte, so a field left unread at the end shows up
        // too.
        EXPECT_EQ(position, bytes.size());
        EXPECT_STREQ(loaded->GetName(), "clip");
        EXPECT_STREQ(loaded->GetOriginalPath().CStr(), "Assets/a.webm");
        EXPECT_EQ(loaded->GetWidth(), 64u);
        EXPECT_EQ(loaded->GetHeight(), 36u);
        EXPECT_EQ(loaded->GetPictureWidth(), 640u);
        EXPECT_EQ(loaded->GetFrameRate(), 29.97);
        EXPECT_EQ(loaded->GetFrameCount(), 300u);
        // 300 frames at 29.97 a second last about 10.01 seconds.
        EXPECT_DOUBLE_EQ(loaded->GetLength(), 300 / 29.97);
        EXPECT_EQ(loaded->GetFormat(), 4);
        EXPECT_EQ(loaded->GetAudioTrackCount(), 3);
        EXPECT_EQ(loaded->GetAudioChannelCount(1), 6);
        EXPECT_EQ(loaded->GetAudioSampleRate(2), 22050u);
        EXPECT_STREQ(loaded->GetAudioLanguage(1).CStr(), "fi");
        EXPECT_EQ(loaded->GetExternalResources().m_Offset, 0x1'0000'0010ull);
        EXPECT_EQ(loaded->GetExternalResources().m_Size, 0x2'0000'0020ull);
        EXPECT_TRUE(loaded->HasSplitAlpha());
        DestroyObjectInstance(loaded);
    }
}

TEST(VideoClipTest, QueriesOutOfRangeAndWithoutFrameRate)
{
    VideoClip* clip = Object::Produce<VideoClip>();
    EXPECT_EQ(clip->GetFormat(), kVideoMediaKindUnknown);
    // Dividing by this rate would give no usable length, so the clip answers 0 seconds.
    clip->SetFrames(0.0, 300);
    EXPECT_EQ(clip->GetLength(), 0.0);
    clip->AddAudioTrack(2, 48000, "en");
    clip->AddAudioTrack(1, 44100, "fi");
    // Only tracks 0 and 1 exist: a query past them gives an empty value and does not fail.
    EXPECT_STREQ(clip->GetAudioLanguage(5).CStr(), "");
    EXPECT_EQ(clip->GetAudioChannelCount(5), 0);
    EXPECT_EQ(clip->GetAudioSampleRate(5), 0u);
    DestroyObjectInstance(clip);
}
