/*
 * Pins the format numbering and the size arithmetic of TextureFormat with literal format numbers
 * and byte counts. The tables favour edges: sides smaller than a block, sizes just below and above
 * the limit, and the ends of number ranges. A change to a range or a size rule in the
 * implementation shows up here as a changed number.
 */
#include <gtest/gtest.h>

#include "Runtime/Rendering/Image/TextureFormat.h"

TEST(TextureFormatTest, ImageSizesOfBlockBitAndPixelFormats)
{
    struct Case
    {
        int w, h;
        TextureFormat format;
        uint32_t bytes;
    };
    // Width, height, format, bytes. 5x5 in format 12 needs 2 x 2 blocks of 16 bytes, so 64. 7x7 in
    // format 30 is raised to 16x8 pixels at 2 bits, so 32. 9x9 in format 32 is 324 bits, rounded
    // up to 41 bytes. Format 28 has no size that follows from its sides and answers 0.
    const Case cases[] = {{1, 1, 10, 8},    {5, 5, 12, 64},  {5, 5, 10, 32},   {7, 7, 30, 32},  {1, 1, 30, 32},
                          {5, 4, 34, 10},   {1, 1, 34, 8},   {13, 13, 53, 64}, {0, 4, 4, 0},    {4, 0, 10, 0},
                          {-1, 4, 4, 0},    {3, 2, 3, 18},   {2, 2, 28, 0},    {3, 3, 21, 18},  {9, 9, 32, 41},
                          {5, 5, 47, 25},   {11, 6, 49, 96}, {9, 9, 61, 81},   {3, 3, 23, 108}, {4, 4, 60, 8},
                          {16, 16, 26, 128}};
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, CalculateImageSize(c.w, c.h, c.format)) << c.w << "x" << c.h << " format " << c.format;
}

TEST(TextureFormatTest, SizesAreSixtyFourBitAndRefusedAboveTheLimit)
{
    // 16384 x 16384 x 16 bytes is 2^32: refused instead of wrapping to 0.
    EXPECT_EQ(0u, CalculateImageSize(16384, 16384, kTexFormatRGBAFloat));
    // 2^28 blocks of 8 bytes make 2^31, one byte past the limit.
    EXPECT_EQ(0u, CalculateImageSize(65536, 65536, kTexFormatDXT1));
    // The widest one-row image that fits: one more pixel makes 0x80000000 bytes.
    EXPECT_EQ(0x7FFFFFFCu, CalculateImageSize(0x1FFFFFFF, 1, kTexFormatRGBA32));
    EXPECT_EQ(0u, CalculateImageSize(0x20000000, 1, kTexFormatRGBA32));
    EXPECT_EQ(1u << 30, CalculateImageSize(16384, 16384, kTexFormatRGBA32));
    // A chain whose sum passes the limit is refused too, although its first level fits.
    EXPECT_EQ(0u, CalculateFullMipChainSize(23170, 23170, kTexFormatRGBA32));
    EXPECT_EQ(4u * 4 * 4 + 2 * 2 * 4 + 4, CalculateMipChainSize(4, 4, kTexFormatRGBA32, 3));
    // The 8x8 level has four blocks; 4x4, 2x2 and 1x1 take one whole block each.
    EXPECT_EQ(32u + 8 + 8 + 8, CalculateFullMipChainSize(8, 8, kTexFormatDXT1));
    EXPECT_EQ(0u, CalculateMipChainSize(4, 4, kTexFormatRGBA32, 0));
    // The 64-bit sums, for stored-size checks: exact below 64 bits, the
    // largest size past them. 2^30 x 2^30 x 16 bytes would wrap to 0.
    EXPECT_EQ(uint64_t(1) << 34, CalculateMipChainSize64(65536, 65536, kTexFormatRGBA32, 1));
    EXPECT_EQ(UINT64_MAX, CalculateMipChainSize64(1 << 30, 1 << 30, kTexFormatRGBAFloat, 1));
    // Level 0 alone already saturates, and adding 30 more levels must not wrap the sum.
    EXPECT_EQ(UINT64_MAX, CalculateMipChainSize64(1 << 30, 1 << 30, kTexFormatRGBAFloat, 31));
    EXPECT_EQ(UINT64_MAX, MultiplySizes(uint64_t(1) << 34, uint64_t(1) << 30));
    EXPECT_EQ(uint64_t(6) << 40, MultiplySizes(uint64_t(6) << 10, uint64_t(1) << 30));
    // 16 >> 4 is 1 and 4 >> 4 is 0, which is raised to 1: one pixel of 4 bytes.
    EXPECT_EQ(4u, CalculateMipLevelSize(16, 4, kTexFormatRGBA32, 4));
    EXPECT_EQ(7, CalculateMipMapCount3D(64, 40, 1));
    EXPECT_EQ(3, CalculateMipMapCount3D(4, 4, 3));
}

