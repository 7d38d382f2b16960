/*
 * Classifies texture and render texture formats by number range and computes the byte sizes of
 * images and mip chains. ImageSize64 holds the size rule of each format; the public functions
 * reject bad sides, call it per level and add the results with saturation. The 32-bit functions
 * then turn a size above kMaxImageBytes into 0, while CalculateMipChainSize64 passes the large
 * value on. There is no state, so calls may come in any order.
 */
#include "Runtime/Rendering/Image/TextureFormat.h"

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

#include <algorithm>

namespace
{
// Ties the table length here to the one in GraphicsCaps, so the build stops if one is extended
// without the other.
static_assert(kTextureFormatCount == kGraphicsCapsTextureFormatCount);

// Only 24 entries are written; the language sets the rest to 0, so formats 24 to 61 answer 0 like
// the compressed 10 to 12.
const uint8_t kBytesPerPixel[kTextureFormatCount] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0, 2, 4, 2, 4, 8, 4, 8, 16, 2, 4, 12, // 0-23
};

// Both ends are included. Also used for render texture formats, which are the same integer type.
bool InRange(TextureFormat format, TextureFormat lo, TextureFormat hi)
{
    return format >= lo && format <= hi;
}

// Blocks needed to cover a side, rounded up: 5 pixels at edge 4 give (5 + 3) / 4 = 2. Size must
// not be negative, since the cast would make it huge.
uint64_t Blocks(int size, int edge)
{
    return (uint64_t(size) + uint64_t(edge) - 1) / uint64_t(edge);
}

// Raises each side to its minimum, then rounds the total bits up to bytes. Sides above the minimum
// are not rounded to whole blocks: 5x4 at 4 bits is 80 bits, so 10 bytes.
uint64_t BitsSize(int width, int height, int minWidth, int minHeight, int bitsPerPixel)
{
    return (uint64_t(bitsPerPixel) * uint64_t(std::max(width, minWidth)) * uint64_t(std::max(height, minHeight)) + 7) /
           8;
}

// Callers pass sides of at least 1; zero and negative sides are turned away or clamped before this
// point.
uint64_t ImageSize64(int width, int height, TextureFormat format)
{
    // Past 2^58 pixels every format's size is beyond any limit (and 16 bytes
    // a pixel would wrap round 64 bits): answered as the largest size.
    if (uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) > (uint64_t(1) << 58))
        return UINT64_MAX;
    switch (format)
    {
    case 10:
    case 26:
    case 35:
        return Blocks(width, 4) * Blocks(height, 4) * 8;
    case 11:
    case 12:
    case 24:
    case 25:
    case 27:
    case 36:
    case 48:
    case 54:
        return Blocks(width, 4) * Blocks(height, 4) * 16;
    case 21:
        return uint64_t(width) * uint64_t(height) * 2;
    case 30:
    case 31:
        // A 16x8 minimum at 2 bits a pixel, so no image of these formats is smaller than 32 bytes.
        // The 4-bit pair below has an 8x8 minimum and the same 32 bytes.
        return BitsSize(width, height, 16, 8, 2);
    case 32:
    case 33:
        return BitsSize(width, height, 8, 8, 4);
    case 34:
    case 41:
    case 42:
    case 45:
    case 46:
    case 60:
        return BitsSize(width, height, 4, 4, 4);
    case 43:
    case 44:
    case 47:
    case 61:
        return BitsSize(width, height, 4, 4, 8);
    case 49:
    case 55:
        // From here on a block is always 16 bytes and only its edge grows: 11x6 at edge 5 takes 3
        // x 2 blocks, 96 bytes. The edge-4 members of this family, 48 and 54, share the 16-byte
        // case above.
        return Blocks(width, 5) * Blocks(height, 5) * 16;
    case 50:
    case 56:
        return Blocks(width, 6) * Blocks(height, 6) * 16;
    case 51:
    case 57:
        return Blocks(width, 8) * Blocks(height, 8) * 16;
    case 52:
    case 58:
        return Blocks(width, 10) * Blocks(height, 10) * 16;
    case 53:
    case 59:
        return Blocks(width, 12) * Blocks(height, 12) * 16;
    default:
        // Formats with no entry in the table, and the crunched 28 and 29, get 0 bytes a pixel and
        // so a size of 0. At most 2^58 pixels arrive here, so 16 bytes each still fit in 64 bits.
        return uint64_t(height) * uint64_t(width) * uint64_t(GetBytesFromTextureFormat(format));
    }
}
} // namespace

bool IsValidTextureFormat(TextureFormat format)
{
    return InRange(format, 1, 36) || InRange(format, 41, 61);
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    return InRange(format, 10, 12) || InRange(format, 24, 36) || InRange(format, 41, 59);
}

bool IsHalfTextureFormat(TextureFormat format)
{
    return InRange(format, 15, 17);
}

bool IsFloatTextureFormat(TextureFormat format)
{
    return format == 6 || InRange(format, 18, 20) || format == 23;
}

bool IsHDRTextureFormat(TextureFormat format)
{
    // 21 is left out between two ranges, and 24 is the one block-compressed format included.
    return format == 6 || InRange(format, 15, 20) || InRange(format, 22, 24);
}

bool HasAlphaTextureFormat(TextureFormat format)
{
    switch (format)
    {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 9:
    case 11:
    case 12:
    case 13:
    case 14:
    case 17:
    case 20:
    case 25:
    case 29:
    case 31:
    case 33:
    case 36:
    case 46:
    case 47:
    case 61:
        return true;
    default:
        // The upper half of the 48 to 59 family; 48 to 53 have the same block sizes without alpha.
        return InRange(format, 54, 59);
    }
}

