#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/direct3d/D3DFormats.h"

TEST(D3DFormatsTest, FamiliesShareTheirBaseGroup)
{
    struct Case
    {
        int format;
        int group;
    };
    const Case cases[] = {{27, 27}, {28, 27}, {29, 27}, {32, 27}, {20, 21}, {22, 21}, {19, 19}, {2, 1},
                          {10, 9},  {71, 70}, {72, 70}, {87, 90}, {91, 90}, {93, 92}, {41, 39}, {200, 200}};
    for (const Case& c : cases)
        EXPECT_EQ(GetDXGIBaseFormatGroup(DXGI_FORMAT(c.format)), c.group) << c.format;
}

TEST(D3DFormatsTest, BitsPerPixelByFormat)
{
    struct Case
    {
        int format;
        uint32_t bits;
    };
    // The packed 32-bit formats (67-69) are 32 bits whole; the video and
    // planar formats from 100 on count no bits, so copies treat them as
    // unknown.
    const Case cases[] = {{0, 0},  {2, 128}, {6, 96},  {10, 64}, {20, 64}, {28, 32}, {45, 32}, {56, 16}, {61, 8},
                          {66, 1}, {67, 32}, {68, 32}, {69, 32}, {71, 4},  {85, 16}, {87, 32}, {91, 32}, {94, 8},
                          {99, 8}, {100, 0}, {102, 0}, {103, 0}, {107, 0}, {115, 0}, {200, 0}, {-1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(BitsPerPixel(DXGI_FORMAT(c.format)), c.bits) << c.format;
}

TEST(D3DFormatsTest, BlockFormatsAndDecompressionFollowTheCaps)
{
    EXPECT_TRUE(IsBlockCompressedTextureFormat(10));
    EXPECT_TRUE(IsBlockCompressedTextureFormat(29));
    EXPECT_FALSE(IsBlockCompressedTextureFormat(4));
    EXPECT_FALSE(IsBlockCompressedTextureFormat(30));
    // No format is marked supported in a fresh caps record: a block format
    // the CPU can decode is decompressed and then not block-compressed.
    const D3DTextureFormatUse dxt1 = QueryTextureFormatUse(10, 2);
    EXPECT_TRUE(dxt1.decompress || dxt1.blockCompressed);
    EXPECT_NE(dxt1.decompress, dxt1.blockCompressed);
    EXPECT_FALSE(QueryTextureFormatUse(4, 0).decompress);
}

TEST(D3DFormatsTest, ReadbackRowsLandInTheImageFormat)
{
    // Two pixels of one row, pitch 256: (1, 2, 3, 4) and (5, 6, 7, 8).
    std::vector<uint8_t> rows(256, 0);
    const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    memcpy(rows.data(), pixels, 8);
    struct Case
    {
        int format;
        bool swap;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {{4, false, {1, 2, 3, 4, 5, 6, 7, 8}},
                          {4, true, {3, 2, 1, 4, 7, 6, 5, 8}},
                          {5, false, {4, 1, 2, 3, 8, 5, 6, 7}},
                          {3, false, {1, 2, 3, 5, 6, 7}}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> data(c.expected.size(), 0);
        GfxImageDestination image = {data.data(), 2, 1, int32_t(c.expected.size()), c.format};
        ASSERT_TRUE(CopyReadbackPixelsToImage(image, 0, 0, 2, 1, rows.data(), 256, c.swap, false));
        EXPECT_EQ(data, c.expected) << c.format;
    }
    // Half floats 1.0 and -2.0 into a float image; an unknown image format
    // and a rectangle past the image are left alone.
    std::vector<uint8_t> halves(256, 0);
    const uint16_t values[4] = {0x3C00, 0xC000, 0, 0x3800};
    memcpy(halves.data(), values, 8);
    float floats[4] = {};
    GfxImageDestination image = {reinterpret_cast<uint8_t*>(floats), 1, 1, 16, 20};
    ASSERT_TRUE(CopyReadbackPixelsToImage(image, 0, 0, 1, 1, halves.data(), 256, false, true));
    EXPECT_EQ(floats[0], 1.0f);
    EXPECT_EQ(floats[1], -2.0f);
    EXPECT_EQ(floats[3], 0.5f);
    image.format = 9;
    EXPECT_FALSE(CopyReadbackPixelsToImage(image, 0, 0, 1, 1, halves.data(), 256, false, true));
    image.format = 20;
    EXPECT_FALSE(CopyReadbackPixelsToImage(image, 0, 0, 2, 1, halves.data(), 256, false, true));
}
