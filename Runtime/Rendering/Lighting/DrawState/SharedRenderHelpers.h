#pragma once

#include <cstdint>

#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Math/Vector4.h"

class LightProbes;
class Texture;
struct GraphicsCaps;
struct SphericalHarmonicsL2;

// The values shaders receive for one texture, eleven 32-bit words in this
// order; the texel pair with width and height is the texture's texel-size
// vector.
struct TextureShaderValues
{
    int32_t textureID = 0;
    int32_t dimension = 0;
    int32_t vrUsage = 0;
    float texelWidth = 0.0f;
    float texelHeight = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    Vector4f hdrDecode;
};
static_assert(sizeof(TextureShaderValues) == 11 * 4);

// Fills the record for the texture: with useAllocatedSize the stored device
// id and the allocated size, else the id the texture answers and its data
// size. A null texture sets a zero id and leaves the rest as it was.
void GatherTextureShaderValues(const Texture* texture, bool useAllocatedSize, TextureShaderValues& out);

// In a linear project the texture's stored colour space (1 sRGB, 0 linear), else 0.
int GetSRGBSamplingFlag(const Texture& texture);

// Capability level 3 or more with RGBM-encoded lightmaps selected.
bool UsesRGBMLightmapEncoding(const GraphicsCaps& caps);

// Shadows can render at all: the build has shadows, the device supports them,
// the quality level's shadows are on and its shadow distance is above 0.
bool IsShadowRenderingEnabledWithDistance();

// Three 4-float vectors, one per colour channel, from a probe's coefficients:
// (c3, c1, c2, c0 - c6) when texture format 6 is supported, else
// (c0 - c6, c3, c1, c2).
void PackProbeSHCoefficients(const SphericalHarmonicsL2& probe, Vector4f out[3]);

// The light probes of the scene's lightmap settings, or null.
LightProbes* GetSceneLightProbes();

// The culling input of one shadow-caster query: six parameter words, a
// seventh word, the planes, the result count and the caller's value.
struct ShadowCasterCullingInput
{
    static constexpr int kMaxPlanes = 10;
    int32_t parameters[6] = {};
    int32_t header = 0;
    int32_t planeCount = 0;
    Plane planes[kMaxPlanes];
    int32_t resultCount = 0;
    const void* value = nullptr;
};

// Copies the seven header words, the planes (at most kMaxPlanes) and their
// count into the record, clears its result count and stores the value.
void FillShadowCasterCullingInput(ShadowCasterCullingInput& record, const int32_t header[7], const void* value,
                                  const Plane* planes, int count);
