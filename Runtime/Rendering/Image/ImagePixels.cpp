// Single-pixel and rectangle access, float-to-half conversion, HDR decode
// vectors and the small fixed-purpose pixel passes.

#include <half.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/Image/RGB9E5.h"

namespace
{
const char kUnsupportedWrite[] =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
const char kUnsupportedRead[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, "
                                "RGBAFloat, RGBAHalf or one of supported compressed formats.";

// Tables of the truncating float-to-half conversion, indexed by the float's biased exponent.
struct HalfTables
{
    uint16_t base[256];
    uint8_t shift[256];
    constexpr HalfTables() : base(), shift()
    {
        for (int e = 0; e < 256; ++e)
        {
            // Magnitudes below 2^-24, the smallest half denormal, become zero; only the sign
            // survives, since FloatToHalf adds it separately.
            if (e < 103)
            {
                base[e] = 0;
                shift[e] = 24;
            }
            else if (e < 113)
            {
                // Half denormals have no implicit leading one, so base supplies that bit at its
                // shifted place. For e = 112 it is 0x200, and the mantissa moves by 14 bits to
                // land just below it.
                base[e] = uint16_t(0x400 >> (113 - e));
                shift[e] = uint8_t(126 - e);
            }
            else if (e <= 142)
            {
                // Rebiases the exponent from 127 to 15, a difference of 112. For e = 127 this
                // gives 15 << 10 = 0x3C00, which is 1.0 as a half.
                base[e] = uint16_t((e - 112) << 10);
                shift[e] = 13;
            }
            else if (e < 255)
            {
                // Values of 65536 and above do not fit a half and become infinity; the shift of 24
                // keeps mantissa bits out, since they would turn it into NaN.
                base[e] = 0x7C00;
                shift[e] = 24;
            }
            else
            {
                // Infinity and NaN share this exponent and differ only in the mantissa, so its top
                // ten bits are kept here.
                base[e] = 0x7C00;
                shift[e] = 13;
            }
        }
    }
};
// Being constexpr, the tables are built at compile time, so conversions work even during static
// initialisation.
constexpr HalfTables kHalfTables;

// Clamps to 0..1, scales and rounds to nearest by adding one half before truncation. 0.5 gives 128
// with the default max and 8 with max 15. The packed 16-bit formats rely on the result never
// exceeding max, as they shift it into place without masking.
uint8_t ToByte(float value, float max = 255.0f)
{
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return uint8_t(clamped * max + 0.5f);
}

// The index counts floats, not bytes. The copy through memcpy allows pixel pointers that are not
// aligned to four bytes.
float ReadFloat(const uint8_t* p, int index)
{
    float value;
    memcpy(&value, p + 4 * index, 4);
    return value;
}
void WriteFloat(uint8_t* p, int index, float value)
{
    memcpy(p + 4 * index, &value, 4);
}
float ReadHalf(const uint8_t* p, int index)
{
    uint16_t bits;
    memcpy(&bits, p + 2 * index, 2);
    return HalfToFloat(bits);
}
// Uses the truncating conversion, so stored halves never round away from zero; FloatToHalfRounded
// is not used here.
void WriteHalf(uint8_t* p, int index, float value)
{
    const uint16_t bits = FloatToHalf(value);
    memcpy(p + 2 * index, &bits, 2);
}
// Assembles the word low byte first by hand, so the 16-bit formats have the same memory layout on
// any host byte order. WriteWord16 is its mirror.
uint16_t ReadWord16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
void WriteWord16(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

// Image formats whose pixels are bit fields of one word (21 and 22 have no layout record).
bool HasIntegerLayout(TextureFormat format)
{
    // The order of the tests matters: GetPixelLayout is reached only once formats 21 and 22 have
    // been ruled out.
    return IsImageFormat(format) && format != kTexFormat21 && format != kTexFormat22 &&
           GetPixelLayout(format).isInteger;
}

// Brings a coordinate into 0..size-1 by clamping to the nearest edge or by repeating. With size 4,
// -1 becomes 0 when clamped and 3 when repeated; 5 becomes 3 and 1. An empty axis yields 0, which
// is not a valid index, so it does not replace a size check.
int WrapCoordinate(int value, int size, bool clamp)
{
    if (value >= 0 && value < size)
        return value;
    if (clamp)
        return (value < 0 || size < 1) ? 0 : size - 1;
    // Guards the modulo below against division by zero.
    if (size == 0)
        return 0;
    const int r = value % size;
    // The C++ remainder takes the sign of the dividend, so -1 % 4 is -1 and needs one size added
    // to reach 3.
    return r < 0 ? r + size : r;
}
} // namespace

// Truncates toward zero with two table lookups and no branches. 65520.0f has exponent 142 and
// mantissa 0x7FF000, which gives 0x7BFF, or 65504; FloatToHalfRounded turns the same value into
// infinity.
uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    const uint32_t exponent = (bits >> 23) & 0xFF;
    return uint16_t(((bits >> 16) & 0x8000) | kHalfTables.base[exponent] |
                    ((bits & 0x7FFFFF) >> kHalfTables.shift[exponent]));
}

// Rounds to the nearest half, with ties going away from zero, by adding half of the last kept bit
// (0x1000) before shifting out 13 bits. It handles special values, denormals and normal values in
// turn.
uint16_t FloatToHalfRounded(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000;
    const int exponent = int((bits >> 23) & 0xFF) - 127 + 15;
    uint32_t mantissa = bits & 0x7FFFFF;
    // For NaN, bit 0x200 is forced on because the shifted mantissa may be zero, and the result
    // would then read as infinity.
    if (((bits >> 23) & 0xFF) == 0xFF) // infinity, or NaN with a mantissa bit kept
        return uint16_t(sign | 0x7C00 | (mantissa != 0 ? 0x200 | (mantissa >> 13) : 0));
    if (exponent <= 0)
    {
        // Below 2^-25 even rounding up cannot reach the smallest denormal. At exponent -10 it
        // still can: 0x800000 >> 11 is 0x1000, and adding 0x1000 gives 1 after the shift.
        if (exponent < -10)
            return uint16_t(sign);
        // Restores the implicit leading one and shifts it down to denormal position. If rounding
        // carries up to 0x400, the bits are already those of the smallest normal half, so no
        // exponent fix is needed.
        mantissa = (mantissa | 0x800000) >> (1 - exponent);
        return uint16_t(sign | ((mantissa + 0x1000) >> 13));
    }
    mantissa += 0x1000;
    int e = exponent;
    // Rounding a mantissa of all ones carries into bit 23. The value is then the next power of
    // two, so the mantissa resets and the exponent goes up by one.
    if ((mantissa & 0x800000) != 0)
    {
        mantissa = 0;
        ++e;
    }
    // Tested after the carry, because rounding alone can push exponent 30 to 31, as with 65520.0f.
    if (e > 30)
        return uint16_t(sign | 0x7C00);
    return uint16_t(sign | (uint32_t(e) << 10) | (mantissa >> 13));
}

// setBits takes the raw encoding; constructing the half from the integer would convert its numeric
// value instead.
float HalfToFloat(uint16_t value)
{
    half h;
    h.setBits(value);
    return float(h);
}

// Stores one colour in the pixel's own format. Float and half formats keep values outside 0..1,
// while byte and packed formats clamp through ToByte. Channels the format lacks are dropped. An
// unsupported format logs an error and leaves the pixel untouched. The pointer must have room for
// a whole pixel.
void SetImagePixel(uint8_t* pixel, const ColorRGBA& c, TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        pixel[0] = ToByte(c.a);
        return;
    case kTexFormatARGB4444:
        // Alpha sits in the top four bits and blue in the lowest. Alpha 1, red 0.5, green 0 and
        // blue 1 give 0xF80F, stored as bytes 0F F8.
        WriteWord16(pixel, (uint32_t(ToByte(c.a, 15)) << 12) | (uint32_t(ToByte(c.r, 15)) << 8) |
                               (uint32_t(ToByte(c.g, 15)) << 4) | ToByte(c.b, 15));
        return;
    case kTexFormatRGBA4444:
        WriteWord16(pixel, (uint32_t(ToByte(c.r, 15)) << 12) | (uint32_t(ToByte(c.g, 15)) << 8) |
                               (uint32_t(ToByte(c.b, 15)) << 4) | ToByte(c.a, 15));
        return;
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGR24:
    case kTexFormatBGRA32:
    case kTexFormatABGR32:
        // Byte formats are quantised once here, and the channel order is left to the pixel layout
        // used by SetImagePixelBytes.
        SetImagePixelBytes(pixel, ColorRGBA32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)), format);
        return;
    case kTexFormatARGBFloat:
        WriteFloat(pixel, 0, c.a);
        WriteFloat(pixel, 1, c.r);
        WriteFloat(pixel, 2, c.g);
        WriteFloat(pixel, 3, c.b);
        return;
    case kTexFormatRGB565:
        WriteWord16(pixel, (uint32_t(ToByte(c.r, 31)) << 11) | (uint32_t(ToByte(c.g, 63)) << 5) | ToByte(c.b, 31));
        return;
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
        // The channel count follows from the format; colours are indexed in red, green, blue,
        // alpha order, so shorter formats keep the leading channels.
        for (int i = 0; i < (format == kTexFormatRHalf ? 1 : format == kTexFormatRGHalf ? 2 : 4); ++i)
            WriteHalf(pixel, i, c[i]);
        return;
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBAFloat:
    case kTexFormatRGBFloat:
    {
        const int count = format == kTexFormatRFloat     ? 1
                          : format == kTexFormatRGFloat  ? 2
                          : format == kTexFormatRGBFloat ? 3
                                                         : 4;
        for (int i = 0; i < count; ++i)
            WriteFloat(pixel, i, c[i]);
        return;
    }
    case kTexFormat22:
    {
        // The three colours share one exponent in a 32-bit word, so alpha is lost.
        const uint32_t packed = EncodeRGB9E5(c.r, c.g, c.b);
        memcpy(pixel, &packed, 4);
        return;
    }
    default:
        ErrorString(kUnsupportedWrite);
    }
}

