#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The steps the Direct3D texture uploads share: whether a level goes to the
// device as blocks, is decompressed on the CPU or converted, the CPU
// decompression into a scratch image, and the conversion of data whose usage
// mode asks for RGBM decoding. Sizes, decompression and blits come from the
// image layer (GfxImageServicesSeam).

// Usage mode 2: RGBM-encoded data the CPU decodes (multiplier 5).
constexpr int32_t kTextureUsageRGBM = 2;

struct TextureUploadClass
{
    bool copyAsBlocks = false;
    bool decompress = false;
};

// Decides how a level of a format is uploaded; the usage mode stays 2 only
// where the device cannot decode it itself, every other value becomes 0.
// Each upload that decompresses prints the image layer's warning for the
// format's family.
TextureUploadClass ClassifyTextureUpload(int32_t format, int32_t& usageMode);
// Prints "WARNING: <family> texture format is not supported, decompressing
// texture\n" for a block format.
void PrintTextureDecompressionWarning(int32_t format);

// Decompresses one level into scratch (at least 4 x 4 pixels of format 17
// for BC6H where the device samples it, else of format 4), RGBM-decoded for
// usage mode 2; rowBytes gets the scratch image's row pitch. Returns the
// scratch format, or 0 when the image layer cannot decompress.
int32_t DecompressToScratch(int32_t width, int32_t height, int32_t format, const uint8_t* source, int32_t usageMode,
                            std::vector<uint8_t>& scratch, int32_t& rowBytes);

// Converts one level for usage mode 2 into a destination of a layout format:
// straight for 32-bit RGBA or ARGB destinations, else through a 32-bit RGBA
// scratch image. False (nothing done) for usage mode 0 or when the image
// layer cannot convert.
bool ConvertForUsageMode(uint8_t* destination, int32_t destinationRowBytes, const uint8_t* source, int32_t sourceFormat,
                         int32_t sourceRowBytes, int32_t destinationFormat, int32_t usageMode, int32_t width,
                         int32_t height, std::vector<uint8_t>& scratch, int32_t& rowBytes);

// Decodes RGBM pixels of format 4 (RGBA) or 5 (ARGB) in place: each colour
// channel c becomes min(255, 5 x alpha x c / 510); alpha becomes opaque.
void DecodeRGBMPixels(uint8_t* pixels, int32_t rowBytes, int32_t width, int32_t height, int32_t format);
