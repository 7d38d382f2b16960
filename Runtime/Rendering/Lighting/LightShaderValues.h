#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/GfxDevice/Core/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/Rendering/Image/RenderHelpers.h"
#include "Runtime/Rendering/Shaders/ShaderKeywords.h"

class GfxDevice;
class Light;
class PropertyValueSheet;
class SharedLightData;
struct ActiveLight;
struct ForwardLightsBlock;
struct VertexLightInfo;

// Keyword positions of the light types.
enum : ShaderKeyword
{
    kKeywordLightSpot = 0,
    kKeywordLightDirectional = 1,
    kKeywordLightDirectionalCookie = 2,
    kKeywordLightPoint = 3,
    kKeywordLightPointCookie = 4,
    kKeywordLightmapOn = 11,
    kKeywordDynamicLightmapOn = 13,
    kKeywordVertexLightOn = 20
};

// A texture to bind: its device id and dimension (id 0: none).
struct LightTextureBinding
{
    DeviceTextureId textureID;
    int32_t dimension = 2;
};

// Where light values go: the thread's built-in values and a pass's keywords and property sheet.
struct LightPassTarget
{
    BuiltinShaderParamValues* builtins = nullptr;
    KeywordBitSet* keywords = nullptr;
    PropertyValueSheet* properties = nullptr;
    // The view matrix the vertex-lit values are transformed with.
    Matrix4x4f view;
};

// The textures the caller supplies.
struct LightTextures
{
    LightTextureBinding defaultSpot;
    LightTextureBinding attenuation;
};

void SetLightTypeKeyword(const SharedLightData& light, KeywordBitSet& keywords);
// False (nothing written) for a directional light without a cookie and for area lights.
bool CalculateLightMatrix(const SharedLightData& light, Matrix4x4f& out);
void SetLightColorAndTexture(const SharedLightData& light, float fade, LightPassTarget& target,
                             const LightTextureBinding& cookie, const LightTextures& textures);
void SetupForwardAddLight(const SharedLightData& light, float fade, LightPassTarget& target,
                          const LightTextureBinding& cookie, const LightTextures& textures);
void SetupForwardBaseLights(const ForwardLightsBlock& block, LightPassTarget& target, const LightTextures& textures);
void SetupVertexLitLights(int count, const VertexLightInfo* lights, LightPassTarget& target);
void SetupVertexLitLightsForObject(const ForwardLightsBlock& block, LightPassTarget& target);
// ambient: the render settings' ambient colour for shaders.
void SetupVertexLightsFromLights(const Light* const* lights, int count, const Vector4f& ambient,
                                 LightPassTarget& target);

// The device scissor rectangles of a light: one, or one per eye in single-pass stereo.
int CalculateLightScissorRects(const ActiveLight& light, bool perEye, int currentEye, const Rectf& viewport,
                               bool relative, bool singlePassStereo, RectInt out[2]);
void SetLightScissorRect(const ActiveLight& light, bool perEye, int currentEye, const Rectf& viewport, bool relative,
                         GfxDevice& device);
void SetScissorEnabled(bool enable, const RectInt& rect, GfxDevice& device);

// The lightmap keywords of an object: "LIGHTMAP_ON" with a baked lightmap,
// "DYNAMICLIGHTMAP_ON" with a realtime one.
// STAND-IN: SetLightmapKeywords: no directional-lightmap or shadow-mask keywords (no lightmap data yet)
void SetLightmapKeywords(KeywordBitSet& keywords, bool bakedLightmap, bool realtimeLightmap);

// The falloff of squared normalized distance x.
float LightAttenuation(float x);
// The index of a built-in vector name, -1 when unknown.
int BuiltinVectorIndex(const char* name);