void SetImagePixelBytes(uint8_t* p, const ColorRGBA32& c, TextureFormat format)
{
    if (HasIntegerLayout(format))
    {
        // The packing helpers work in alpha, red, green, blue order, so the colour is reordered
        // here and back again in GetImagePixelBytes.
        const uint8_t argb[4] = {c.a, c.r, c.g, c.b};
        PackIntegerPixel(argb, GetPixelLayout(format), p);
        return;
    }
    switch (format)
    {
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBAFloat:
    case kTexFormatRGBFloat:
    {
        const float f[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
        const bool isHalf = IsHalfTextureFormat(format);
        const int count = (format == kTexFormatRHalf || format == kTexFormatRFloat)     ? 1
                          : (format == kTexFormatRGHalf || format == kTexFormatRGFloat) ? 2
                          : format == kTexFormatRGBFloat                                ? 3
                                                                                        : 4;
        for (int i = 0; i < count; ++i)
        {
            if (isHalf)
                WriteHalf(p, i, f[i]);
            else
                WriteFloat(p, i, f[i]);
        }
        return;
    }
    default:
        ErrorString(kUnsupportedWrite);
    }
}

// Reads one pixel as floats, the counterpart of SetImagePixel. Channels a float, half or 565
// format does not store come back as 1, so a red-only texture reads with green, blue and alpha at
// 1. An unsupported format logs an error and returns a default colour.
ColorRGBA GetImagePixel(const uint8_t* p, TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGR24:
    case kTexFormatBGRA32:
    {
        const ColorRGBA32 c = GetImagePixelBytes(p, format);
        return ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    }
    case kTexFormatARGB4444:
    {
        const uint32_t w = ReadWord16(p);
        // The top nibble needs no mask because ReadWord16 leaves the upper 16 bits of the word at
        // zero.
        return ColorRGBA(((w >> 8) & 15) / 15.0f, ((w >> 4) & 15) / 15.0f, (w & 15) / 15.0f, (w >> 12) / 15.0f);
    }
    case kTexFormatRGBA4444:
    {
        const uint32_t w = ReadWord16(p);
        return ColorRGBA((w >> 12) / 15.0f, ((w >> 8) & 15) / 15.0f, ((w >> 4) & 15) / 15.0f, (w & 15) / 15.0f);
    }
    case kTexFormatARGBFloat:
        return ColorRGBA(ReadFloat(p, 1), ReadFloat(p, 2), ReadFloat(p, 3), ReadFloat(p, 0));
    case kTexFormatRGB565:
    {
        const uint32_t w = ReadWord16(p);
        // Green has six bits and so divides by 63 where red and blue divide by 31; full scale then
        // reads as exactly 1 in each channel.
        return ColorRGBA((w >> 11) / 31.0f, ((w >> 5) & 63) / 63.0f, (w & 31) / 31.0f, 1.0f);
    }
    case kTexFormatRHalf:
        return ColorRGBA(ReadHalf(p, 0), 1.0f, 1.0f, 1.0f);
    case kTexFormatRGHalf:
        return ColorRGBA(ReadHalf(p, 0), ReadHalf(p, 1), 1.0f, 1.0f);
    case kTexFormatRGBAHalf:
        return ColorRGBA(ReadHalf(p, 0), ReadHalf(p, 1), ReadHalf(p, 2), ReadHalf(p, 3));
    case kTexFormatRFloat:
        return ColorRGBA(ReadFloat(p, 0), 1.0f, 1.0f, 1.0f);
    case kTexFormatRGFloat:
        return ColorRGBA(ReadFloat(p, 0), ReadFloat(p, 1), 1.0f, 1.0f);
    case kTexFormatRGBAFloat:
        return ColorRGBA(ReadFloat(p, 0), ReadFloat(p, 1), ReadFloat(p, 2), ReadFloat(p, 3));
    case kTexFormatRGBFloat:
        return ColorRGBA(ReadFloat(p, 0), ReadFloat(p, 1), ReadFloat(p, 2), 1.0f);
    case kTexFormat22:
    {
        uint32_t w;
        memcpy(&w, p, 4);
        // The top five bits are the shared exponent. The 24 is its bias of 15 plus the nine
        // mantissa bits, so a mantissa of 256 with exponent 16 gives 256 * 2^-8 = 1.
        const float scale = std::ldexp(1.0f, int(w >> 27) - 24);
        return ColorRGBA(float(w & 511) * scale, float((w >> 9) & 511) * scale, float((w >> 18) & 511) * scale, 1.0f);
    }
    default:
        ErrorString(kUnsupportedRead);
        return ColorRGBA();
    }
}

