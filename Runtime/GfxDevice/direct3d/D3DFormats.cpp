/*
 * Answers questions about texture formats and converts pixels on the CPU. DXGI formats are looked
 * up in a table of number ranges that gives a group and a size; engine formats are plain numbers
 * tested against ranges. QueryTextureFormatUse decides whether a texture goes up as it is or is
 * decompressed first, and DecompressTextureBlocks does that work through the installed image
 * service. CopyReadbackPixelsToImage goes the other way, writing pixels read back from the device
 * into an image's own layout.
 */
#include "Runtime/GfxDevice/direct3d/D3DFormats.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Core/GfxImageServices.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

namespace
{
// One family of DXGI formats: its first and last members and its group.
struct FormatFamily
{
    int first;
    int last;
    // Formats with the same group number belong together. It is usually a number inside the range,
    // but 87 and 88 lie apart from their relatives and point to groups 90 and 92.
    int group;
    // For block-compressed families this is the average: an 8-byte block of 4 by 4 pixels counts 4
    // bits.
    uint32_t bits;
};

// The depth variants of a family read as its shader-readable member. The
// packed 32-bit formats 67-69 are 32 bits whole; the video, planar and
// small packed formats from 100 on count no bits, so copies treat them as
// of unknown size.
constexpr FormatFamily kFamilies[] = {
    {1, 4, 1, 128},     {5, 8, 5, 96},      {9, 14, 9, 64},     {15, 18, 15, 64},   {19, 19, 19, 64},
    {20, 22, 21, 64},   {23, 25, 23, 32},   {26, 26, 26, 32},   {27, 32, 27, 32},   {33, 38, 33, 32},
    {39, 43, 39, 32},   {44, 44, 44, 32},   {45, 47, 46, 32},   {48, 52, 48, 16},   {53, 59, 53, 16},
    {60, 64, 60, 8},    {65, 65, 65, 8},    {66, 66, 66, 1},    {67, 67, 67, 32},   {68, 69, 68, 32},
    {70, 72, 70, 4},    {73, 75, 73, 8},    {76, 78, 76, 8},    {79, 81, 79, 4},    {82, 84, 82, 8},
    {85, 85, 85, 16},   {86, 86, 86, 16},   {87, 87, 90, 32},   {88, 88, 92, 32},   {89, 89, 89, 32},
    {90, 91, 90, 32},   {92, 93, 92, 32},   {94, 96, 94, 8},    {97, 99, 97, 8},    {100, 100, 100, 0},
    {101, 101, 101, 0}, {102, 102, 102, 0}, {103, 103, 103, 0}, {104, 105, 104, 0}, {106, 106, 106, 0},
    {107, 107, 107, 0}, {108, 109, 108, 0}, {110, 110, 110, 0}, {111, 113, 111, 0}, {114, 115, 114, 0},
};

// The ranges do not overlap, so the first hit is the only one. Format 0 and numbers above 115 give
// null.
const FormatFamily* FindFamily(int format)
{
    for (const FormatFamily& family : kFamilies)
        if (format >= family.first && format <= family.last)
            return &family;
    return nullptr;
}

bool IsCpuDecompressible(int32_t format)
{
    // Wider than IsBlockCompressedTextureFormat: it adds 30 to 36 and 41 to 59, which can be
    // decoded here but are not reported as block compressed.
    return (format >= 10 && format <= 12) || (format >= 24 && format <= 36) || (format >= 41 && format <= 59);
}

uint16_t ReadHalf(const uint8_t* bytes)
{
    // Copied bytewise because the address need not be aligned for a 16-bit read.
    uint16_t value;
    memcpy(&value, bytes, 2);
    return value;
}

// Rebuilds the bits of a 32-bit float from a half's sign, 5-bit exponent and 10-bit mantissa. The
// mantissa moves up 13 bits and the exponent gains 112, the difference of the biases 127 and 15:
// 0x3C00 has exponent 15, which becomes 127, so the result is 1.0.
float HalfToFloat(uint16_t half)
{
    const uint32_t sign = uint32_t(half & 0x8000) << 16;
    const uint32_t exponent = (half >> 10) & 0x1F;
    uint32_t mantissa = half & 0x3FF;
    uint32_t bits;
    // Infinities and NaNs keep an exponent of all ones, which adding 112 would not give.
    if (exponent == 0x1F)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else if (exponent != 0)
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    else if (mantissa == 0)
        bits = sign;
    else
    {
        // A subnormal half is a normal float, so the mantissa is shifted until its leading one
        // reaches bit 10, where it becomes implicit. For 0x0001 that takes 10 shifts, and the
        // exponent 113 - 10 = 103 means 2 to the power -24.
        int shift = 0;
        while ((mantissa & 0x400) == 0)
        {
            mantissa <<= 1;
            ++shift;
        }
        bits = sign | (uint32_t(113 - shift) << 23) | ((mantissa & 0x3FF) << 13);
    }
    float value;
    memcpy(&value, &bits, 4);
    return value;
}
} // namespace

int GetDXGIBaseFormatGroup(DXGI_FORMAT format)
{
    const FormatFamily* family = FindFamily(static_cast<int>(format));
    // A format outside the table forms a group of its own.
    return family != nullptr ? family->group : static_cast<int>(format);
}

uint32_t BitsPerPixel(DXGI_FORMAT format)
{
    const FormatFamily* family = FindFamily(static_cast<int>(format));
    return family != nullptr ? family->bits : 0;
}

bool IsBlockCompressedTextureFormat(int32_t engineFormat)
{
    return (engineFormat >= 10 && engineFormat <= 12) || (engineFormat >= 24 && engineFormat <= 29);
}

