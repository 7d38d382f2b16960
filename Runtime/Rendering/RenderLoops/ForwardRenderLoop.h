#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Rendering/Lighting/DrawState/RenderLoopDrawState.h"
#include "Runtime/Rendering/RenderLoops/RenderObjectOrdering.h"
#include "Runtime/Rendering/Lighting/ForwardLights.h"
#include "Runtime/Rendering/Lighting/LightShaderValues.h"
#include "Runtime/Rendering/Shaders/ShaderKeywords.h"

class ActiveLights;
class LightShadowRenderData;
struct LightProbeProxyVolumeRenderData;
struct RendererLightLists;
class Camera;
class RenderNodeQueue;
class ShadowMapCache;
class Texture;
struct ActiveLight;
struct CullResults;
struct RenderPassContext;
struct ShaderGlobalState;

// A light whose shadows fall on the drawn objects.
struct ForwardShadowLight
{
    const ActiveLight* light = nullptr;
    // Prepared shadow data (null while a cached shadow map is used).
    void* shadowData = nullptr;
    MinMaxAABB receiverBounds;
    const void* cachedShadowMap = nullptr;
    Texture* shadowMap = nullptr;
    Matrix4x4f worldToShadow;
    bool temporaryMap = false;
    // Once its map is made (ready): the light's shadow record (the call holds
    // a reference until its data goes), whether the map is a screen-space
    // mask, and the keywords its receivers draw with.
    LightShadowRenderData* record = nullptr;
    bool screenSpace = false;
    bool ready = false;
    KeywordBitSet receiverKeywords;
};

// The flags of a forward call.
enum : uint32_t
{
    kForwardShadowsDrawn = 1,
    kForwardDynamicBatching = 2,
    kForwardAlwaysSet = 4,
    kForwardSoftShadows = 8,
    kForwardGrabPass = 16
};

// What one forward call works from: the camera's data of the render pass
// context and the shared render data, read on the calling thread and by the
// draw jobs.
struct ForwardLoopInputs
{
    RenderNodeQueue* queue = nullptr;
    const ActiveLights* lights = nullptr;
    // The visible lights of each main node (none when null).
    const RendererLightLists* lightLists = nullptr;
    Camera* camera = nullptr;
    Matrix4x4f worldToCamera;
    Vector3f cameraPosition{0, 0, 0};
    // 0 vertex lit, 1 forward.
    int renderingPath = 1;
    bool skipQueueCallbacks = false;
    // Opaque objects sort front to back (the camera's opaque sort mode).
    bool opaqueFrontToBack = true;
    bool enableDynamicBatching = true;
    int pixelLightCount = 4;
    bool softVegetation = true;
    // Shadows may be drawn (build, device and quality allow them) within this distance.
    bool shadowsEnabled = false;
    float shadowDistance = 0.0f;
    // Lights other than the main one may cast shadows too (the build's local light shadows).
    bool localLightShadows = true;
    // The default light textures: spot lights without a cookie and point lights.
    LightTextures lightTextures;
    // The frame's reflection probes each node blends (the default
    // reflection state for all nodes when null).
    const ReflectionProbeCullingData* reflectionProbes = nullptr;
    // The frame's light probe proxy volume records the nodes' volume indices
    // point into (every node draws with the default values when null).
    const std::vector<LightProbeProxyVolumeRenderData>* proxyVolumes = nullptr;
    // The pass context the draw jobs copy; the global one when null.
    ShaderGlobalState* passContext = nullptr;
    // The cull whose shadow casters and culling values the shadow maps are
    // made from, and the camera's cache of this frame's shadow maps (no
    // shadow maps are made without them).
    CullResults* cullResults = nullptr;
    ShadowMapCache* shadowMapCache = nullptr;
    // The camera render flags the camera target is restored with after shadow maps.
    uint32_t renderFlags = 0;
    // Runs the camera's command buffers of an event (may be null).
    void (*runCommandBuffers)(void* user, int event) = nullptr;
    // Clears the camera target with its clear flags (may be null).
    void (*clearCameraTarget)(void* user) = nullptr;
    void* user = nullptr;
};

class LightmapRenderData;

// The reference-counted data of one forward call.
struct ForwardRenderData
{
    explicit ForwardRenderData(MemoryLabel label);
    ~ForwardRenderData();
    ForwardRenderData(const ForwardRenderData&) = delete;
    ForwardRenderData& operator=(const ForwardRenderData&) = delete;
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the data with the last reference.
    void Release();

    std::atomic<int32_t> refCount{1};
    // The render's context (null for a call with direct inputs); a reference
    // is held while the data lives, so the queue stays for the draw jobs.
    RenderPassContext* context = nullptr;
    ForwardLoopInputs inputs;
    DynamicArray<VisibleObjectEntry> objects;
    DynamicArray<int32_t> lightingOffsets;
    // Per object: it receives shadows inside the shadowed region.
    DynamicArray<uint8_t> shadowReceivers;
    ForwardLightsBuffer lighting;
    DynamicArray<ForwardPassEntry> passEntries;
    ForwardShadowLight mainShadowLight;
    DynamicArray<ForwardShadowLight> additionalShadowLights;
    float shadowFade[2] = {};
    int shadowProjection = 0;
    ProbeSamplingSetup probes;
    // The lightmap textures of the frame (a reference held; null without
    // lightmap settings).
    LightmapRenderData* lightmaps = nullptr;
    uint32_t flags = kForwardAlwaysSet;
};

// Prepares, sorts and draws a list of objects with forward (or vertex) lighting.
void RenderForwardObjects(RenderPassContext& context, const DynamicArray<VisibleObjectEntry>& objects,
                          CullResults& cullResults, bool opaque, bool disableDynamicBatching, bool clearCameraTarget,
                          uint32_t renderFlags);
// The same with the inputs given directly.
void RenderForwardObjects(const ForwardLoopInputs& inputs, const DynamicArray<VisibleObjectEntry>& objects, bool opaque,
                          bool disableDynamicBatching, bool clearCameraTarget, uint32_t renderFlags);

// Appends the accepted passes of one object (the forward pass acceptance):
// returns how many were appended.
int AppendForwardPassEntries(const std::vector<ShaderPass*>& passes, int32_t objectIndex, uint32_t lightingFlags,
                             bool hasAdditionalLights, bool softVegetation, bool rgbmLightmaps,
                             DynamicArray<ForwardPassEntry>& out, bool& anyGrabPass);

// The forward state key's bit telling that an object takes the main light's shadows.
constexpr uint32_t kForwardStateShadowReceiver = 1u << 18;

// Whether bounds reach the shadowed region: within the shadow distance in front of the camera.
bool IsInsideShadowReceiverRegion(const AABB& bounds, const Matrix4x4f& worldToCamera, float shadowDistance);

void AddShadowReceiverToLight(const ActiveLight& light, const AABB& bounds, const Matrix4x4f& worldToCamera,
                              float shadowDistance, DynamicArray<ForwardShadowLight>& lights);
// The same for each additional pixel light of an object's lighting that casts
// shadows, other than the main shadow light.
void AddShadowReceiverToAdditionalLights(const ForwardLightsBlock& lighting, const ActiveLight* mainShadowLight,
                                         const AABB& bounds, const Matrix4x4f& worldToCamera, float shadowDistance,
                                         DynamicArray<ForwardShadowLight>& lights);