// This and GetImagePixel call each other: byte formats come here for unpacking, float formats go
// there for reading. The two format lists must stay disjoint, or the calls would recurse without
// end. ABGR32 is kept off the packed path and ends in the error case.
ColorRGBA32 GetImagePixelBytes(const uint8_t* p, TextureFormat format)
{
    if (HasIntegerLayout(format) && format != kTexFormatABGR32)
    {
        // Alpha8 reads as white with its alpha.
        uint8_t argb[4];
        UnpackIntegerPixel(p, GetPixelLayout(format), argb, 255);
        return ColorRGBA32(argb[1], argb[2], argb[3], argb[0]);
    }
    switch (format)
    {
    case kTexFormatARGBFloat:
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBAFloat:
    case kTexFormat22:
    case kTexFormatRGBFloat:
    {
        const ColorRGBA c = GetImagePixel(p, format);
        // Float data is clamped on the way to bytes, so a value of 3.0 reads as 255.
        return ColorRGBA32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
    }
    default:
        ErrorString(kUnsupportedRead);
        return ColorRGBA32();
    }
}

// Writes through the view's row pointer, so row padding is respected. Out-of-range coordinates are
// not an error; they land on the pixel that clamping or repeating selects.
void SetImagePixelWrapped(const ImageView& view, int x, int y, const ColorRGBA& colour, bool clamp)
{
    if (view.GetData() == nullptr)
        return;
    x = WrapCoordinate(x, view.GetWidth(), clamp);
    y = WrapCoordinate(y, view.GetHeight(), clamp);
    SetImagePixel(view.GetRowPtr(y) + intptr_t(x) * GetImageBytesPerPixel(view.GetFormat()), colour, view.GetFormat());
}