D3DTextureFormatUse QueryTextureFormatUse(int32_t engineFormat, int32_t usage)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The range is tested first because the format indexes the caps array.
    const bool supported =
        engineFormat >= 0 && engineFormat < kGraphicsCapsTextureFormatCount && caps.supportsTextureFormat[engineFormat];
    D3DTextureFormatUse use;
    // Usage 2 survives only when the device lacks the format; DecompressTextureBlocks then applies
    // it to the decoded pixels.
    use.usage = usage == 2 && !supported ? 2 : 0;
    use.blockCompressed = IsBlockCompressedTextureFormat(engineFormat);
    use.decompress = IsCpuDecompressible(engineFormat) && (!supported || use.usage != 0);
    // Decompressed data is uploaded as plain pixels, so it must no longer be treated as blocks.
    // Format 10 is block compressed when supported, and decompressed but not block compressed when
    // not.
    if (use.decompress)
        use.blockCompressed = false;
    return use;
}

// Decodes to 4 bytes per pixel and copies the rows out at the caller's pitch. Sizes below 4 are
// padded to a whole block, so a 2 by 1 level writes 4 by 4 pixels: the destination needs that many
// rows, and rowBytes must hold the padded width. On failure pixels is left unwritten.
bool DecompressTextureBlocks(int32_t width, int32_t height, int32_t engineFormat, const uint8_t* data, uint8_t* pixels,
                             int32_t rowBytes, int32_t usage)
{
    GfxImageServicesInterface* services = GfxImageServicesSeam().Installed();
    if (services == nullptr || !services->CanDecompress() || width <= 0 || height <= 0)
        return false;
    const int32_t paddedWidth = std::max(width, 4);
    const int32_t paddedHeight = std::max(height, 4);
    std::vector<uint8_t> decoded(size_t(paddedWidth) * size_t(paddedHeight) * 4);
    if (!services->Decompress(engineFormat, 4, paddedWidth, paddedHeight, data, decoded.data()))
        return false;
    for (int32_t row = 0; row < paddedHeight; ++row)
    {
        uint8_t* out = pixels + size_t(row) * size_t(rowBytes);
        memcpy(out, decoded.data() + size_t(row) * size_t(paddedWidth) * 4, size_t(paddedWidth) * 4);
        if (usage != 2)
            continue;
        for (int32_t column = 0; column < paddedWidth; ++column)
        {
            uint8_t* pixel = out + column * 4;
            // Scales the colour by alpha / 255 * 2.5 and caps it at 255. A value of 100 becomes
            // 250 with alpha 255 and 50 with alpha 51, while 200 with alpha 255 is capped. Alpha
            // is overwritten only after all three channels have used it.
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<uint8_t>(std::min(255u, uint32_t(pixel[c]) * 5u * pixel[3] / 510u));
            pixel[3] = 255;
        }
    }
    return true;
}

// The position applies to the image alone; the source rows start at the first pixel of the area.
// Source pixels take 4 bytes for the byte formats, otherwise 8 with halfFloat and 16 without.
bool CopyReadbackPixelsToImage(GfxImageDestination& image, int32_t x, int32_t y, int32_t width, int32_t height,
                               const uint8_t* rows, size_t rowPitch, bool swapRedBlue, bool halfFloat)
{
    const int32_t format = image.format;
    const bool bytes = format == 3 || format == 4 || format == 5;
    const bool floats = format == 6 || format == 17 || format == 20;
    // Format 17 is stored as halves and is accepted only from a half-float source, since there is
    // no conversion from float to half here.
    if ((!bytes && !floats) || image.data == nullptr || x < 0 || y < 0 || x + width > image.width ||
        y + height > image.height || (format == 17 && !halfFloat))
        return false;
    // Bytes per pixel in the image: 3 for format 3, 8 for 17, 4 for 4 and 5, and 16 for 6 and 20.
    const int pixelBytes = format == 3 ? 3 : format == 17 ? 8 : bytes ? 4 : 16;
    for (int32_t row = 0; row < height; ++row)
    {
        const uint8_t* in = rows + size_t(row) * rowPitch;
        uint8_t* out = image.data + size_t(y + row) * size_t(image.rowBytes) + size_t(x) * size_t(pixelBytes);
        for (int32_t column = 0; column < width; ++column, out += pixelBytes)
        {
            if (bytes)
            {
                const uint8_t* p = in + column * 4;
                // Puts the source into red, green, blue, alpha order first, so the destination
                // formats below need not know about the swap. Format 3 then simply leaves out the
                // last byte.
                const uint8_t rgba[4] = {p[swapRedBlue ? 2 : 0], p[1], p[swapRedBlue ? 0 : 2], p[3]};
                if (format == 5)
                {
                    const uint8_t argb[4] = {rgba[3], rgba[0], rgba[1], rgba[2]};
                    memcpy(out, argb, 4);
                }
                else
                    memcpy(out, rgba, size_t(pixelBytes));
                continue;
            }
            if (format == 17 && halfFloat)
            {
                memcpy(out, in + column * 8, 8);
                continue;
            }
            float rgba[4];
            for (int c = 0; c < 4; ++c)
            {
                if (halfFloat)
                    rgba[c] = HalfToFloat(ReadHalf(in + column * 8 + c * 2));
                else
                    memcpy(&rgba[c], in + column * 16 + c * 4, 4);
            }
            if (format == 6)
            {
                // Format 6 stores alpha first, as format 5 does for bytes.
                const float argb[4] = {rgba[3], rgba[0], rgba[1], rgba[2]};
                memcpy(out, argb, 16);
            }
            else
                memcpy(out, rgba, 16);
        }
    }
    return true;
}
