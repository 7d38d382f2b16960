#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"

class Texture;
class Texture2D;
class Texture3D;
class Texture2DArray;
class Cubemap;
class CubemapArray;

// The small textures the engine makes for itself, by name.
struct BuiltinTextureObjects
{
    Texture2D* nhxRoughness = nullptr;   // "SorviNHxRoughness"
    Texture2D* grey = nullptr;           // "SorviGrey"
    Texture2D* grayscaleRamp = nullptr;  // "SorviGrayscaleRamp"
    Texture2D* red = nullptr;            // "SorviRed"
    Texture2D* randomRotation = nullptr; // "SorviRandomRotation"
    Texture2D* normalMap = nullptr;      // "SorviNormalMap"
    Texture2D* white = nullptr;          // "SorviWhite"
    Texture2D* black = nullptr;          // "SorviBlack"
    Cubemap* blackCube = nullptr;        // "SorviBlackCube"
    Texture2D* attenuation = nullptr;    // "SorviAttenuation"
    Texture2D* halo = nullptr;           // "SorviHalo"
    Texture2D* ditherMask2D = nullptr;   // "SorviDitherMask2D"
    Texture3D* ditherMask3D = nullptr;   // "SorviDitherMask3D", only with 3D support
    Texture2D* default2D = nullptr;      // "SorviDefault2D"
    Texture3D* default3D = nullptr;      // "SorviDefault3D"
    Texture2DArray* default2DArray = nullptr;
    CubemapArray* defaultCubeArray = nullptr;
    Cubemap* defaultCube = nullptr;
};

// Makes every built-in texture once, binds them to the built-in texture
// properties of the device and registers the default texture of each
// dimension. Later calls return at once.
void CreateBuiltinTextures();
const BuiltinTextureObjects& GetBuiltinTextureObjects();

Cubemap* CreateSolidCubemap(int size, const char* name, uint32_t colour32, int colorSpace);
Texture3D* CreateSolidTexture3D(int depth, const char* name, int width, int height, uint32_t colour32, int colorSpace);
Texture2DArray* CreateSolidTexture2DArray(int slices, const char* name, int width, int height, uint32_t colour32,
                                          int colorSpace);
CubemapArray* CreateSolidCubemapArray(int size, const char* name, int cubeCount, uint32_t colour32, int colorSpace);
void CreateDitherMaskTextures();
void BindBuiltinTextures();

// The pixel rules of the lookup textures; x and y are the texel, width and
// height the texture's. Values are in 0..1 before conversion.
void RandomRotationPixels(uint8_t* pixels, int count);
float AttenuationValue(int x, int width);
float NHxRoughnessValue(int x, int y, int width, int height);
// The 4 × 4 dither layer (0..15) as 16 bytes of 0 or 255.
void DitherMaskLayer(int layer, uint8_t out[16]);