// Returns opaque white when there is no image, the format cannot be read or a block fails to
// decode, so callers cannot tell failure from a white pixel. Unlike SetImagePixelWrapped, it takes
// raw data and assumes tightly packed rows.
ColorRGBA GetImagePixelWrapped(const uint8_t* data, int width, int height, TextureFormat format, bool clamp, int x,
                               int y)
{
    x = WrapCoordinate(x, width, clamp);
    y = WrapCoordinate(y, height, clamp);
    // Checking the size after wrapping works because WrapCoordinate accepts a size of zero.
    if (data == nullptr || width < 1 || height < 1)
        return ColorRGBA(1, 1, 1, 1);
    if (IsDXTOrBCFormat(format))
    {
        DecompressedRegion region = DecompressBlockRegion(height, data, width, format, x, y, 1, 1);
        ColorRGBA result(1, 1, 1, 1);
        if (region.pixels != nullptr)
        {
            // The decoded region starts at a block corner, so the pixel is found by its offset
            // within the block. With block edge 4 and region width 4, pixel (6, 5) is at 1 * 4 + 2
            // = 6.
            const size_t index = size_t(y % region.blockEdge) * size_t(region.width) + size_t(x % region.blockEdge);
            if (region.isFloat)
                memcpy(&result, region.pixels + index * 16, 16);
            else
            {
                const uint8_t* p = region.pixels + index * 4;
                result = ColorRGBA(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
            }
        }
        // The region owns its decoded pixels, so the result has to be copied out before this call.
        FreeDecompressedRegion(region);
        return result;
    }
    if (IsCompressedTextureFormat(format) || GetImageBytesPerPixel(format) == 0)
    {
        ErrorString(kUnsupportedRead);
        return ColorRGBA(1, 1, 1, 1);
    }
    // The offset is computed in intptr_t, since row times width times pixel size can exceed 32
    // bits for large images.
    const int bpp = GetImageBytesPerPixel(format);
    return GetImagePixel(data + intptr_t(y) * width * bpp + intptr_t(x) * bpp, format);
}

// Samples with u and v scaled by the image size and no half-pixel shift, so u = 0.5 on a width of
// 4 lands exactly on column 2. The four neighbours are ordered left to right, then the next row.
ColorRGBA GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, bool clamp, float u,
                                float v)
{
    // Rejecting these formats up front logs one error instead of one for each of the four
    // neighbours.
    if (IsCompressedTextureFormat(format) && !IsDXTOrBCFormat(format))
    {
        ErrorString(kUnsupportedRead);
        return ColorRGBA(1, 1, 1, 1);
    }
    const float fxFull = float(width) * u, fyFull = float(height) * v;
    // floor rather than a plain cast keeps the fractions in 0..1 for negative coordinates: -0.25
    // gives column -1 and fraction 0.75, where truncation would give column 0.
    const int x0 = int(std::floor(fxFull)), y0 = int(std::floor(fyFull));
    const float fx = fxFull - float(x0), fy = fyFull - float(y0);
    ColorRGBA s[4];
    // When the 2x2 square lies inside a block-compressed image, one region decode replaces four.
    // At the borders each neighbour must be wrapped on its own.
    if (IsDXTOrBCFormat(format) && x0 >= 0 && y0 >= 0 && x0 + 1 < width && y0 + 1 < height)
        GetImagePixels(data, width, height, format, x0, y0, 2, 2, s);
    else
    {
        s[0] = GetImagePixelWrapped(data, width, height, format, clamp, x0, y0);
        s[1] = GetImagePixelWrapped(data, width, height, format, clamp, x0 + 1, y0);
        s[2] = GetImagePixelWrapped(data, width, height, format, clamp, x0, y0 + 1);
        s[3] = GetImagePixelWrapped(data, width, height, format, clamp, x0 + 1, y0 + 1);
    }
    ColorRGBA result;
    for (int c = 0; c < 4; ++c)
        result[c] = (1.0f - fy) * ((1.0f - fx) * s[0][c] + fx * s[1][c]) + fy * ((1.0f - fx) * s[2][c] + fx * s[3][c]);
    return result;
}

