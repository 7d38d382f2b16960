/*
 * Checks how a path or URL leads to a media kind, which kinds get a decoder, and how media info
 * keeps its size and tracks. The kinds that the extension gives are what CreateVideoMediaDecoder
 * takes, and the info of a decoder it makes reports the same kind back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/Media/Video/VideoMediaDecoder.h"
#include "Runtime/Media/Video/VideoMediaInfo.h"
#include "Runtime/Media/Video/VideoMediaKind.h"

namespace
{
TEST(VideoMediaKindTest, KindsComeFromTheExtensionIgnoringCase)
{
    // In "a/b.c/file" the dot belongs to a folder, so the file has no extension; a ".resource"
    // file counts as WebM.
    const struct
    {
        const char* path;
        VideoMediaKind kind;
    } cases[] = {
        {"a.MP4", kVideoMediaKindMediaFoundation}, {"clip.wmv", kVideoMediaKindMediaFoundation},
        {"a/b.c/file", kVideoMediaKindUnknown},    {"m.ogv", kVideoMediaKindOgv},
        {"x.webm", kVideoMediaKindWebM},           {"sharedassets0.resource", kVideoMediaKindWebM},
        {"clip.mov", kVideoMediaKindMovie},        {"clip.MPEG", kVideoMediaKindMovie},
        {"noextension", kVideoMediaKindUnknown},   {"a.txt", kVideoMediaKindUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetVideoMediaKind(c.path), c.kind) << c.path;
    // The URL check is narrower than the kinds: "mov" has a kind above and is still refused here.
    EXPECT_TRUE(IsSupportedVideoUrl("http://host/a.webm"));
    EXPECT_TRUE(IsSupportedVideoUrl("http://host/a.mp4"));
    EXPECT_FALSE(IsSupportedVideoUrl("http://host/a.mov"));
}

TEST(VideoMediaKindTest, OnlyMediaFoundationAndWebMKindsGetABackEnd)
{
    for (VideoMediaKind kind : {kVideoMediaKindMovie, kVideoMediaKindOgv, kVideoMediaKindUnknown})
        EXPECT_EQ(CreateVideoMediaDecoder(kind), nullptr) << kind;
    std::unique_ptr<VideoMediaDecoder> webm(CreateVideoMediaDecoder(kVideoMediaKindWebM));
    ASSERT_NE(webm, nullptr);
    EXPECT_EQ(webm->GetMediaInfo().GetMediaKind(), kVideoMediaKindWebM);
    std::unique_ptr<VideoMediaDecoder> mf(CreateVideoMediaDecoder(kVideoMediaKindMediaFoundation));
    ASSERT_NE(mf, nullptr);
    EXPECT_EQ(mf->GetMediaInfo().GetMediaKind(), kVideoMediaKindMediaFoundation);
    // The fallback opens the file: nothing to open gives nothing.
    EXPECT_EQ(OpenVideoMediaByPath("/nonexistent/m.ogv"), nullptr);
    // WebM does have a back end, but a file that cannot be opened gives null all the same.
    EXPECT_EQ(OpenVideoMediaByPath("/nonexistent/m.webm"), nullptr);
}

TEST(VideoMediaInfoTest, DefaultsSizeRectangleAndTracks)
{
    VideoMediaInfoOfKind<kVideoMediaKindWebM> info;
    // x is -1 until a size is set; SetSize then gives a rectangle at the origin.
    EXPECT_EQ(info.GetDisplayRect().x, -1);
    EXPECT_EQ(info.GetSecondSettingWord(), 1u);
    EXPECT_EQ(info.GetThirdSettingWord(), 2u);
    info.SetSize(320, 240);
    EXPECT_EQ(info.GetDisplayRect().width, 320);
    EXPECT_EQ(info.GetDisplayRect().x, 0);
    // Makes tracks 0 and 1 valid, with empty values until they are set.
    info.SetTrackCount(2);
    info.SetTrackSampleRate(1, 48000);
    info.SetTrackLanguage(1, "fin");
    info.SetTrackSampleRate(7, 1); // ignored
    EXPECT_EQ(info.GetTrackSampleRate(7), 0);
    EXPECT_EQ(info.GetTrackChannelCount(0), 0);
    // The copy must keep the derived type, since the kind depends on it: a plain VideoMediaInfo
    // reports the unknown kind, as the last check shows.
    std::unique_ptr<VideoMediaInfo> copy(info.Clone());
    EXPECT_EQ(copy->GetMediaKind(), kVideoMediaKindWebM);
    EXPECT_EQ(copy->GetTrackCount(), 2);
    EXPECT_EQ(copy->GetTrackSampleRate(1), 48000);
    EXPECT_STREQ(copy->GetTrackLanguage(1).CStr(), "fin");
    EXPECT_EQ(VideoMediaInfo().GetMediaKind(), kVideoMediaKindUnknown);
}
} // namespace
