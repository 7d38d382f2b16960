/*
 * Pins down exact results of converting, scaling, clipping, clearing and flipping images of a few
 * pixels. A test typically wraps local vectors in ImageViews, makes one call and compares the
 * vector itself, because the view writes straight into that storage. The last argument of
 * BlitImageData is the mode: 0 does not scale, 1 takes the nearest pixel in byte images and 2
 * interpolates. Float values are clamped on the way to bytes but not between float layouts. Blits
 * refused because of their formats must leave the destination as it was.
 */
#include <limits>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Rendering/Image/Image.h"

namespace
{
// The row pitch is the vector's byte size divided by height, so the vector must hold whole rows: 6
// bytes of Alpha8 at height 2 give a pitch of 3. The view points into the vector, which has to
// outlive it.
template <class T> ImageView View(std::vector<T>& pixels, int width, int height, TextureFormat format)
{
    return ImageView(width, height, int(pixels.size() * sizeof(T)) / height, format, pixels.data());
}
} // namespace

TEST(ImageBlitterTest, IntegerConversionsFollowTheBitRules)
{
    struct Case
    {
        TextureFormat from;
        uint32_t in;
        TextureFormat to;
        uint32_t out;
    };
    // Pixels sit in the low bytes of a little-endian word: RGBA32 0x44332211 is the bytes 11 22 33
    // 44, which reversed for ABGR32 read 0x11223344. Widening repeats the high bits below: 4-bit
    // 10 becomes 10 << 1 | 10 >> 3 = 21.
    const Case cases[] = {
        {kTexFormatGrey8, 200, kTexFormatRGB565, 0xCE59},           // 25, 50, 25
        {kTexFormatARGB4444, 0xF8C4, kTexFormatARGB32, 0x44CC88FF}, // bytes 255, 136, 204, 68
        {kTexFormatGrey8, 77, kTexFormatAlpha8, 255},               // through ARGB32: opaque
        {kTexFormatAlpha8, 99, kTexFormatRGB24, 0},                 // no colour
        {kTexFormatRGBA32, 0x44332211, kTexFormatABGR32, 0x11223344},
        {kTexFormatRGBA32, 0x44332211, kTexFormatARGB32, 0x33221144},
        {kTexFormatARGB32, 0x44332211, kTexFormatBGRA32, 0x11223344},
        {kTexFormatRGB565, 0xFFFF, kTexFormatARGB4444, 0xFFFF},
        {kTexFormatRGB565, 0x07E0, kTexFormatRGBA4444, 0x0F0F}, // 6-bit green 63 -> 4-bit 15
        {kTexFormatARGB4444, 0x0A00, kTexFormatRGB565, 0xA800}, // 4-bit red 10 -> 5-bit 21
        {kTexFormatRGB24, 0x00FFFFFF, kTexFormatGrey8, 254},    // 76 + 149 + 29
        {kTexFormatRGBA4444, 0x1234, kTexFormatBGR24, 0x112233},
    };
    for (const Case& c : cases)
    {
        // Starts at 0 because narrower formats write fewer than four bytes and the whole word is
        // compared.
        uint32_t out = 0;
        ConvertIntegerPixels(c.from, &c.in, c.to, &out, 1);
        EXPECT_EQ(c.out, out) << c.from << " -> " << c.to;
    }
    // The same rules through views.
    uint16_t argb4444 = 0xF8C4;
    uint8_t argb32[4];
    EXPECT_TRUE(BlitImageData(ImageView(1, 1, 2, kTexFormatARGB4444, &argb4444),
                              ImageView(1, 1, 4, kTexFormatARGB32, argb32), 0));
    EXPECT_EQ(255, argb32[0]);
    EXPECT_EQ(136, argb32[1]);
    EXPECT_EQ(204, argb32[2]);
    EXPECT_EQ(68, argb32[3]);
}