// Writes a rectangle from a tightly packed, row-by-row array. Every check runs before the first
// write, so a false result means the image is unchanged.
bool SetImagePixels(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int rectWidth,
                    int rectHeight, int colourCount, const ColorRGBA* colours)
{
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kUnsupportedWrite);
        return false;
    }
    if (rectWidth < 1 || rectHeight < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // The product needs 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass the array size
    // test.
    const int64_t count = int64_t(rectWidth) * int64_t(rectHeight);
    if (count > INT32_MAX || count > colourCount)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + rectWidth > width || int64_t(y) + rectHeight > height)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    // Refusing a format here gives one error instead of one per pixel. The list is shorter than
    // the set of formats SetImagePixel handles, so a new format must be added in both places.
    switch (format)
    {
    case 1:
    case 3:
    case 4:
    case 5:
    case 7:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 22:
        break;
    default:
        ErrorString(kUnsupportedWrite);
        return false;
    }
    // Missing data fails silently, but only after bad arguments have been reported.
    if (data == nullptr)
        return false;
    const int bpp = GetImageBytesPerPixel(format);
    for (int j = 0; j < rectHeight; ++j)
    {
        uint8_t* row = data + (intptr_t(y) + j) * width * bpp + intptr_t(x) * bpp;
        for (int i = 0; i < rectWidth; ++i)
            SetImagePixel(row + intptr_t(i) * bpp, colours[intptr_t(j) * rectWidth + i], format);
    }
    return true;
}