bool IsDXTTextureFormat(TextureFormat format)
{
    return InRange(format, 10, 12);
}
bool IsBC6HBC7TextureFormat(TextureFormat format)
{
    return InRange(format, 24, 25);
}
bool IsBC4BC5TextureFormat(TextureFormat format)
{
    return InRange(format, 26, 27);
}
bool IsCrunchedTextureFormat(TextureFormat format)
{
    return InRange(format, 28, 29);
}
bool IsPVRTCTextureFormat(TextureFormat format)
{
    return InRange(format, 30, 33);
}
bool IsETCTextureFormat(TextureFormat format)
{
    return format == 34;
}
bool IsATCTextureFormat(TextureFormat format)
{
    return InRange(format, 35, 36);
}
bool IsEACTextureFormat(TextureFormat format)
{
    return InRange(format, 41, 44);
}
bool IsETC2TextureFormat(TextureFormat format)
{
    return InRange(format, 45, 47);
}
bool IsASTCTextureFormat(TextureFormat format)
{
    return InRange(format, 48, 59);
}

int GetBytesFromTextureFormat(TextureFormat format)
{
    // The range test comes before the lookup, so negative numbers and the blitter layouts from
    // 1000 on answer 0 and do not read outside the table.
    return InRange(format, 0, kTextureFormatCount - 1) ? kBytesPerPixel[format] : 0;
}

int GetRowBytesFromWidthAndFormat(int width, TextureFormat format)
{
    // Tightly packed, with no row padding: 7 pixels of format 3 take 21 bytes. Compressed formats
    // give 0.
    return width * GetBytesFromTextureFormat(format);
}

int GetTextureFormatBlockEdge(TextureFormat format)
{
    // Being compressed is not enough for an edge of 4: 30 to 33 and 48 to 59 answer 1.
    return InRange(format, 10, 12) || InRange(format, 24, 29) || InRange(format, 34, 36) || InRange(format, 41, 47) ? 4
                                                                                                                    : 1;
}

int GetMinimumTextureMipSize(TextureFormat format)
{
    if (InRange(format, 30, 31))
        return 16;
    if (InRange(format, 32, 33) || InRange(format, 60, 61))
        return 8;
    if (InRange(format, 10, 12) || InRange(format, 24, 27) || InRange(format, 34, 36) || InRange(format, 41, 47))
        return 4;
    // Reached by uncompressed formats but also by the crunched 28 and 29 and by 48 to 59.
    return 1;
}

uint32_t CalculateImageSize(int width, int height, TextureFormat format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const uint64_t size = ImageSize64(width, height, format);
    // Compared in 64 bits before the narrowing cast. A 0 may therefore mean a bad side, a format
    // without a size or a size that is too large; the caller cannot tell which.
    return size > kMaxImageBytes ? 0 : uint32_t(size);
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    const int largest = std::max(width, std::max(height, depth));
    int count = 1;
    // Counts halvings until 1 is left: 5, 2, 1 makes 3 levels. A largest side of 1 or less gives
    // 1.
    for (int size = largest; size > 1; size >>= 1)
        ++count;
    return count;
}

uint64_t CalculateMipChainSize64(int width, int height, TextureFormat format, int levelCount)
{
    if (width <= 0 || height <= 0 || levelCount < 1)
        return 0;
    uint64_t total = 0;
    // Sides stop at 1, so levels past the end of the chain still add their smallest size: 4x4
    // RGBA32 with 5 levels is 64 + 16 + 4 + 4 + 4 = 92. The level is a shift count on a 32-bit
    // int, so levelCount may be at most 32.
    for (int level = 0; level < levelCount; ++level)
        total = AddSizes(total, ImageSize64(std::max(1, width >> level), std::max(1, height >> level), format));
    return total;
}

uint32_t CalculateMipChainSize(int width, int height, TextureFormat format, int levelCount)
{
    // The limit applies to the whole sum, so a chain can be refused although each level alone
    // would fit.
    const uint64_t total = CalculateMipChainSize64(width, height, format, levelCount);
    return total > kMaxImageBytes ? 0 : uint32_t(total);
}

uint32_t CalculateFullMipChainSize(int width, int height, TextureFormat format)
{
    return CalculateMipChainSize(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

uint32_t CalculateMipLevelSize(int width, int height, TextureFormat format, int level)
{
    // The clamp to 1 comes before the size check, so a side of 0 counts as 1 here, whereas
    // CalculateImageSize itself answers 0 for it.
    return CalculateImageSize(std::max(1, width >> level), std::max(1, height >> level), format);
}

bool IsDepthRenderTextureFormat(RenderTextureFormat format)
{
    return format == 1 || format == 3;
}

bool IsHighPrecisionRenderTextureFormat(RenderTextureFormat format)
{
    // Covers the numbers listed by both filtering functions below, plus 22, which is in neither.
    return InRange(format, 1, 3) || InRange(format, 11, 15) || format == 22;
}

bool RenderTextureFormatFilteringNeedsHalf(RenderTextureFormat format)
{
    return InRange(format, 1, 3) || format == 13 || format == 15;
}

bool RenderTextureFormatFilteringNeedsFloat(RenderTextureFormat format)
{
    // Shares no number with the half-float list above, so a format never needs both.
    return InRange(format, 11, 12) || format == 14;
}
