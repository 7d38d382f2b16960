#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Includes.h"

// DXGI format facts and the texture decisions the Direct3D devices share.

// The typeless format of a format's family (every R8G8B8A8 variant gives
// R8G8B8A8_TYPELESS); two textures copy into each other only within one
// family. Formats outside every family give themselves.
int GetDXGIBaseFormatGroup(DXGI_FORMAT format);
// Bits of one pixel (block formats: of one texel of their 4x4 blocks); 0 for
// unknown formats.
uint32_t BitsPerPixel(DXGI_FORMAT format);

// How an engine texture format is uploaded.
struct D3DTextureFormatUse
{
    // The data stays in 4x4 blocks on the device.
    bool blockCompressed = false;
    // The blocks are decompressed on the CPU into 32-bit RGBA pixels.
    bool decompress = false;
    // The usage value the pixel conversion and the decompression are given.
    int32_t usage = 0;
};
// usage is the texture's usage value; 2 (an encoded normal map) is kept only
// where the device cannot sample the format, so the CPU decodes it.
D3DTextureFormatUse QueryTextureFormatUse(int32_t engineFormat, int32_t usage);
// The engine's block formats: 10 to 12 and 24 to 29.
bool IsBlockCompressedTextureFormat(int32_t engineFormat);

// Decompresses width x height of blocks into 32-bit RGBA pixels (at least
// 4x4 of them, rows of rowBytes); usage 2 rebuilds the colour from the
// alpha-scaled channels and makes the pixels opaque. False when the image
// layer cannot decompress the format.
bool DecompressTextureBlocks(int32_t width, int32_t height, int32_t engineFormat, const uint8_t* data, uint8_t* pixels,
                             int32_t rowBytes, int32_t usage);

// Writes mapped read-back rows into an image at (x, y). The rows hold 32-bit
// RGBA pixels (BGRA when swapRedBlue), four floats, or with halfFloat four
// half floats. Images of formats 3, 4 and 5 take 8-bit rows, 6, 17 and 20
// float rows; any other image is left as it is (false).
bool CopyReadbackPixelsToImage(GfxImageDestination& image, int32_t x, int32_t y, int32_t width, int32_t height,
                               const uint8_t* rows, size_t rowPitch, bool swapRedBlue, bool halfFloat);
