#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Core/PropertySheetData.h"

class Texture;
class Texture2D;
class Cubemap;

// Texture dimension codes of the default-texture tables.
constexpr int kDefaultTextureDimensionCount = 7;

// The small textures the engine makes itself at start-up. The texture code
// creates them and fills this record (objects and their texture ids); until
// then every accessor answers null or id 0.
struct BuiltinTextureSet
{
    Texture2D* white = nullptr;
    Texture2D* black = nullptr;
    Texture2D* attenuation = nullptr;
    Texture2D* halo = nullptr;
    Cubemap* blackCube = nullptr;
    DeviceTextureId blackId;
    DeviceTextureId blackCubeId;
    // Indexed by dimension code: 2 two-dimensional, 3 three-dimensional, 4
    // cube, 5 two-dimensional array, 6 cube array.
    DeviceTextureId defaultIds[kDefaultTextureDimensionCount];
    TexturePropertyValue defaultValues[kDefaultTextureDimensionCount];
};
void SetBuiltinTextures(const BuiltinTextureSet& textures);
void ClearBuiltinTextures();

Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloTexture();
Cubemap* GetBlackCubeTexture();
void GetBlackTextureId(DeviceTextureId* out);
void GetBlackCubeTextureId(DeviceTextureId* out);
// Id 0 and an empty value for dimensions outside the table.
void GetDefaultTextureId(DeviceTextureId* out, int32_t dimension);
const TexturePropertyValue& GetDefaultTextureValue(int32_t dimension);

// Pixel rules of the built-in textures: called for every pixel, rows outer and
// columns inner, with the address of the pixel's bytes.
using BuiltinPixelRule = void (*)(Texture* texture, uint8_t* pixel, int x, int y, int width, int height);
void NormalMapPixel(Texture*, uint8_t* pixel, int x, int y, int width, int height);
void RedPixel(Texture*, uint8_t* pixel, int x, int y, int width, int height);
void GreyPixel(Texture*, uint8_t* pixel, int x, int y, int width, int height);
void GrayscaleRampPixel(Texture*, uint8_t* pixel, int x, int y, int width, int height);
void Default2DPixel(Texture*, uint8_t* pixel, int x, int y, int width, int height);
void WhitePixel(Texture*, uint8_t* pixel, int x, int y, int width, int height);
void BlackPixel(Texture*, uint8_t* pixel, int x, int y, int width, int height);
// One byte per pixel: a radial falloff from the centre.
void HaloPixel(Texture*, uint8_t* pixel, int x, int y, int width, int height);
// Runs a rule over width × height pixels of pixelSize bytes.
void FillPixelsWithRule(Texture* texture, uint8_t* pixels, int width, int height, int pixelSize, BuiltinPixelRule rule);

// Writes the four colour bytes into width × height × depth pixels.
void FillPixels32(uint8_t* buffer, int width, int height, int depth, const uint8_t color[4]);

// rowBytes × rows bytes plus 16 zero bytes at the end, 16-byte aligned, under
// the label; null when it cannot be allocated. Free with LabelFree.
uint8_t* AllocateImagePixels(size_t rowBytes, size_t rows, MemoryLabel label);
