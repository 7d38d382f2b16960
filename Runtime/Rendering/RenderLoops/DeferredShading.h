#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/Rendering/RenderLoops/DeferredStencil.h"
#include "Runtime/Rendering/RenderLoops/RenderLoop.h"
#include "Runtime/Rendering/Lighting/DrawState/RenderLoopDrawState.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"

class Material;
class RenderTexture;
struct CullResults;

// The G-buffer targets by position: albedo, specular, normals, lighting and
// the shadow mask.
constexpr int kGBufferMaxTargets = 5;

// What the G-buffer pass takes: built-in temporary types, colour formats and
// read/write modes of its targets; in HDR target 3 is the camera's own target.
struct GBufferLayout
{
    int targetCount = 4;
    int type[kGBufferMaxTargets] = {10, 11, 12, 13, 16};
    int colorFormat[kGBufferMaxTargets] = {0, 0, 0, 0, 0};
    int readWrite[kGBufferMaxTargets] = {0, 0, 1, 1, 1};
    bool cameraTarget[kGBufferMaxTargets] = {};
};
GBufferLayout GetGBufferLayout(bool supportsFormat8, int shadowMaskMode, bool hdr);

// 0 without lights that need a shadow mask; then 1 with at least five
// simultaneous render targets, else 2 (lightmapped objects go forward).
int ChooseShadowMaskMode(bool lightsNeedShadowMask, int maxRenderTargets);

// The G-buffer's clear flags (1 colour, 2 depth, 4 stencil) and the binding
// flags of its targets for the camera's clear flags.
struct GBufferClear
{
    uint32_t clearFlags = 7;
    uint32_t bindingFlags = 12;
};
GBufferClear GetGBufferClear(uint32_t cameraClearFlags, bool hdr);

// One call's data of the deferred shading loop, shared by the call and its
// jobs (temporary job memory, reference counted).
struct DeferredPassData
{
    DeferredPassData();
    ~DeferredPassData();
    DeferredPassData(const DeferredPassData&) = delete;
    DeferredPassData& operator=(const DeferredPassData&) = delete;
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    std::atomic<int32_t> refCount{1};
    RenderPassContext* context = nullptr;
    DynamicArray<VisibleObjectEntry> objects{kMemTempJobAlloc};
    DynamicArray<int32_t> order{kMemTempJobAlloc};
    // Bit 0 within the shadow distance, bit 1 drawn by the forward path.
    DynamicArray<uint8_t> classification{kMemTempJobAlloc};
    MinMaxAABB receiverBounds;
    bool forwardReceivers = false;
    DynamicArray<VisibleObjectEntry>* forwardObjects = nullptr;
    LightLayerStencilTable lightLayers;
    ProbeSamplingSetup probeContext;
    Vector4f lightmapDecode{1, 1, 0, 0};
    Vector4f realtimeLightmapDecode{1, 1, 0, 0};
    bool frontToBack = true;
    // Bit 0 deferred reflections, bit 1 dynamic batching.
    uint32_t flags = 0;
    int shadowMaskMode = 0;
    bool mainLightSubtractive = false;
    bool hdr = false;
};

// What the classification reads of one object; filled from its node.
struct DeferredObjectFacts
{
    int32_t subShader = -1;
    float cameraDistance = 0.0f;
    Vector3f extents{0, 0, 0};
    bool receivesShadows = false;
    bool lightmappedOrProbeLit = false;
    bool hasStaticLightmap = false;
};
// The classification byte of one object; forward tells whether it goes to
// the forward list, receiver whether that makes it a forward receiver.
uint8_t ClassifyDeferredObject(const DeferredObjectFacts& facts, float shadowDistance, const Vector3f& forwardAxis,
                               bool mainLightSubtractive, int shadowMaskMode, bool& forward, bool& receiver);
// Sorts nothing; fills classification, receiverBounds, forwardReceivers and
// the forward list of data in order.
void ClassifyDeferredObjects(DeferredPassData& data);

// The deferred shading loop of one camera: the opaque objects with deferred
// passes go through the G-buffer and the light passes, the others come back
// in forwardObjects. Without a usable deferred shader nothing is drawn.
void RenderDeferredShading(RenderPassContext& context, const DynamicArray<VisibleObjectEntry>& opaqueObjects,
                           DynamicArray<VisibleObjectEntry>& forwardObjects, CullResults& cullResults,
                           RenderTexture*& outDepthTarget, RenderTexture*& outDepthNormalsTexture,
                           bool& outDepthTextureMade);

// The light pre-pass loop of one camera, with the same contract.
void RenderLegacyPrepass(RenderPassContext& context, const DynamicArray<VisibleObjectEntry>& opaqueObjects,
                         DynamicArray<VisibleObjectEntry>& forwardObjects, CullResults& cullResults,
                         RenderTexture*& outDepthTarget, RenderTexture*& outDepthNormalsTexture,
                         bool& outDepthTextureMade);

// The subshader an object draws with on a path (3 deferred, 2 pre-pass):
// its own, else the shader's subshader for the path (-1: none).
int32_t DeferredSubShaderOf(const VisibleObjectEntry& object, int renderingPath);

// A built-in temporary of the current camera stack, named, point filtered
// and created; null without a stack or when it cannot be made.
RenderTexture* TakeDeferredTemporary(int type, int width, int height, int depthFormat, int colorFormat, int poolFlags,
                                     int readWrite, const char* name);
// The camera's active target (null: the back buffer) and its depth surface.
RenderTexture* GetDeferredActiveTarget(Camera& camera);
RenderSurfaceHandle GetActiveDepthSurface(RenderTexture* activeTarget);
// Binds colour surfaces with a depth surface.
void BindDeferredTargets(int count, RenderTexture* const* textures, RenderSurfaceHandle depth, uint32_t flags);

// Whether a node is lightmapped (static lightmap below 0xFFFE) or lit by
// light probes that the scene has.
bool IsLightmappedOrProbeLit(const RenderNode& node, const ProbeSamplingSetup& probes);
// The stencil state with which the G-buffer and normals passes write their bits.
const DeviceStencilState* GetDeferredObjectStencil(GfxDevice& device);
// The frame's shadow fade values (strength 1); sets the fade centre and type
// and the ambient colour (linear in a linear project) as device built-ins.
ShadowFadeParams SetupDeferredFadeAndAmbient(const RenderPassContext& context);
// For each object of the list with a subshader for the path: its material's
// state, LOD fade and node keywords, then before (when set) and each pass
// of the type drawn with DrawNodeNow.
void DrawObjectsPassesOfType(const DynamicArray<VisibleObjectEntry>& objects, RenderNodeQueue& queue, int path,
                             int passType, DrawState& state, ShaderGlobalState& passContext,
                             void (*before)(DrawState& state, const RenderNode& node, void* user), void* user);

// EnsureShaderMaterial for a material kept by instance id: one destroyed
// meanwhile (all objects go at shutdown) is made again rather than used.
Material* EnsureKeptShaderMaterial(const PPtr<Shader>& shader, int32_t& keptID, int minPasses);

// Global property names of the deferred paths.
void SetGlobalTextureProperty(ShaderGlobalState& state, const char* name, Texture* texture);
void SetGlobalFloatProperty(ShaderGlobalState& state, const char* name, float value);
void SetBuiltinVectorValue(const char* name, const Vector4f& value);
void SetBuiltinMatrixValue(const char* name, const Matrix4x4f& value);
