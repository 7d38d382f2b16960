/*
 * Builds the engine's small constant and lookup textures in code and hands them to the graphics
 * device. CreateBuiltinTextures runs once: it fills s_Objects, collects default ids per dimension
 * in a BuiltinTextureSet, adds the dither masks and the roughness table, and passes everything on
 * through SetBuiltinTextures and BindBuiltinTextures. Pixels come from a pixel rule, a float
 * function or one repeated 32-bit colour. The creators return their object even when its storage
 * could not be initialised, so a non-null pointer does not prove that there are pixels behind it.
 */
#include "Runtime/Rendering/Textures/BuiltinTextureCreation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/GfxDevice/Core/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/Core/BuiltinTextures.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Textures/CubemapArray.h"
#include "Runtime/Rendering/Textures/Texture2DArray.h"
#include "Runtime/Rendering/Textures/Texture3D.h"

namespace
{
// Set before the first texture is made, so a call that arrives while creation is still running
// also returns at once.
bool s_Created = false;
BuiltinTextureObjects s_Objects;

constexpr uint32_t kHideFlagsEngine = 61;
constexpr uint32_t kHideFlagsPixelRule = 125;
constexpr int kFormat16 = 9;

// Rounds to the nearest step: 0.5 gives floor(128.0) = 128 and 1.0 gives 255. Nothing is clamped
// here, and converting a float outside the target range is undefined in C++, so callers must keep
// value within 0..1.
uint8_t ToByte(float value)
{
    return uint8_t(std::floor(value * 255.0f + 0.5f));
}

uint16_t To16(float value)
{
    return uint16_t(std::floor(value * 65535.0f + 0.5f));
}

// Produce, register, reset, awake with mode 4, hide, name and colour space.
template <class T> T* NewEngineTexture(const char* name, uint32_t hideFlags, int colorSpace)
{
    T* texture = Object::Produce<T>();
    texture->Reset();
    texture->OnCreatedOrLoaded(4);
    texture->SetHideFlags(hideFlags);
    texture->SetName(name);
    texture->SetStoredColorSpace(colorSpace);
    return texture;
}

void ClampAndApply(Texture& texture)
{
    texture.SetWrapMode(1);
    texture.ApplySettings();
}

// Runs the rule over level 0 only; with mips set, ApplyWithMipMaps is called instead of
// ApplyWithoutMipMaps once the pixels are in place. If InitTexture fails, the bare object comes
// back, which lets callers go on to dereference the result.
Texture2D* CreatePixelTexture(const char* name, int width, int height, TextureFormat format, bool mips, int colorSpace,
                              BuiltinPixelRule rule)
{
    Texture2D* texture = NewEngineTexture<Texture2D>(name, kHideFlagsPixelRule, colorSpace);
    if (!texture->InitTexture(width, height, format, mips ? Texture2D::kFlagMipChain : 0, 1, -1))
        return texture;
    FillPixelsWithRule(texture, texture->GetImageData()->GetData(), width, height, GetBytesFromTextureFormat(format),
                       rule);
    if (mips)
        texture->ApplyWithMipMaps();
    else
        texture->ApplyWithoutMipMaps();
    return texture;
}

// A 2D texture filled from a value function, as bytes or 16-bit values.
Texture2D* CreateLookupTexture(const char* name, int width, int height, float (*value)(int, int, int, int))
{
    // Slow falloffs band visibly in 8 bits, so the 16-bit format is preferred and Alpha8 is the
    // fallback. The value function does not know which one was chosen.
    const TextureFormat format = GetGraphicsCaps().supportsTextureFormat[kFormat16] ? kFormat16 : kTexFormatAlpha8;
    Texture2D* texture = NewEngineTexture<Texture2D>(name, kHideFlagsPixelRule, 0);
    if (!texture->InitTexture(width, height, format, 0, 1, -1))
        return texture;
    uint8_t* pixels = texture->GetImageData()->GetData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const float v = value(x, y, width, height);
            const size_t index = size_t(y) * width + x;
            if (format == kFormat16)
            {
                const uint16_t word = To16(v);
                // index counts texels, so the byte offset is doubled. Copying through memcpy
                // writes the word in host byte order without needing an aligned uint16_t pointer.
                std::memcpy(pixels + index * 2, &word, 2);
            }
            else
                pixels[index] = ToByte(v);
        }
    texture->ApplyWithoutMipMaps();
    ClampAndApply(*texture);
    return texture;
}

