/*
 * Checks the YUV to RGBA conversion on small pictures made by hand, byte for byte. ConvertRow runs
 * one row through ConvertYUV420ToRGBA and serves the first two tests, one against worked values
 * and one against ConvertYUVPixel. The last two tests call the converters directly, since they
 * need several rows, strides or a picture offset.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Media/Video/VideoYUVConversion.h"

namespace
{
std::vector<uint8_t> ConvertRow(const std::vector<uint8_t>& y, const std::vector<uint8_t>& u,
                                const std::vector<uint8_t>& v, int width, bool sideBySide)
{
    std::vector<uint8_t> out(size_t(width) * 4, 0xCD);
    // Strides can be 0 because the output is one row high. With side-by-side alpha, y must hold 2
    // * width bytes.
    YUV420Planes planes{y.data(), 0, u.data(), 0, v.data(), 0};
    planes.sideBySideAlpha = sideBySide;
    ConvertYUV420ToRGBA(planes, RGBAOutput{width, 1, width * 4, out.data()});
    return out;
}

TEST(VideoYUVConversionTest, ScalarFormulasOnWorkedValues)
{
    // The last case goes out of range on purpose: red and blue stop at 255 instead of wrapping,
    // while green, which both chroma values pull down, ends at 123.
    const struct
    {
        int y, cb, cr;
        uint8_t r, g, b;
    } cases[] = {
        {16, 128, 128, 0, 0, 0},
        {235, 128, 128, 253, 253, 253},
        {81, 90, 240, 253, 0, 0},
        {255, 255, 255, 255, 123, 255},
    };
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> out = ConvertRow({uint8_t(c.y)}, {uint8_t(c.cb)}, {uint8_t(c.cr)}, 1, false);
        EXPECT_EQ(out[0], c.r) << c.y << "," << c.cb << "," << c.cr;
        EXPECT_EQ(out[1], c.g) << c.y << "," << c.cb << "," << c.cr;
        EXPECT_EQ(out[2], c.b) << c.y << "," << c.cb << "," << c.cr;
        EXPECT_EQ(out[3], 255);
    }
}

TEST(VideoYUVConversionTest, VectorAndScalarPathsGiveTheSameBytes)
{
    // 9 pixels: 8 through the vector path and 1 alone; each pixel checked
    // against the scalar conversion of its own samples.
    std::vector<uint8_t> y, u, v;
    // 18 luma bytes are 9 for the picture and 9 for its alpha. The values wrap at 256, as at i =
    // 7, where 262 becomes 6.
    for (int i = 0; i < 18; ++i)
        y.push_back(uint8_t(i * 37 + 3));
    // An odd width rounds the chroma up: pixel 8 reads sample 8 / 2 = 4, so 9 pixels need 5
    // samples.
    for (int i = 0; i < 5; ++i)
    {
        u.push_back(uint8_t(i * 61 + 7));
        v.push_back(uint8_t(255 - i * 53));
    }
    for (bool sideBySide : {false, true})
    {
        const std::vector<uint8_t> row = ConvertRow(y, u, v, 9, sideBySide);
        for (int x = 0; x < 9; ++x)
        {
            uint8_t rgb[3];
            ConvertYUVPixel(y[x], u[x / 2], v[x / 2], rgb);
            EXPECT_EQ(row[x * 4 + 0], rgb[0]) << x;
            EXPECT_EQ(row[x * 4 + 1], rgb[1]) << x;
            EXPECT_EQ(row[x * 4 + 2], rgb[2]) << x;
            // Side-by-side alpha: the luma byte one width to the right.
            EXPECT_EQ(row[x * 4 + 3], sideBySide ? y[x + 9] : 255) << x;
        }
    }
}

TEST(VideoYUVConversionTest, ChromaServesTwoRowsAndASeparateAlphaPlaneIsRead)
{
    const std::vector<uint8_t> y(4 * 4, 235);
    const std::vector<uint8_t> u{128, 128, 90, 90};
    const std::vector<uint8_t> v{128, 128, 240, 240};
    const std::vector<uint8_t> alpha{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::vector<uint8_t> out(4 * 4 * 4);
    // Each stride is the row length of its own plane: 4 for luma and alpha, 2 for chroma.
    YUV420Planes planes{y.data(), 4, u.data(), 2, v.data(), 2, alpha.data(), 4};
    ConvertYUV420ToRGBA(planes, RGBAOutput{4, 4, 16, out.data()});
    EXPECT_EQ(out[1 * 16 + 1], 253); // row 1 still uses chroma row 0: grey
    EXPECT_EQ(out[2 * 16 + 1], 177); // row 2 takes chroma row 1
    EXPECT_EQ(out[3 * 16 + 3 * 4 + 3], 16);
}

TEST(VideoYUVConversionTest, TheoraPictureIsFlippedAndKeepsAlpha)
{
    // A 4 x 2 picture at (2, 0) of a 6 x 2 frame; 4:2:0 chroma.
    std::vector<uint8_t> luma(6 * 2, 16), cb(3, 128), cr(3, 128);
    for (int x = 2; x < 6; ++x)
        luma[x] = 235; // first picture row white
    const TheoraPlane planes[3] = {{6, 2, 6, luma.data()}, {3, 1, 3, cb.data()}, {3, 1, 3, cr.data()}};
    std::vector<uint8_t> image(4 * 2 * 4, 0);
    // Byte 0 of a pixel is the alpha here. It is set beforehand and must still be 255 afterwards.
    for (size_t i = 0; i < image.size(); i += 4)
        image[i] = 255;
    ConvertTheoraPicture(image.data(), 4, 2, planes, 2, 0, 4, 2);
    // The first picture row lands in the last image row.
    const uint8_t* last = image.data() + 1 * 4 * 4;
    for (int x = 0; x < 4; ++x)
    {
        EXPECT_EQ(last[x * 4 + 0], 255);
        EXPECT_EQ(last[x * 4 + 1], 254);
        EXPECT_EQ(last[x * 4 + 2], 254);
        EXPECT_EQ(last[x * 4 + 3], 254);
        EXPECT_EQ(image[x * 4 + 1], 0); // black second row
    }
}
} // namespace
