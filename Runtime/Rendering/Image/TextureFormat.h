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
    kTexFormat9 = 9,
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
    kTexFormat21 = 21,
    kTexFormat22 = 22,
    kTexFormatRGBFloat = 23,
    kTexFormatBC6H = 24,
    kTexFormatBC7 = 25,
    kTexFormatBC4 = 26,
    kTexFormatBC5 = 27,
    kTexFormatCrunchedDXT1 = 28,
    kTexFormatCrunchedDXT5 = 29,
    kTexFormatPVRTC2RGB = 30,
    kTexFormatPVRTC2RGBA = 31,
    kTexFormatPVRTC4RGB = 32,
    kTexFormatPVRTC4RGBA = 33,
    kTexFormatETC1RGB = 34,
    kTexFormatATCRGB = 35,
    kTexFormatATCRGBA = 36,
    kTexFormatEACR11A = 41,
    kTexFormatEACR11B = 42,
    kTexFormatEACRG11A = 43,
    kTexFormatEACRG11B = 44,
    kTexFormatETC2RGB8 = 45,
    kTexFormatETC2RGB8A1 = 46,
    kTexFormatETC2RGBA8 = 47,
    kTexFormatASTCRGB4x4 = 48,
    kTexFormatASTCRGB12x12 = 53,
    kTexFormatASTCRGBA4x4 = 54,
    kTexFormatASTCRGBA12x12 = 59,
    kTexFormat60 = 60,
    kTexFormat61 = 61,
    // Layouts of the blitter only, never stored in textures.
    kTexFormatABGR32 = 1000,
    kTexFormatGrey8 = 1001,
};
// Entries of the per-format tables (formats 0 to 61).
constexpr int kTextureFormatCount = 62;

// Valid formats are 1-36 and 41-61.
bool IsValidTextureFormat(TextureFormat format);
// Block-compressed formats: 10-12, 24-36 and 41-59 (60 and 61 are not).
bool IsCompressedTextureFormat(TextureFormat format);
bool IsHalfTextureFormat(TextureFormat format);  // 15-17
bool IsFloatTextureFormat(TextureFormat format); // 6, 18-20, 23
// Formats holding values beyond 0..1: 6, 15-20, 22-24.
bool IsHDRTextureFormat(TextureFormat format);
bool HasAlphaTextureFormat(TextureFormat format);

// Families of compressed formats.
bool IsDXTTextureFormat(TextureFormat format);      // 10-12
bool IsBC6HBC7TextureFormat(TextureFormat format);  // 24-25
bool IsBC4BC5TextureFormat(TextureFormat format);   // 26-27
bool IsCrunchedTextureFormat(TextureFormat format); // 28-29
bool IsPVRTCTextureFormat(TextureFormat format);    // 30-33
bool IsETCTextureFormat(TextureFormat format);      // 34
bool IsATCTextureFormat(TextureFormat format);      // 35-36
bool IsEACTextureFormat(TextureFormat format);      // 41-44
bool IsETC2TextureFormat(TextureFormat format);     // 45-47
bool IsASTCTextureFormat(TextureFormat format);     // 48-59

// Bytes per pixel of uncompressed formats; 0 for compressed ones and for 0.
int GetBytesFromTextureFormat(TextureFormat format);
int GetRowBytesFromWidthAndFormat(int width, TextureFormat format);
// The edge to which upload sizes are rounded: 4 for the 4x4 block families, else 1.
int GetTextureFormatBlockEdge(TextureFormat format);
// The smallest width and height a mip level is given.
int GetMinimumTextureMipSize(TextureFormat format);

// Largest byte size of an image or a mip chain; larger ones are refused.
constexpr uint64_t kMaxImageBytes = 0x7FFFFFFF;

// Bytes of one image; 0 when a side is not positive or the size exceeds
// kMaxImageBytes (computed in 64 bits, so no size wraps).
uint32_t CalculateImageSize(int width, int height, TextureFormat format);
// floor(log2(the largest side)) + 1.
int CalculateMipMapCount3D(int width, int height, int depth);
// The bytes of the first levelCount levels of a mip chain; 0 when a side is 0,
// levelCount < 1 or the sum exceeds kMaxImageBytes.
uint32_t CalculateMipChainSize(int width, int height, TextureFormat format, int levelCount);
// The same sum in 64 bits without the limit (0 only when a side is 0 or
// levelCount < 1), for checking stored sizes: a chain too large to keep must
// not pass for an empty one. A sum past 64 bits answers UINT64_MAX.
uint64_t CalculateMipChainSize64(int width, int height, TextureFormat format, int levelCount);
// Sums and products of byte sizes that answer UINT64_MAX instead of wrapping
// round, so that a stored size check cannot be met by an overflow.
inline uint64_t AddSizes(uint64_t a, uint64_t b)
{
    uint64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}
inline uint64_t MultiplySizes(uint64_t a, uint64_t b)
{
    uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}
// The whole chain down to 1x1.
uint32_t CalculateFullMipChainSize(int width, int height, TextureFormat format);
uint32_t CalculateMipLevelSize(int width, int height, TextureFormat format, int level);

// Colour formats of render textures (0..23; 7 is the device default).
using RenderTextureFormat = int32_t;
constexpr RenderTextureFormat kRenderTextureFormatCount = 24;
bool IsDepthRenderTextureFormat(RenderTextureFormat format);
bool IsHighPrecisionRenderTextureFormat(RenderTextureFormat format);
// Formats whose filtering depends on the half-float, float and depth-filtering capabilities.
bool RenderTextureFormatFilteringNeedsHalf(RenderTextureFormat format);
bool RenderTextureFormatFilteringNeedsFloat(RenderTextureFormat format);