// Takes the lowest byte first whatever the host byte order: 0x04030201 becomes 1, 2, 3, 4.
void Colour32Bytes(uint32_t colour32, uint8_t out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(colour32 >> (8 * i));
}

// Textures skipped for lack of a device capability stay null in s_Objects; they turn into a
// default-constructed id here, so callers need no check of their own.
DeviceTextureId IdOf(const Texture* texture)
{
    return texture != nullptr ? texture->GetTextureID() : DeviceTextureId{};
}
} // namespace

// Stores one 2 × 2 rotation matrix per texel as cos, -sin, sin, cos, each mapped from -1..1 to
// 0..1. Angle 0 gives 1, 0.5, 0.5, 1, hence the bytes 255, 128, 128, 255. The fixed seed makes
// every run produce the same pattern, and pixels must hold 4 * count bytes.
void RandomRotationPixels(uint8_t* pixels, int count)
{
    Rand random(0);
    for (int i = 0; i < count; ++i)
    {
        const float angle = random.GetFloat() * 6.2831855f;
        const float c = std::cos(angle) * 0.5f + 0.5f;
        const float s = std::sin(angle) * 0.5f;
        const float values[4] = {c, 0.5f - s, 0.5f + s, c};
        for (int k = 0; k < 4; ++k)
            pixels[4 * i + k] = ToByte(std::clamp(values[k], 0.0f, 1.0f));
    }
}

// Falls off as 1 / (1 + 25t), with an extra linear fade from t = 0.64 that brings the curve to
// zero at t = 1. At t = 0.5 the result is 1 / 13.5, about 0.074; at t = 0.8 it is 1 / 21 times
// 0.556, about 0.026.
float AttenuationValue(int x, int width)
{
    const float t = float(x) / float(width);
    if (t > 1.0f)
        return 0.0f;
    float a = 1.0f / (1.0f + 25.0f * t);
    if (t >= 0.64000004f)
        a *= 1.0f - (t - 0.64000004f) / 0.35999995f;
    return a;
}

// Tabulates a normalised specular power lobe: x is the cosine raised to the power, y is the
// roughness that sets the exponent n. For height 64, n drops from about 3 million in row 0 to
// about 1.1 in row 63. The width must be above 1, because nh divides by width - 1.
float NHxRoughnessValue(int x, int y, int width, int height)
{
    // Subtracting half a texel keeps r below 1 in the last row (63 / 63.5). Together with the
    // scale and offset below, c stays strictly between 0 and 1, so log2(c) is never zero and the
    // division is defined.
    const float r = float(y) / (float(height) - 0.5f);
    const float c = (1.0f - r) * 0.968f + 0.03f;
    const float k = 10.0f / std::log2(c);
    const float n = k * k * 0.25f;
    const float nh = float(x) / float(width - 1);
    const float d = std::pow(std::pow(nh, 0.25f), n);
    const float spec = d * (n + 2.0f) / 6.2831855f;
    float v = LinearToGammaSpace(std::clamp(spec / GammaToLinearSpace(16.0f), 0.0f, 1.0f));
    // In the last column nh is 1, so the lobe peaks there for the smoothest rows. This ramps that
    // texel from zero in row 0 back up; with height 64 it touches rows 0 to 3, and row 3 keeps
    // about 94 percent.
    if (r <= 0.05f && x == width - 1)
        v *= r / 0.05f;
    return v;
}

