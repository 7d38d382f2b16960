#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Rendering/Lighting/ForwardLights.h"

class ActiveLights;
class Material;
class RenderNodeQueue;
class SharedLightData;
struct RenderNode;

enum CameraRenderingPath : int32_t
{
    kRenderPathVertexLit = 0,
    kRenderPathForward = 1,
    kRenderPathPrepass = 2,
    kRenderPathDeferred = 3
};

// The light lists of one camera's main nodes: node i's entries run from
// (offsets[i] & 0x7FFFFFFF) to (offsets[i + 1] & 0x7FFFFFFF); bit 31 marks a
// list holding an off-screen light.
struct RendererLightLists
{
    std::vector<LightListEntry> entries;
    std::vector<uint32_t> offsets;
    // Set once the lists are joined; readers check it before reading.
    bool complete = false;

    static constexpr uint32_t kOffscreenBit = 0x80000000u;
    int32_t Begin(int32_t node) const { return static_cast<int32_t>(offsets[node] & ~kOffscreenBit); }
    int32_t End(int32_t node) const { return static_cast<int32_t>(offsets[node + 1] & ~kOffscreenBit); }
    bool HasOffscreenLight(int32_t node) const { return (offsets[node] & kOffscreenBit) != 0; }
};

// Whether a material's parsed shader has a subshader serving the rendering
// path of the category (3: the "PREPASSBASE" and "PREPASSFINAL" passes, 4:
// the "DEFERRED" pass), read from its passes' types. False without a material,
// a shader or its parsed form.
bool ShaderHasPassCategory(const Material* material, int category);

// Builds the lists of every main node of the queue; nothing when the queue has no main nodes or there are no lights.
void ScheduleRendererLightLists(int32_t renderingPath, const RenderNodeQueue& queue, const ActiveLights& lights,
                                int supportedRenderTargetCount, RendererLightLists& out);
// The same over the first mainNodeCount nodes of an array.
void BuildRendererLightLists(int32_t renderingPath, const RenderNode* nodes, int32_t mainNodeCount,
                             const ActiveLights& lights, int supportedRenderTargetCount, RendererLightLists& out);
bool RendererNeedsLightList(const RenderNode& node, int category, bool manyRenderTargets, bool mixedMainLight);
// Appends the node's entries sorted by decreasing importance; true when an off-screen light was added.
bool BuildRendererLightList(std::vector<LightListEntry>& entries, const ActiveLights& lights, const RenderNode& node,
                            uint32_t layerBit, bool lightmapped);
float LightImportanceForObject(const SharedLightData& light, const Vector3f& centre, float importance);
// Whether the node's local bounds lie wholly outside the spot light's frustum.
bool IsOutsideSpotLightFrustum(const SharedLightData& light, const AABB& localBounds, const Matrix4x4f& nodeWorld);