TEST(TextureFormatTest, ValidityKindsAndFamilies)
{
    // 37 to 40 are a gap in the numbering, and 1000 is a blitter layout, so neither counts as
    // valid.
    for (TextureFormat format : {0, 37, 38, 39, 40, 62, -1, 1000})
        EXPECT_FALSE(IsValidTextureFormat(format)) << format;
    for (TextureFormat format : {1, 36, 41, 60, 61})
        EXPECT_TRUE(IsValidTextureFormat(format)) << format;

    EXPECT_FALSE(IsCompressedTextureFormat(60));
    EXPECT_FALSE(IsCompressedTextureFormat(61));
    EXPECT_EQ(8, GetMinimumTextureMipSize(60));
    EXPECT_TRUE(IsCompressedTextureFormat(24));
    EXPECT_TRUE(IsCompressedTextureFormat(59));
    EXPECT_FALSE(IsCompressedTextureFormat(23));
    EXPECT_EQ(0, GetBytesFromTextureFormat(10));
    EXPECT_EQ(12, GetBytesFromTextureFormat(23));
    // A number past the table must answer 0 and not index it.
    EXPECT_EQ(0, GetBytesFromTextureFormat(99));
    EXPECT_TRUE(HasAlphaTextureFormat(9));
    EXPECT_FALSE(HasAlphaTextureFormat(10));
    EXPECT_TRUE(HasAlphaTextureFormat(57));
    EXPECT_FALSE(HasAlphaTextureFormat(53));
    EXPECT_TRUE(IsHDRTextureFormat(24));
    EXPECT_TRUE(IsHDRTextureFormat(22));
    EXPECT_FALSE(IsHDRTextureFormat(21));

    struct Edge
    {
        TextureFormat format;
        int blockEdge, minimumMip;
    };
    // Block edge and smallest mip are separate rules: format 28 has edge 4 but mips down to 1,
    // while format 30 has edge 1 but mips no smaller than 16.
    const Edge edges[] = {{10, 4, 4}, {28, 4, 1}, {30, 1, 16}, {33, 1, 8}, {34, 4, 4},
                          {47, 4, 4}, {48, 1, 1}, {61, 1, 8},  {4, 1, 1}};
    for (const Edge& e : edges)
    {
        EXPECT_EQ(e.blockEdge, GetTextureFormatBlockEdge(e.format)) << e.format;
        EXPECT_EQ(e.minimumMip, GetMinimumTextureMipSize(e.format)) << e.format;
    }

    // These are render texture numbers, a separate numbering: 3 is a depth format here but RGB24
    // among the texture formats.
    EXPECT_TRUE(IsDepthRenderTextureFormat(3));
    EXPECT_FALSE(IsDepthRenderTextureFormat(2));
    EXPECT_TRUE(IsHighPrecisionRenderTextureFormat(22));
    EXPECT_FALSE(IsHighPrecisionRenderTextureFormat(7));
}