// Layers 0 to 7 light as many texels as their number, by comparing against the ranks 0 to 7 in the
// pattern; the 9s never pass. Layers 8 to 15 are the exact inverse of layer 15 - layer, so layer 8
// lights 9 texels and layer 15 all 16.
void DitherMaskLayer(int layer, uint8_t out[16])
{
    static const int kPattern[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    const bool low = layer < 8;
    const int i = low ? layer : 15 - layer;
    for (int k = 0; k < 16; ++k)
        out[k] = (low ? kPattern[k] < i : kPattern[k] >= i) ? 255 : 0;
}

Cubemap* CreateSolidCubemap(int size, const char* name, uint32_t colour32, int colorSpace)
{
    Cubemap* cube = NewEngineTexture<Cubemap>(name, kHideFlagsEngine, colorSpace);
    if (!cube->InitTexture(size, size, kTexFormatRGBA32, 0, 6, 1))
        return cube;
    uint8_t colour[4];
    Colour32Bytes(colour32, colour);
    // The six faces lie one after another in the image data, so they are filled like a volume of
    // depth 6.
    FillPixels32(cube->GetImageData()->GetData(), size, size, 6, colour);
    cube->ApplyWithoutMipMaps();
    ClampAndApply(*cube);
    return cube;
}

Texture3D* CreateSolidTexture3D(int depth, const char* name, int width, int height, uint32_t colour32, int colorSpace)
{
    Texture3D* volume = NewEngineTexture<Texture3D>(name, kHideFlagsEngine, colorSpace);
    if (!volume->Create(width, height, depth, kTexFormatRGBA32, false))
        return volume;
    uint8_t colour[4];
    Colour32Bytes(colour32, colour);
    FillPixels32(volume->GetRawData(), width, height, depth, colour);
    volume->Apply(false);
    return volume;
}

Texture2DArray* CreateSolidTexture2DArray(int slices, const char* name, int width, int height, uint32_t colour32,
                                          int colorSpace)
{
    Texture2DArray* array = NewEngineTexture<Texture2DArray>(name, kHideFlagsEngine, colorSpace);
    if (!array->Create(width, height, slices, kTexFormatRGBA32, false))
        return array;
    uint8_t colour[4];
    Colour32Bytes(colour32, colour);
    FillPixels32(array->GetRawData(), width, height, slices, colour);
    array->Apply(false);
    return array;
}

CubemapArray* CreateSolidCubemapArray(int size, const char* name, int cubeCount, uint32_t colour32, int colorSpace)
{
    CubemapArray* cubes = NewEngineTexture<CubemapArray>(name, kHideFlagsEngine, colorSpace);
    if (!cubes->InitCubemapArray(size, size, cubeCount, kTexFormatRGBA32, false))
        return cubes;
    uint8_t colour[4];
    Colour32Bytes(colour32, colour);
    // Each cube contributes six consecutive faces, which makes the slice count 6 * cubeCount.
    FillPixels32(cubes->GetRawData(), size, size, 6 * cubeCount, colour);
    cubes->Apply(false);
    return cubes;
}

// The 2D mask stacks the sixteen 4 × 4 layers vertically, so layer 1 starts at row 4. If its
// storage cannot be initialised, the function returns early and no 3D mask is made either.
void CreateDitherMaskTextures()
{
    Texture2D* mask = NewEngineTexture<Texture2D>("SorviDitherMask2D", kHideFlagsEngine, 0);
    s_Objects.ditherMask2D = mask;
    if (!mask->InitTexture(4, 64, kTexFormatAlpha8, 0, 1, -1))
        return;
    mask->SetFilterMode(0);
    mask->SetAnisoLevel(0);
    mask->ApplySettings();
    uint8_t* pixels = mask->GetImageData()->GetData();
    for (int layer = 0; layer < 16; ++layer)
        DitherMaskLayer(layer, pixels + 16 * layer);
    if (GetGraphicsCaps().has3DTexture)
    {
        Texture3D* volume = NewEngineTexture<Texture3D>("SorviDitherMask3D", kHideFlagsEngine, 0);
        if (volume->Create(4, 4, 16, kTexFormatAlpha8, false))
        {
            volume->SetFilterMode(0);
            volume->SetAnisoLevel(0);
            // With one byte per texel, the 4 × 64 strip and the 4 × 4 × 16 volume have the same
            // layout of 256 bytes, so a plain copy is enough.
            std::memcpy(volume->GetRawData(), pixels, 256);
            volume->Apply(false);
        }
        s_Objects.ditherMask3D = volume;
    }
    mask->ApplyWithMipMaps();
}

// The position in the array is the slot number on the device, so entries must not be reordered,
// and some textures fill several slots. A null texture gets a default id and dimension 0. It has
// to run after the dither masks and the roughness table exist, because it reads their pointers
// from s_Objects.
void BindBuiltinTextures()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const BuiltinTextureObjects& o = s_Objects;
    const Texture* bindings[21] = {
        o.white,     o.black,     o.red,          o.grey,         o.grey,           o.grayscaleRamp, o.grayscaleRamp,
        o.normalMap, o.blackCube, o.black,        o.black,        o.black,          o.white,         o.black,
        o.black,     o.black,     o.ditherMask3D, o.ditherMask2D, o.randomRotation, o.nhxRoughness,  o.blackCube};
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    for (int index = 0; index < 21; ++index)
    {
        BuiltinTextureEntry& entry = values.textures[index];
        entry.textureID = int32_t(IdOf(bindings[index]).m_ID);
        entry.words[0] = bindings[index] != nullptr ? bindings[index]->GetDimension() : 0;
        entry.words[1] = int32_t(kBuiltinTextureNameFlag | uint32_t(index));
    }
}

