#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Rendering/Image/Image.h"

namespace
{
uint32_t ReadPixel(const ImageView& view, int x, int y, int bytes)
{
    uint32_t word = 0;
    memcpy(&word, view.GetRowPtr(y) + x * bytes, size_t(bytes));
    return word;
}
} // namespace

TEST(ImageTest, ImageSizesOfBlockAndPixelFormats)
{
    struct Case
    {
        int w, h;
        TextureFormat format;
        uint32_t bytes;
    };
    const Case cases[] = {{1, 1, 10, 8}, {5, 5, 12, 64},   {5, 5, 10, 32}, {7, 7, 30, 32}, {0, 4, 4, 0},
                          {1, 1, 34, 8}, {13, 13, 53, 64}, {3, 2, 3, 18},  {2, 2, 28, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, CalculateImageSize(c.w, c.h, c.format)) << c.format;
    EXPECT_EQ(4u * 4 * 4 + 2 * 2 * 4 + 4, CalculateMipChainSize(4, 4, 4, 3));
    EXPECT_EQ(7, CalculateMipMapCount3D(64, 40, 1));
    EXPECT_FALSE(IsValidTextureFormat(37));
    EXPECT_TRUE(IsCompressedTextureFormat(24));
    EXPECT_FALSE(IsCompressedTextureFormat(60));
}

TEST(ImageTest, ViewsKeepDataOnlyForImageFormatsAndClampSubViews)
{
    uint8_t pixels[8 * 8 * 4] = {};
    EXPECT_EQ(nullptr, ImageView(8, 8, 32, kTexFormatDXT3, pixels).GetData());
    const ImageView view(8, 8, 32, kTexFormatRGBA32, pixels);
    const ImageView sub = view.SubView(-2, 0, 10, 10);
    EXPECT_EQ(pixels, sub.GetData());
    EXPECT_EQ(8, sub.GetWidth());
    const ImageView corner = view.SubView(6, 7, 5, 5);
    EXPECT_EQ(pixels + 6 * 4 + 7 * 32, corner.GetData());
    EXPECT_EQ(2, corner.GetWidth());
    EXPECT_EQ(1, corner.GetHeight());

    Image image(4, 4, kTexFormatRGBA32);
    uint8_t* buffer = image.GetData();
    image.Reformat(2, 2, kTexFormatRGBA32);
    EXPECT_EQ(buffer, image.GetData());
    image.Reformat(2, 2, kTexFormatRGBA32, true);
    EXPECT_EQ(8, image.GetRowBytes());
}

TEST(ImageTest, IntegerConversionsReplicateAndNarrowBits)
{
    uint16_t argb4444 = 0xF8C4;
    uint8_t argb32[4];
    BlitImageData(ImageView(1, 1, 2, kTexFormatARGB4444, &argb4444), ImageView(1, 1, 4, kTexFormatARGB32, argb32), 0);
    EXPECT_EQ(255, argb32[0]);
    EXPECT_EQ(136, argb32[1]);
    EXPECT_EQ(204, argb32[2]);
    EXPECT_EQ(68, argb32[3]);

    const uint8_t rgba[4] = {0xFF, 0x80, 0x08, 0x40};
    uint16_t rgb565 = 0;
    BlitImageData(ImageView(1, 1, 4, kTexFormatRGBA32, const_cast<uint8_t*>(rgba)),
                  ImageView(1, 1, 2, kTexFormatRGB565, &rgb565), 0);
    EXPECT_EQ((0x1Fu << 11) | (0x20u << 5) | 0x01u, rgb565);
    uint8_t alpha = 0;
    BlitImageData(ImageView(1, 1, 4, kTexFormatRGBA32, const_cast<uint8_t*>(rgba)),
                  ImageView(1, 1, 1, kTexFormatAlpha8, &alpha), 0);
    EXPECT_EQ(0x40, alpha);
    uint8_t rgb[3] = {9, 9, 9};
    BlitImageData(ImageView(1, 1, 1, kTexFormatAlpha8, &alpha), ImageView(1, 1, 3, kTexFormatRGB24, rgb), 0);
    EXPECT_EQ(0, rgb[0] | rgb[1] | rgb[2]); // Alpha8 has no colour
}

TEST(ImageTest, ScalingSamplesAtTheSpecifiedPositions)
{
    // Four grey levels in one row of RGBA32; a one-pixel destination samples between columns 1 and 2.
    uint8_t row[16];
    for (int i = 0; i < 4; ++i)
        memset(row + 4 * i, 40 * (i + 1), 4);
    uint8_t one[4];
    BlitImageData(ImageView(4, 1, 16, kTexFormatRGBA32, row), ImageView(1, 1, 4, kTexFormatRGBA32, one), 2);
    EXPECT_EQ(100, one[0]);

    // Upscaling 2 → 4 steps by 0x5555: weights 0, 1/3, 2/3 and almost 1 (truncated).
    uint8_t two[8] = {0, 0, 0, 0, 255, 255, 255, 255};
    uint8_t four[16];
    BlitImageData(ImageView(2, 1, 8, kTexFormatRGBA32, two), ImageView(4, 1, 16, kTexFormatRGBA32, four), 2);
    EXPECT_EQ(0, four[0]);
    EXPECT_EQ(84, four[4]);
    EXPECT_EQ(169, four[8]);
    EXPECT_EQ(254, four[12]);

    // Nearest scaling 4x4 → 2x2 takes the source pixels (1, 1), (3, 1), (1, 3) and (3, 3).
    uint8_t grid[4 * 4 * 3];
    for (int i = 0; i < 16; ++i)
        grid[i * 3] = grid[i * 3 + 1] = grid[i * 3 + 2] = uint8_t(i);
    uint8_t small[2 * 2 * 3];
    const ImageView smallView(2, 2, 6, kTexFormatRGB24, small);
    BlitImageData(ImageView(4, 4, 12, kTexFormatRGB24, grid), smallView, 1);
    EXPECT_EQ(5u, ReadPixel(smallView, 0, 0, 3) & 0xFF);
    EXPECT_EQ(7u, ReadPixel(smallView, 1, 0, 3) & 0xFF);
    EXPECT_EQ(13u, ReadPixel(smallView, 0, 1, 3) & 0xFF);
    EXPECT_EQ(15u, ReadPixel(smallView, 1, 1, 3) & 0xFF);
}

TEST(ImageTest, MipMapsAverageHorizontalNeighbours)
{
    std::vector<uint8_t> chain(CalculateMipChainSize(4, 1, kTexFormatRGBA32, 3), 0);
    const uint8_t level0[16] = {0, 0, 0, 0, 255, 255, 255, 255, 100, 100, 100, 100, 50, 50, 50, 50};
    memcpy(chain.data(), level0, 16);
    CreateMipMaps(chain.data(), 4, 1, 1, kTexFormatRGBA32);
    EXPECT_EQ(127, chain[16]);
    EXPECT_EQ(75, chain[20]);
    EXPECT_EQ((127 + 75) / 2, chain[24]);
}

TEST(ImageTest, BlockCopiesAndOpaqueAlphaExpansion)
{
    const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t expanded[32] = {};
    EXPECT_EQ(32, ExpandColorBlocksWithOpaqueAlpha(block, 4, 4, expanded, 8));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(0xFF, expanded[i]);
    EXPECT_EQ(0, memcmp(expanded + 8, block, 8));

    // A 4x8 DXT1 image (two block rows) into an 8x8 one at pitch 16.
    const uint8_t source[16] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2};
    uint8_t destination[32];
    memset(destination, 0xEE, sizeof(destination));
    CopyBlockCompressedImage(kTexFormatDXT1, source, 4, 8, destination, 8, 8, true);
    EXPECT_EQ(1, destination[0]);
    EXPECT_EQ(0, destination[8]);
    EXPECT_EQ(2, destination[16]);
}