TEST(ImageBlitterTest, ScalingSamplesAtTheSpecifiedPositions)
{
    // A one-pixel destination from four columns samples at 0x18000: the mean of columns 1 and 2.
    std::vector<uint8_t> row = {40, 80, 120, 160};
    std::vector<uint8_t> one(1);
    // The destination's centre is at 2.0 source pixels; less half a pixel that is 1.5, so (80 +
    // 120) / 2 = 100.
    BlitImageData(View(row, 4, 1, kTexFormatAlpha8), View(one, 1, 1, kTexFormatAlpha8), 2);
    EXPECT_EQ(100, one[0]);

    // Upscaling 2 -> 4 steps by 0x5555: positions 0, 0x5555, 0xAAAA and 0xFFFF,
    // weights 0, 0x55, 0xAA and 0xFF of 256.
    std::vector<uint8_t> two = {0, 255}, four(4);
    BlitImageData(View(two, 2, 1, kTexFormatAlpha8), View(four, 4, 1, kTexFormatAlpha8), 2);
    // The last position stops just short of column 1, so the row is 0, 84, 169, 254 and does not
    // reach 255.
    EXPECT_EQ((std::vector<uint8_t>{0, 255 * 0x55 >> 8, 255 * 0xAA >> 8, 255 * 0xFF >> 8}), four);

    // Nearest scaling 4x4 -> 2x2 takes the source pixels (1, 1), (3, 1), (1, 3) and (3, 3).
    std::vector<uint8_t> grid(4 * 4 * 3), small(2 * 2 * 3);
    for (int i = 0; i < 16; ++i)
        grid[size_t(i) * 3] = grid[size_t(i) * 3 + 1] = grid[size_t(i) * 3 + 2] = uint8_t(i);
    BlitImageData(View(grid, 4, 4, kTexFormatRGB24), View(small, 2, 2, kTexFormatRGB24), 1);
    // Each grey value is its pixel's index, y * 4 + x, so (1, 1) reads 5. Indices into small go by
    // 3 bytes.
    EXPECT_EQ(5, small[0]);
    EXPECT_EQ(7, small[3]);
    EXPECT_EQ(13, small[6]);
    EXPECT_EQ(15, small[9]);

    // RGB565 into RGBA32 works in RGBA32 (8-bit weights): red 0 and 255 at
    // fraction 0x80 give 127; in RGB565 it would have been 15 of 31 (123).
    std::vector<uint16_t> rgb565 = {0x0000, 0xF800};
    std::vector<uint8_t> rgba(4);
    BlitImageData(View(rgb565, 2, 1, kTexFormatRGB565), View(rgba, 1, 1, kTexFormatRGBA32), 2);
    EXPECT_EQ(127, rgba[0]);
    EXPECT_EQ(255, rgba[3]);
}

TEST(ImageBlitterTest, SameFormatCopiesTheOverlapAndBlitAtClips)
{
    std::vector<uint8_t> source(3 * 2), destination(2 * 3, 0xEE);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i + 1);
    // The shared area is 2x2, so source column 2 is dropped and destination row 2 keeps 0xEE.
    BlitImageData(View(source, 3, 2, kTexFormatAlpha8), View(destination, 2, 3, kTexFormatAlpha8), 0);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 4, 5, 0xEE, 0xEE}), destination);

    // x = -3: source column 3 lands in destination column 0.
    std::vector<uint8_t> wide = {0, 1, 2, 3, 4, 5}, target(4, 0);
    ImageView targetView = View(target, 4, 1, kTexFormatAlpha8);
    EXPECT_TRUE(targetView.BlitAt(-3, 0, View(wide, 6, 1, kTexFormatAlpha8)));
    EXPECT_EQ((std::vector<uint8_t>{3, 4, 5, 0}), target);
    // x = 4 equals the target width, so nothing overlaps and the call returns false.
    EXPECT_FALSE(targetView.BlitAt(4, 0, View(wide, 6, 1, kTexFormatAlpha8)));

    // Format 21 has two bytes a pixel and no layout: copies keep to its rows, conversions are refused.
    std::vector<uint16_t> two = {1, 2}, copy(2, 0);
    EXPECT_TRUE(BlitImageData(View(two, 2, 1, kTexFormat21), View(copy, 2, 1, kTexFormat21), 0));
    EXPECT_EQ(two, copy);
    std::vector<uint8_t> rgba(8, 0xEE);
    EXPECT_FALSE(BlitImageData(View(two, 2, 1, kTexFormat21), View(rgba, 2, 1, kTexFormatRGBA32), 0));
    EXPECT_EQ(std::vector<uint8_t>(8, 0xEE), rgba);
}

