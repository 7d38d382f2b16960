#pragma once

#include <cstdint>

// Pixel layout numbers of textures and images. The numbering is fixed and has
// gaps; 0 means no format, and 1000 is a layout of the blitter only.
using TextureFormat = int32_t;
enum : TextureFormat
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatRGBFloat = 23,
    kTexFormatBC6H = 24,
    kTexFormatBC7 = 25,
    kTexFormatBC4 = 26,
    kTexFormatBC5 = 27,
    kTexFormatCrunchedDXT1 = 28,
    kTexFormatCrunchedDXT5 = 29,
    kTexFormatATCRGB = 35,
    kTexFormatATCRGBA = 36,
    kTexFormatABGR32 = 1000,
};
// Entries of the per-format tables (formats 0 to 61).
constexpr int kTextureFormatCount = 62;

// Valid formats are 1-36 and 41-61.
bool IsValidTextureFormat(TextureFormat format);
// Block-compressed formats: 10-12, 24-36 and 41-59.
bool IsCompressedTextureFormat(TextureFormat format);
bool IsHalfTextureFormat(TextureFormat format);
bool IsFloatTextureFormat(TextureFormat format);
// Bytes per pixel of uncompressed formats; 0 for compressed ones and for 0.
int GetBytesFromTextureFormat(TextureFormat format);
int GetRowBytesFromWidthAndFormat(int width, TextureFormat format);

// Bytes of one image (unsigned 32-bit arithmetic); 0 when a side is not positive.
uint32_t CalculateImageSize(int width, int height, TextureFormat format);
// floor(log2(the largest side)) + 1.
int CalculateMipMapCount3D(int width, int height, int depth);
// The bytes of the first levelCount levels of a mip chain.
uint32_t CalculateMipChainSize(int width, int height, TextureFormat format, int levelCount);
uint32_t CalculateMipLevelSize(int width, int height, TextureFormat format, int level);
