/*
 * Decides how a texture level reaches the device and does the CPU part of the work.
 * ClassifyTextureUpload comes first, because it also reduces the usage mode that the other steps
 * take. A level to decompress then goes through DecompressToScratch, and one that only needs its
 * usage mode applied goes through ConvertForUsageMode. Both fill a scratch vector the caller owns
 * and can reuse between levels, since it grows but never shrinks.
 */
#include "Runtime/GfxDevice/direct3d/D3DTextureUpload.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Core/GfxImageServices.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

namespace
{
struct FormatFamily
{
    // Both ends are inclusive.
    int32_t first;
    int32_t last;
    const char* name;
};

// The compressed families under the names the warning gives them.
constexpr FormatFamily kFamilies[] = {
    {10, 12, "DXT"}, {24, 25, "BC6H/BC7"}, {26, 27, "BC4/BC5"}, {28, 29, "Crunch"}, {30, 33, "PVRTC"},
    {34, 34, "ETC"}, {35, 36, "ATC"},      {41, 44, "EAC"},     {45, 47, "ETC2"},   {48, 59, "ASTC"},
};

bool Supported(int32_t format)
{
    // The range test comes first, so a format outside the caps table counts as unsupported instead
    // of indexing past it.
    return format >= 0 && format < kGraphicsCapsTextureFormatCount && GetGraphicsCaps().supportsTextureFormat[format];
}
} // namespace

void PrintTextureDecompressionWarning(int32_t format)
{
    for (const FormatFamily& family : kFamilies)
        if (format >= family.first && format <= family.last)
        {
            PrintfConsole("WARNING: %s texture format is not supported, decompressing texture\n", family.name);
            return;
        }
    // Reached by formats between the families, such as 40, which are named by number.
    PrintfConsole("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", format);
}

TextureUploadClass ClassifyTextureUpload(int32_t format, int32_t& usageMode)
{
    TextureUploadClass result;
    result.copyAsBlocks = (format >= 10 && format <= 12) || (format >= 24 && format <= 29);
    // The device decodes no RGBM data of its own: mode 2 always stays.
    usageMode = usageMode == kTextureUsageRGBM ? kTextureUsageRGBM : 0;
    GfxImageServicesInterface& services = GfxImageServicesSeam().Get();
    // A compressed format the device does support is still decompressed in mode 2, because the
    // decoding works on single pixels. An uncompressed format in mode 2 gets neither flag and
    // keeps its mode for ConvertForUsageMode.
    result.decompress = services.IsCompressedFormat(format) && (!Supported(format) || usageMode != 0);
    if (result.decompress)
    {
        result.copyAsBlocks = false;
        PrintTextureDecompressionWarning(format);
    }
    return result;
}

void DecodeRGBMPixels(uint8_t* pixels, int32_t rowBytes, int32_t width, int32_t height, int32_t format)
{
    // Format 5 has alpha in byte 0 and colour in bytes 1 to 3; format 4 has colour first and alpha
    // in byte 3.
    const int alpha = format == 5 ? 0 : 3;
    const int colour = format == 5 ? 1 : 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            uint8_t* pixel = pixels + static_cast<size_t>(y) * static_cast<size_t>(rowBytes) + x * 4;
            const uint32_t a = pixel[alpha];
            // With alpha 255 and a channel of 100 this gives 5 x 255 x 100 / 510 = 250; a channel
            // of 200 gives 500 and is clamped to 255.
            for (int c = colour; c < colour + 3; ++c)
                pixel[c] = static_cast<uint8_t>(std::min(255u, 5u * a * pixel[c] / 510u));
            pixel[alpha] = 255;
        }
}

int32_t DecompressToScratch(int32_t width, int32_t height, int32_t format, const uint8_t* source, int32_t usageMode,
                            std::vector<uint8_t>& scratch, int32_t& rowBytes)
{
    GfxImageServicesInterface& services = GfxImageServicesSeam().Get();
    // Blocks are 4x4, so a 2x1 mip still decompresses to a full 4x4 image.
    const int32_t scratchWidth = std::max(width, 4);
    const int32_t scratchHeight = std::max(height, 4);
    const int32_t target = format == 24 && Supported(17) ? 17 : 4;
    const size_t size = services.CalculateImageSize(scratchWidth, scratchHeight, target);
    if (scratch.size() < size)
        scratch.resize(size);
    rowBytes = services.RowBytes(width, target);
    if (size == 0 || !services.CanDecompress() ||
        !services.Decompress(format, target, scratchWidth, scratchHeight, source, scratch.data()))
        return 0;
    // The decompressor writes rows of the scratch width: the image's rows
    // move together to the row pitch of the real width.
    const int32_t scratchRowBytes = services.RowBytes(scratchWidth, target);
    // For a 2x2 level of format 4 the pitches are 16 and 8 bytes, so row 1 moves from offset 16 to
    // 8. Row 0 is already in place, and going upwards overwrites only bytes that were moved
    // before.
    if (scratchRowBytes != rowBytes)
        for (int32_t y = 1; y < height; ++y)
            std::copy_n(scratch.data() + static_cast<size_t>(y) * scratchRowBytes, rowBytes,
                        scratch.data() + static_cast<size_t>(y) * rowBytes);
    // The decoder reads four-byte pixels, so a format 17 result is left undecoded.
    if (usageMode == kTextureUsageRGBM && target == 4)
        DecodeRGBMPixels(scratch.data(), rowBytes, width, height, 4);
    return target;
}

bool ConvertForUsageMode(uint8_t* destination, int32_t destinationRowBytes, const uint8_t* source, int32_t sourceFormat,
                         int32_t sourceRowBytes, int32_t destinationFormat, int32_t usageMode, int32_t width,
                         int32_t height, std::vector<uint8_t>& scratch, int32_t& rowBytes)
{
    if (usageMode == 0)
        return false;
    GfxImageServicesInterface& services = GfxImageServicesSeam().Get();
    // These two layouts are ones DecodeRGBMPixels can work on, so no scratch image is needed and
    // rowBytes stays untouched.
    if (destinationFormat == 4 || destinationFormat == 5)
    {
        if (!services.ConvertPixels(sourceFormat, source, sourceRowBytes, destinationFormat, destination,
                                    destinationRowBytes, width, height))
            return false;
        if (usageMode == kTextureUsageRGBM)
            DecodeRGBMPixels(destination, destinationRowBytes, width, height, destinationFormat);
        return true;
    }
    const size_t size = services.CalculateImageSize(width, height, 4);
    if (scratch.size() < size)
        scratch.resize(size);
    rowBytes = services.RowBytes(width, 4);
    if (size == 0 ||
        !services.ConvertPixels(sourceFormat, source, sourceRowBytes, 4, scratch.data(), rowBytes, width, height))
        return false;
    if (usageMode == kTextureUsageRGBM)
        DecodeRGBMPixels(scratch.data(), rowBytes, width, height, 4);
    // The second conversion comes after the decoding, because the destination's own layout may not
    // hold the alpha multiplier as a byte.
    return services.ConvertPixels(4, scratch.data(), rowBytes, destinationFormat, destination, destinationRowBytes,
                                  width, height);
}
