#include "Runtime/Rendering/Image/TextureFormat.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>

namespace
{
static_assert(kTextureFormatCount == kGraphicsCapsTextureFormatCount);

const uint8_t kBytesPerPixel[kTextureFormatCount] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0, 2, 4, 2, 4, 8, 4, 8, 16, 2, 4, 12, // 0-23
};

bool InRange(TextureFormat format, TextureFormat lo, TextureFormat hi)
{
    return format >= lo && format <= hi;
}

uint32_t Blocks(int size, int edge)
{
    return (uint32_t(size) + uint32_t(edge) - 1) / uint32_t(edge);
}

uint32_t BitsSize(int width, int height, int minWidth, int minHeight, int bitsPerPixel)
{
    return (uint32_t(bitsPerPixel) * uint32_t(std::max(width, minWidth)) * uint32_t(std::max(height, minHeight)) + 7) /
           8;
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

int GetBytesFromTextureFormat(TextureFormat format)
{
    return InRange(format, 0, kTextureFormatCount - 1) ? kBytesPerPixel[format] : 0;
}

int GetRowBytesFromWidthAndFormat(int width, TextureFormat format)
{
    return width * GetBytesFromTextureFormat(format);
}

uint32_t CalculateImageSize(int width, int height, TextureFormat format)
{
    if (width <= 0 || height <= 0)
        return 0;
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
        return uint32_t(width) * uint32_t(height) * 2;
    case 30:
    case 31:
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
        return uint32_t(height) * uint32_t(GetRowBytesFromWidthAndFormat(width, format));
    }
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    const int largest = std::max(width, std::max(height, depth));
    int count = 1;
    for (int size = largest; size > 1; size >>= 1)
        ++count;
    return count;
}

uint32_t CalculateMipChainSize(int width, int height, TextureFormat format, int levelCount)
{
    if (width == 0 || height == 0 || levelCount < 1)
        return 0;
    uint32_t total = 0;
    for (int level = 0; level < levelCount; ++level)
        total += CalculateMipLevelSize(width, height, format, level);
    return total;
}

uint32_t CalculateMipLevelSize(int width, int height, TextureFormat format, int level)
{
    return CalculateImageSize(std::max(1, width >> level), std::max(1, height >> level), format);
}
