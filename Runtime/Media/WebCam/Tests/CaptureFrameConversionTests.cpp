#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Runtime/Media/WebCam/CaptureLayer.h"
#include "Runtime/Media/WebCam/DirectShowCapture.h"
#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/Image/ImageCodecs.h"

namespace
{
TEST(CaptureFrameConversionTest, YuyvPairsShareTheirChroma)
{
    // Black, white, then a pair of pure studio red (Y 81, U 90, V 240).
    const uint8_t yuyv[] = {16, 128, 235, 128, 81, 90, 81, 240};
    std::vector<uint8_t> bgrx(4 * 4, 0);
    ASSERT_TRUE(ConvertYuyvToBgrx(yuyv, sizeof(yuyv), 4, 1, bgrx.data()));
    const uint8_t expected[][3] = {{0, 0, 0}, {255, 255, 255}, {0, 0, 255}, {0, 0, 255}};
    for (int p = 0; p < 4; ++p)
        for (int b = 0; b < 3; ++b)
            EXPECT_NEAR(bgrx[size_t(p * 4 + b)], expected[p][b], 2) << p << "," << b;
    // Wrong lengths, odd widths and empty sizes make no frame.
    EXPECT_FALSE(ConvertYuyvToBgrx(yuyv, sizeof(yuyv) - 1, 4, 1, bgrx.data()));
    EXPECT_FALSE(ConvertYuyvToBgrx(yuyv, 6, 3, 1, bgrx.data()));
    EXPECT_FALSE(ConvertYuyvToBgrx(yuyv, 0, 0, 0, bgrx.data()));
}

TEST(CaptureFrameConversionTest, MjpegDecodesAFrameOfTheSizeOnly)
{
    const int width = 16, height = 8;
    std::vector<uint8_t> rgb(size_t(width * height * 3));
    for (size_t i = 0; i < rgb.size(); i += 3)
        rgb[i] = 200, rgb[i + 1] = 40, rgb[i + 2] = 90;
    ImageView image(width, height, width * 3, kTexFormatRGB24, rgb.data());
    DynamicArray<uint8_t> jpeg;
    ASSERT_TRUE(EncodeImageToJPG(image, jpeg, 95));
    std::vector<uint8_t> bgrx(size_t(width * height * 4));
    ASSERT_TRUE(DecodeMjpegToBgrx(jpeg.Data(), jpeg.Size(), width, height, bgrx.data()));
    EXPECT_NEAR(bgrx[0], 90, 4);
    EXPECT_NEAR(bgrx[1], 40, 4);
    EXPECT_NEAR(bgrx[2], 200, 4);
    EXPECT_FALSE(DecodeMjpegToBgrx(jpeg.Data(), jpeg.Size(), width * 2, height, bgrx.data()));
    const uint8_t noise[64] = {0xFF, 0xD8, 0x12};
    EXPECT_FALSE(DecodeMjpegToBgrx(noise, sizeof(noise), width, height, bgrx.data()));
}

TEST(CaptureFrameConversionTest, TheSystemLayerWithoutVideoNodesListsAndBindsNothing)
{
    CaptureLayerInterface& layer = GetV4L2CaptureLayer();
    std::vector<CaptureMoniker> monikers;
    layer.EnumerateVideoInputDevices(monikers);
    for (const CaptureMoniker& moniker : monikers)
        EXPECT_EQ(moniker.devicePath.rfind("/dev/video", 0), 0u);
    std::unique_ptr<CaptureSource> source;
    EXPECT_EQ(layer.BindSource("/dev/video-none", source), kCaptureNotFound);
    EXPECT_EQ(layer.BindSource("/dev/null", source), kCaptureNotFound);
    EXPECT_EQ(source, nullptr);
}
} // namespace

namespace
{
// Rows wider than the wide paths' blocks, with a pitch past the row: every
// pixel swapped to alpha (kept), red, green, blue, and the gap untouched.
TEST(CaptureFrameConversionTest, BgrxRowsBecomeArgbRowsOfThePitch)
{
    const int width = 13, height = 3, pitch = 15 * 4;
    std::vector<uint8_t> bgrx(size_t(width * height * 4));
    for (size_t i = 0; i < bgrx.size(); ++i)
        bgrx[i] = uint8_t(i * 7 + 3);
    std::vector<uint8_t> argb(size_t(pitch * height), 0x5A);
    CopyBgrxToArgb(bgrx.data(), argb.data(), width, height, pitch);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 15; ++x)
        {
            const uint8_t* out = &argb[size_t(y * pitch + x * 4)];
            if (x >= width)
            {
                EXPECT_EQ(out[0] | out[1] | out[2], 0x5A) << x;
                continue;
            }
            const uint8_t* in = &bgrx[size_t((y * width + x) * 4)];
            EXPECT_EQ(out[0], 0x5A);
            EXPECT_EQ(out[1], in[2]) << x << "," << y;
            EXPECT_EQ(out[2], in[1]) << x << "," << y;
            EXPECT_EQ(out[3], in[0]) << x << "," << y;
        }
}
} // namespace
