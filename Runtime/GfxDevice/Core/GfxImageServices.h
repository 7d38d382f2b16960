#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"

// What the devices use of the texture and image layer, which sits above the
// device layer and installs it when the areas register. Without it the
// operations that need it refuse (sizes answer 0, decompression and
// conversion fail); uploads that need sizes or conversions check
// GfxImageServicesSeam().Installed() first.
class GfxImageServicesInterface
{
public:
    // Bytes of one image of a texture format (block formats in 4x4 blocks).
    virtual uint32_t CalculateImageSize(int width, int height, int format) = 0;
    virtual bool IsCompressedFormat(int format) = 0;
    // Converts pixels between two formats of equal size.
    virtual bool ConvertPixels(int sourceFormat, const void* source, int sourceRowBytes, int destinationFormat,
                               void* destination, int destinationRowBytes, int width, int height) = 0;
    // Whether Decompress is available; an upload that needs it is refused
    // before anything is allocated.
    virtual bool CanDecompress() = 0;
    // Decompresses one block-compressed image into 32-bit pixels.
    virtual bool Decompress(int sourceFormat, int destinationFormat, int width, int height, const void* source,
                            void* destination) = 0;
    virtual int RowBytes(int width, int format) = 0;

protected:
    ~GfxImageServicesInterface() = default;
};

class NullGfxImageServicesInterface final : public GfxImageServicesInterface
{
public:
    uint32_t CalculateImageSize(int, int, int) override { return 0; }
    bool IsCompressedFormat(int) override { return false; }
    bool ConvertPixels(int, const void*, int, int, void*, int, int, int) override { return false; }
    bool CanDecompress() override { return false; }
    bool Decompress(int, int, int, int, const void*, void*) override { return false; }
    int RowBytes(int, int) override { return 0; }
};

Seam<GfxImageServicesInterface>& GfxImageServicesSeam();