TEST(ImageBlitterTest, HalfAndFloatImagesConvert)
{
    // RGBAHalf 0.5, 1, 2 (clamped), -1 (clamped) into RGBA32.
    std::vector<uint16_t> halves = {0x3800, 0x3C00, 0x4000, 0xBC00};
    std::vector<uint8_t> bytes(4);
    EXPECT_TRUE(BlitImageData(View(halves, 1, 1, kTexFormatRGBAHalf), View(bytes, 1, 1, kTexFormatRGBA32), 0));
    EXPECT_EQ((std::vector<uint8_t>{128, 255, 255, 0}), bytes);

    // And back: byte / 255, rounded to half.
    std::vector<uint8_t> rgba = {0, 255, 51, 128};
    std::vector<uint16_t> back(4);
    EXPECT_TRUE(BlitImageData(View(rgba, 1, 1, kTexFormatRGBA32), View(back, 1, 1, kTexFormatRGBAHalf), 0));
    EXPECT_EQ(0, back[0]);
    EXPECT_EQ(0x3C00, back[1]);
    EXPECT_EQ(0x3266, back[2]); // 0.2
    EXPECT_EQ(0x3804, back[3]); // 0.50196

    // Missing channels become 255 in bytes and 1.0 in floats.
    std::vector<float> rFloat = {0.5f};
    std::vector<uint8_t> argb(4);
    // Green and blue are missing in the source and become 255, unlike the Alpha8 to RGB24 case
    // above, where integer conversion gives 0.
    BlitImageData(View(rFloat, 1, 1, kTexFormatRFloat), View(argb, 1, 1, kTexFormatARGB32), 0);
    EXPECT_EQ((std::vector<uint8_t>{255, 128, 255, 255}), argb);
    std::vector<float> rg = {0.25f, -3.0f};
    std::vector<uint16_t> fromRG(4);
    // Without clamping, -3.0 survives as 0xC200. The result is the source of the next blit.
    BlitImageData(View(rg, 1, 1, kTexFormatRGFloat), View(fromRG, 1, 1, kTexFormatRGBAHalf), 0);
    EXPECT_EQ((std::vector<uint16_t>{0x3400, 0xC200, 0x3C00, 0x3C00}), fromRG);
    std::vector<float> argbFloat(4);
    BlitImageData(View(fromRG, 1, 1, kTexFormatRGBAHalf), View(argbFloat, 1, 1, kTexFormatARGBFloat), 0);
    EXPECT_EQ((std::vector<float>{1.0f, 0.25f, -3.0f, 1.0f}), argbFloat);
}

