#pragma once

#include <cstddef>
#include <cstdint>

// What the devices use of the texture and image layer, which sits above the
// device layer and installs these at start-up. A member left null makes the
// operation that needs it refuse (decompression, conversion).
struct GfxImageServices
{
    // Bytes of one image of a texture format (block formats in 4x4 blocks).
    uint32_t (*calculateImageSize)(int width, int height, int format) = nullptr;
    bool (*isCompressedFormat)(int format) = nullptr;
    // Converts pixels between two formats of equal size.
    bool (*convertPixels)(int sourceFormat, const void* source, int sourceRowBytes, int destinationFormat,
                          void* destination, int destinationRowBytes, int width, int height) = nullptr;
    // Decompresses one block-compressed image into 32-bit pixels.
    bool (*decompress)(int sourceFormat, int destinationFormat, int width, int height, const void* source,
                       void* destination) = nullptr;
    int (*rowBytes)(int width, int format) = nullptr;
};
void SetGfxImageServices(const GfxImageServices& services);
const GfxImageServices& GetGfxImageServices();