namespace
{
// The four bounds tests are independent and share one buffer, so a single error is logged and the
// last failing test supplies its text. With x = -1 and y too large, the message is about y. The
// sums are widened to 64 bits so they cannot overflow.
bool CheckReadRectangle(int width, int height, int x, int y, int rectWidth, int rectHeight)
{
    if (rectWidth < 1 || rectHeight < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    char message[256] = "";
    if (x < 0)
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", y);
    if (int64_t(x) + rectWidth > width)
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", x, rectWidth, width);
    if (int64_t(y) + rectHeight > height)
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", y, rectHeight, height);
    if (message[0] != '\0')
    {
        ErrorString(message);
        return false;
    }
    return true;
}

bool IsRectangleReadFormat(TextureFormat format)
{
    switch (format)
    {
    case 1:
    case 3:
    case 4:
    case 5:
    case 7:
    case 14:
    case 17:
    case 20:
    case 22:
        return true;
    default:
        return false;
    }
}

// Reads a rectangle through the reader of one output type.
template <class Colour, class FromRegionFloat, class FromRegionBytes, class FromPixel>
bool ReadRectangle(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int rectWidth,
                   int rectHeight, Colour* colours, FromRegionFloat fromFloat, FromRegionBytes fromBytes,
                   FromPixel fromPixel)
{
    // Has to come first: the block path takes remainders of x and y and relies on them not being
    // negative.
    if (!CheckReadRectangle(width, height, x, y, rectWidth, rectHeight))
        return false;
    if (data == nullptr)
        return false;
    if (IsDXTOrBCFormat(format))
    {
        DecompressedRegion region = DecompressBlockRegion(height, data, width, format, x, y, rectWidth, rectHeight);
        if (region.pixels == nullptr)
            return false;
        const int ox = x % region.blockEdge, oy = y % region.blockEdge;
        for (int j = 0; j < rectHeight; ++j)
            for (int i = 0; i < rectWidth; ++i)
            {
                // Rows of the region are region.width pixels apart, not rectWidth, because
                // decoding covers whole blocks. With block edge 4 and x = 5, the rectangle starts
                // at column 1 of the region.
                const size_t index = size_t(oy + j) * size_t(region.width) + size_t(ox + i);
                Colour& out = colours[intptr_t(j) * rectWidth + i];
                if (region.isFloat)
                    out = fromFloat(reinterpret_cast<const float*>(region.pixels + index * 16));
                else
                    out = fromBytes(region.pixels + index * 4);
            }
        FreeDecompressedRegion(region);
        return true;
    }
    if (!IsRectangleReadFormat(format))
    {
        ErrorString(kUnsupportedRead);
        return false;
    }
    const int bpp = GetImageBytesPerPixel(format);
    for (int j = 0; j < rectHeight; ++j)
    {
        const uint8_t* row = data + (intptr_t(y) + j) * width * bpp + intptr_t(x) * bpp;
        for (int i = 0; i < rectWidth; ++i)
            colours[intptr_t(j) * rectWidth + i] = fromPixel(row + intptr_t(i) * bpp, format);
    }
    return true;
}
} // namespace

bool GetImagePixels(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int rectWidth,
                    int rectHeight, ColorRGBA* colours)
{
    return ReadRectangle(
        data, width, height, format, x, y, rectWidth, rectHeight, colours,
        [](const float* f) { return ColorRGBA(f[0], f[1], f[2], f[3]); },
        [](const uint8_t* b) { return ColorRGBA(b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f, b[3] / 255.0f); },
        GetImagePixel);
}

bool GetImagePixels32(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int rectWidth,
                      int rectHeight, ColorRGBA32* colours)
{
    return ReadRectangle(
        data, width, height, format, x, y, rectWidth, rectHeight, colours,
        [](const float* f) { return ColorRGBA32(ToByte(f[0]), ToByte(f[1]), ToByte(f[2]), ToByte(f[3])); },
        [](const uint8_t* b) { return ColorRGBA32(b[0], b[1], b[2], b[3]); }, GetImagePixelBytes);
}

Vector4f GetTextureHDRDecodeValues(int usageMode, bool linearColorSpace)
{
    switch (usageMode)
    {
    case 1:
    case 7:
        return Vector4f(linearColorSpace ? GammaToLinearSpace(2.0f) : 2.0f, 1.0f, 0.0f, 0.0f);
    case 2:
    case 5:
        // The linear values are the gamma ones raised to the power 2.2: (5a)^2.2 = 5^2.2 * a^2.2,
        // so 5 and 1 become about 34.49 and 2.2.
        return linearColorSpace ? Vector4f(std::pow(5.0f, 2.2f), 2.2f, 0.0f, 1.0f) : Vector4f(5.0f, 1.0f, 0.0f, 1.0f);
    case 4:
        return Vector4f(2.0f, 1.0f, -1.0f, 0.0f);
    default:
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
}

// The same vectors as GetTextureHDRDecodeValues with the intensity folded into the first
// component. Mode 4 and unknown modes ignore the intensity, which is why mode 0 needs its own
// case.
Vector4f GetTextureHDRDecodeValuesWithIntensity(int usageMode, bool linear, int colorSpace, float intensity)
{
    // This follows colorSpace, not linear; it reaches the result only in mode 0 and in the
    // non-linear form of modes 2 and 5.
    const float c = colorSpace == 1 ? GammaToLinearSpace(intensity) : intensity;
    switch (usageMode)
    {
    case 0:
        return Vector4f(c, 1.0f, 0.0f, 0.0f);
    case 1:
    case 7:
        // Doubling happens before the conversion, as the curve is not a straight line and
        // converting the intensity alone would give another result.
        return Vector4f(linear ? GammaToLinearSpace(2.0f * intensity) : 2.0f * intensity, 1.0f, 0.0f, 0.0f);
    case 2:
    case 5:
        return linear ? Vector4f(std::pow(5.0f, 2.2f) * GammaToLinearSpace(intensity), 2.2f, 0.0f, 1.0f)
                      : Vector4f(5.0f * c, 1.0f, 0.0f, 1.0f);
    case 4:
        return Vector4f(2.0f, 1.0f, -1.0f, 0.0f);
    default:
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
}

// Rewrites 32-bit pixels in place, multiplying each colour by alpha and the range and storing half
// of the result. Other pixel sizes and non-integer layouts are left alone without an error.
void ConvertRGBMToDoubleLDR(int width, int height, uint8_t* pixels, int rowBytes, TextureFormat format,
                            int rangeMultiplier)
{
    const PixelLayout& layout = GetPixelLayout(format);
    if (pixels == nullptr || layout.bytesPerPixel != 4 || !layout.isInteger)
        return;
    const PixelChannel& alpha = layout.alpha;
    for (int y = 0; y < height; ++y)
    {
        uint8_t* p = pixels + intptr_t(y) * rowBytes;
        for (int x = 0; x < width; ++x, p += 4)
        {
            uint32_t word;
            memcpy(&word, p, 4);
            const uint32_t m = uint32_t(rangeMultiplier) * DecodePackedChannel(alpha, word);
            // The rebuilt word starts from the same constant for every pixel; the source alpha is
            // already folded into m and is not carried over.
            uint32_t out = alpha.c;
            for (int c = kPixelRed; c <= kPixelBlue; ++c)
            {
                const PixelChannel& ch = GetPixelChannel(layout, c);
                // 510 is 255 to normalise alpha times 2 for the halved range. With multiplier 5,
                // alpha 255 and colour 51 the result is 1275 * 51 / 510 = 127; larger products
                // stop at 255 so they cannot spill into the next channel.
                const uint32_t value = std::min(255u, m * DecodePackedChannel(ch, word) / 510u);
                out |= value << ch.b;
            }
            memcpy(p, &out, 4);
        }
    }
}

// Takes x from byte 3 and y from byte 1, derives z from the unit length of a normal and writes x,
// y, z, 255. It must run once per image: byte 3 is 255 afterwards, so a second pass would read x
// as 1.
void ReconstructNormalMapBlue(const ImageView& image)
{
    if (image.GetData() == nullptr || GetImageBytesPerPixel(image.GetFormat()) != 4)
        return;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* p = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x, p += 4)
        {
            const float nx = p[3] / 255.0f * 2.0f - 1.0f, ny = p[1] / 255.0f * 2.0f - 1.0f;
            const float z = std::sqrt(1.0f - nx * nx - ny * ny) * 255.0f;
            // If x and y are already longer than 1, the square root is NaN, both comparisons fail
            // and blue becomes 255. Without this test NaN would be cast to a byte, which is
            // undefined.
            const uint8_t blue = (z >= 0.0f && z <= 255.0f) ? uint8_t(z) : 255;
            const uint8_t red = p[3], green = p[1];
            p[0] = red;
            p[1] = green;
            p[2] = blue;
            p[3] = 255;
        }
    }
}

// Repeats the last filled column to the right and the last filled row downwards. An empty or
// oversized filled area leaves the image unchanged.
void PadImageEdges(const ImageView& image, int filledWidth, int filledHeight)
{
    const int bpp = GetImageBytesPerPixel(image.GetFormat());
    if (image.GetData() == nullptr || bpp == 0 || filledWidth < 1 || filledHeight < 1 ||
        filledWidth > image.GetWidth() || filledHeight > image.GetHeight())
        return;
    for (int y = 0; y < filledHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int x = filledWidth; x < image.GetWidth(); ++x)
            memcpy(row + intptr_t(x) * bpp, row + intptr_t(filledWidth - 1) * bpp, size_t(bpp));
    }
    // The rows below are copied after the right side is filled, so the full-width copy also fills
    // the bottom right corner.
    const uint8_t* last = image.GetRowPtr(filledHeight - 1);
    for (int y = filledHeight; y < image.GetHeight(); ++y)
        memcpy(image.GetRowPtr(y), last, size_t(image.GetWidth()) * size_t(bpp));
}