TEST(ImageBlitterTest, ScaledFloatBlits)
{
    // Same layout: bilinear in floats, halves truncated back.
    std::vector<uint16_t> source = {0x0000, 0x3C00}, destination(4);
    EXPECT_TRUE(BlitImageData(View(source, 2, 1, kTexFormatRHalf), View(destination, 4, 1, kTexFormatRHalf), 2));
    EXPECT_EQ(0x0000, destination[0]);
    // The float path keeps the 16-bit fraction as its weight, where the byte path above cuts it to
    // 8 bits.
    EXPECT_EQ(FloatToHalf(float(0x5555) / 65536.0f), destination[1]);
    EXPECT_EQ(FloatToHalf(float(0xFFFF) / 65536.0f), destination[3]);

    // Float into bytes of another size: scaled in the float layout, then converted.
    std::vector<float> wide = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<uint8_t> one(4);
    // Mode 1 still averages here: 0 and 1 give 0.5 and so 128, while a nearest pixel would give 0
    // or 255.
    EXPECT_TRUE(BlitImageData(View(wide, 2, 1, kTexFormatRGBAFloat), View(one, 1, 1, kTexFormatRGBA32), 1));
    EXPECT_EQ(128, one[0]);

    // Different float layouts of different sizes are refused with an error, nothing written.
    LogCapture log;
    std::vector<float> floats(4, 7.0f);
    // Both sides have one channel, but the element sizes differ, which is enough to refuse a
    // scaled blit.
    EXPECT_FALSE(BlitImageData(View(source, 2, 1, kTexFormatRHalf), View(floats, 4, 1, kTexFormatRFloat), 2));
    EXPECT_EQ(1u, log.Count("Bilinear floating-point blitter is not supported for different pixel formats"));
    EXPECT_EQ(std::vector<float>(4, 7.0f), floats);
}

TEST(ImageBlitterTest, ClearAndFlip)
{
    const uint8_t colour[4] = {0x10, 0x20, 0x30, 0x40};
    std::vector<uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    // Flag 2 touches alpha alone, flag 1 stands for the colour channels and 3 combines them.
    ClearImageData(View(rgba, 2, 1, kTexFormatRGBA32), colour, 2);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 0x40, 5, 6, 7, 0x40}), rgba);
    ClearImageData(View(rgba, 2, 1, kTexFormatRGBA32), colour, 1);
    EXPECT_EQ((std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40, 0x10, 0x20, 0x30, 0x40}), rgba);
    std::vector<uint8_t> rgb = {1, 2, 3};
    // RGB24 has no alpha to clear, so flag 2 changes nothing.
    ClearImageData(View(rgb, 1, 1, kTexFormatRGB24), colour, 2);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), rgb);
    std::vector<uint16_t> rgb565 = {0};
    ClearImageData(View(rgb565, 1, 1, kTexFormatRGB565), colour, 3);
    EXPECT_EQ((0x10 >> 3) << 11 | (0x20 >> 2) << 5 | (0x30 >> 3), rgb565[0]);

    LogCapture log;
    std::vector<float> floats(4, 2.0f);
    ClearImageData(View(floats, 1, 1, kTexFormatRGBAFloat), colour, 3);
    EXPECT_EQ(1u, log.Count("Clearing float images not supported in player"));
    EXPECT_EQ(std::vector<float>(4, 2.0f), floats);

    std::vector<uint16_t> rows = {1, 2, 3, 4, 5, 6};
    // With three rows the outer two swap and the middle one stays; pixels keep their order within
    // a row.
    View(rows, 2, 3, kTexFormatRHalf).FlipVertical();
    EXPECT_EQ((std::vector<uint16_t>{5, 6, 3, 4, 1, 2}), rows);
}

TEST(ImageBlitterTest, NotANumberConvertsToZeroBytes)
{
    const float pixel[4] = {std::numeric_limits<float>::quiet_NaN(), 0.5f, -std::numeric_limits<float>::quiet_NaN(),
                            2.0f};
    // The view takes a mutable pointer, so the const array relies on the blit only reading its
    // source.
    ImageView source(1, 1, 16, kTexFormatRGBAFloat, const_cast<float*>(pixel));
    // Non-zero start values prove that the zeros were written.
    uint8_t out[4] = {9, 9, 9, 9};
    ImageView destination(1, 1, 4, kTexFormatRGBA32, out);
    ASSERT_TRUE(destination.BlitImage(source, kImageBlitConvert));
    EXPECT_EQ(0, out[0]);
    EXPECT_EQ(128, out[1]);
    EXPECT_EQ(0, out[2]);
    EXPECT_EQ(255, out[3]);
}
