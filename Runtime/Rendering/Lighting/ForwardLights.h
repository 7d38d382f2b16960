#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"

struct ActiveLight;
class ActiveLights;
class SharedLightData;

// One entry of a node's light list: an index into the camera's active lights and its importance.
struct LightListEntry
{
    int32_t lightIndex;
    float importance;
};
static_assert(sizeof(LightListEntry) == 8);

// 0 automatic, +1000 important, -1000 not important.
float GetLightImportanceBias(int32_t renderMode);

enum ForwardLightFlags : uint32_t
{
    kForwardPixelLightsOnly = 1,
    kForwardVertexLitMode = 2,
    kForwardUseLightProbes = 4,
    kForwardNoPixelLights = 8,
    kForwardNoListLights = 16
};

struct ForwardLightsSettings
{
    uint32_t flags = 0;
    int32_t pixelLightLimit = 4;
    SphericalHarmonicsL2 baseSH;
};

// The head of a node's block; light pointers and occlusion values follow it in the buffer.
struct ForwardLightsBlock
{
    SphericalHarmonicsL2 sh;
    const ActiveLight* mainLight = nullptr;
    float mainLightOcclusion = 1.0f;
    int32_t pixelLightCount = 0;
    int32_t vertexLightCount = 0;
    float lastPixelLightFade = 1.0f;
    float lastVertexLightFade = 1.0f;

    int32_t TotalLightCount() const { return pixelLightCount + vertexLightCount; }
    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    const float* GetOcclusionValues() const { return reinterpret_cast<const float*>(GetLights() + TotalLightCount()); }
    float* GetOcclusionValues()
    {
        return const_cast<float*>(static_cast<const ForwardLightsBlock*>(this)->GetOcclusionValues());
    }
};

// The growable buffer blocks are appended to; a block is known by its offset.
struct ForwardLightsBuffer
{
    std::vector<uint8_t> bytes;

    ForwardLightsBlock& BlockAt(size_t offset) { return *reinterpret_cast<ForwardLightsBlock*>(bytes.data() + offset); }
    const ForwardLightsBlock& BlockAt(size_t offset) const
    {
        return *reinterpret_cast<const ForwardLightsBlock*>(bytes.data() + offset);
    }
};

// What the per-object light set-up needs to know of a render node.
struct ForwardLightsNode
{
    AABB worldBounds;
    uint32_t layer = 0;
    bool blendsLightProbes = false;
    bool usesSingleProbe = false;
    // Probe SH at the node (one probe or the interpolated tetrahedron), filled by the probe code.
    SphericalHarmonicsL2 probeSH;
    // Probe occlusion of a probe-occlusion light index (-1 never asked); null gives 1.
    float (*probeOcclusion)(const void* context, int32_t lightIndex, bool singleProbe) = nullptr;
    const void* probeContext = nullptr;
};

// Appends the node's block and returns its offset in the buffer.
size_t SetupObjectLights(ForwardLightsBuffer& buffer, const LightListEntry* list, int count,
                         const ActiveLights& activeLights, const ForwardLightsNode& node, bool filterOffscreen,
                         const ForwardLightsSettings& settings, float distanceFade);
ColorRGBA LightColorAtObject(const SharedLightData& light, const Vector3f& centre, const Vector3f& extents);
void AddLightToObjectSH(ForwardLightsBlock& block, const SharedLightData& light, float weight, const AABB& bounds);
int RemoveOffscreenLights(const LightListEntry* list, LightListEntry* out, int count, const ActiveLights& lights);
void FillLightOcclusionValues(ForwardLightsBlock& block, float value);
void ComputeLightOcclusionValues(ForwardLightsBlock& block, const ForwardLightsNode& node, float distanceFade);
// 1 / (25 × d² / r² + 1).
inline float LightAttenuation4Lane(float distanceSquared, float rangeSquared)
{
    return 1.0f / (25.0f * distanceSquared / rangeSquared + 1.0f);
}