const BuiltinTextureObjects& GetBuiltinTextureObjects()
{
    return s_Objects;
}

void CreateBuiltinTextures()
{
    if (s_Created)
        return;
    s_Created = true;
    const GraphicsCaps& caps = GetGraphicsCaps();
    BuiltinTextureObjects& o = s_Objects;
    o.normalMap = CreatePixelTexture("SorviNormalMap", 4, 4, kTexFormatRGBA32, false, 0, &NormalMapPixel);
    o.white = CreatePixelTexture("SorviWhite", 4, 4, kTexFormatRGBA32, false, 1, &WhitePixel);
    o.black = CreatePixelTexture("SorviBlack", 4, 4, kTexFormatRGBA32, false, 1, &BlackPixel);
    o.randomRotation = NewEngineTexture<Texture2D>("SorviRandomRotation", kHideFlagsPixelRule, 0);
    if (o.randomRotation->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, -1))
    {
        RandomRotationPixels(o.randomRotation->GetImageData()->GetData(), 256);
        o.randomRotation->ApplyWithoutMipMaps();
    }
    o.red = CreatePixelTexture("SorviRed", 4, 4, kTexFormatRGBA32, true, 1, &RedPixel);
    o.grey = CreatePixelTexture("SorviGrey", 4, 4, kTexFormatRGBA32, false, 1, &GreyPixel);
    o.grayscaleRamp = CreatePixelTexture("SorviGrayscaleRamp", 256, 2, kTexFormatRGBA32, false, 0, &GrayscaleRampPixel);
    ClampAndApply(*o.grayscaleRamp);
    o.halo = CreatePixelTexture("SorviHalo", 64, 64, kTexFormatAlpha8, false, 0, &HaloPixel);
    ClampAndApply(*o.halo);
    // The lambda drops the unused y and height; having no captures, it converts to the plain
    // function pointer that is expected.
    o.attenuation = CreateLookupTexture("SorviAttenuation", 1024, 1,
                                        [](int x, int, int width, int) { return AttenuationValue(x, width); });
    o.blackCube = CreateSolidCubemap(1, "SorviBlackCube", 0x00000000u, 1);
    o.default2D = CreatePixelTexture("SorviDefault2D", 16, 16, kTexFormatRGBA32, false, 1, &Default2DPixel);
    if (caps.has3DTexture)
        o.default3D = CreateSolidTexture3D(1, "SorviDefault3D", 1, 1, 0x80808080u, 1);
    if (caps.supports2DArrayTextures)
        o.default2DArray = CreateSolidTexture2DArray(1, "SorviDefault2DArray", 1, 1, 0x80808080u, 1);
    if (caps.supportsCubemapArrayTextures)
        o.defaultCubeArray = CreateSolidCubemapArray(1, "SorviDefaultCubeArray", 1, 0x80808080u, 1);
    o.defaultCube = CreateSolidCubemap(1, "SorviDefaultCube", 0x80808080u, 1);

    BuiltinTextureSet set;
    set.white = o.white;
    set.black = o.black;
    set.attenuation = o.attenuation;
    set.halo = o.halo;
    set.blackCube = o.blackCube;
    set.blackId = IdOf(o.black);
    set.blackCubeId = IdOf(o.blackCube);
    set.defaultIds[kTexDim2D] = IdOf(o.default2D);
    set.defaultIds[kTexDim3D] = IdOf(o.default3D);
    set.defaultIds[kTexDimCube] = IdOf(o.defaultCube);
    set.defaultIds[kTexDim2DArray] = IdOf(o.default2DArray);
    set.defaultIds[kTexDimCubeArray] = IdOf(o.defaultCubeArray);
    // Copies the ids gathered above, so every defaultIds entry meant to appear in defaultValues
    // must be set before this loop.
    for (int dimension = 0; dimension < kDefaultTextureDimensionCount; ++dimension)
    {
        set.defaultValues[dimension].textureID = set.defaultIds[dimension].m_ID;
        set.defaultValues[dimension].assignedDimension = dimension;
    }
    CreateDitherMaskTextures();
    o.nhxRoughness = CreateLookupTexture("SorviNHxRoughness", 256, 64, &NHxRoughnessValue);
    // After the environments: environment 1 keeps id 0.
    set.defaultIds[1] = set.defaultIds[kTexDim2D];
    SetBuiltinTextures(set);
    BindBuiltinTextures();
}
