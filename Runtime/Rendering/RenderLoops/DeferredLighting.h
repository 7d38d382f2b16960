#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Rendering/RenderLoops/DeferredStencil.h"

class Camera;
class GfxDevice;
class LightShadowRenderData;
class Material;
class Mesh;
class RenderTexture;
class ShadowMapCache;
struct ActiveLight;
struct CameraFrameShared;
struct CullResults;
struct RenderPassContext;
struct ShaderGlobalState;
struct RenderSurfaceHandle;

// One visible light of a deferred call.
struct DeferredLightEntry
{
    const ActiveLight* light = nullptr;
    // This frame's shadow record of a light whose map is still to be drawn
    // (the entry holds one reference); null when the light casts none or the
    // camera's cache already has its map.
    LightShadowRenderData* shadowData = nullptr;
    // The camera's shadow map cache held the light's map when the list was built.
    bool cachedShadow = false;
};

// The visible lights of one call, the main light held apart.
struct DeferredLightList
{
    DynamicArray<DeferredLightEntry> entries{kMemTempAlloc};
    DeferredLightEntry mainLight;
};

// Lights that contribute to the camera; the main light (the first light
// when the set has one) goes in its own entry. A shadowed light without a
// map in the camera's cache gets its shadow data prepared against the
// receivers' bounds (none while the quality level has shadows off).
void BuildDeferredLightList(DeferredLightList& list, CameraFrameShared& shared, CullResults* cullResults,
                            ShadowMapCache* shadowMapCache, const MinMaxAABB& receiverBounds);
void ReleaseDeferredLightList(DeferredLightList& list);

// The culling masks of the visible lights as the table of excluded layers.
void BuildLightLayerStencilTableForLights(LightLayerStencilTable& table, CameraFrameShared& shared);

// A light baked into the shadow mask (channel 0 to 3) reads its occlusion
// from that channel: "SHADOWS_SHADOWMASK" on and the channel's selector in
// "sorvi_LightMaskSelector"; any other light turns the keyword off and
// selects no channel.
void SetLightShadowMaskKeywords(ShaderGlobalState& passContext, const ActiveLight& light);
Vector4f LightShadowMaskSelector(int32_t channel);

// The mixed lighting mode of a light for the light passes (0 realtime).
int GetDeferredLightMixedMode(const ActiveLight& light);

// The three light volume meshes, looked up again when one no longer resolves.
void LoadLightVolumeMeshes();
Mesh* GetLightVolumeMesh(int mesh);

// Draws the light's volume (or screen rectangle) with the current pass.
void DrawLightShape(GfxDevice& device, Camera& camera, const ActiveLight& light, bool asQuad, int channels);
// One quad over a viewport rectangle at a depth in front of the camera;
// eye 2 is the mono view. Each corner's normal is its world point.
void DrawScreenQuadPerEye(GfxDevice& device, Camera& camera, int channels, const Rectf& rectangle, float depth,
                          int eye);
void DrawScreenQuadAllEyes(GfxDevice& device, Camera& camera, int channels, const Rectf& rectangle, float depth);

// Marks the pixels inside the next drawn volume in stencil bit 4 (colour
// writes of target 0 off); returns the pass's channels (-1: no material).
int BeginLightStencilPrepass(ShaderGlobalState& passContext, uint32_t layerBits, uint32_t reference);
void EndLightStencilPrepass(GfxDevice& device);

// The settings a light pass needs beside the light.
struct DeferredLightPassSetup
{
    Material* material = nullptr;
    // The pass of the light shader (0 deferred, 0 LDR / 1 HDR pre-pass).
    int pass = 0;
    // Sets _SrcBlend/_DstBlend on the material (the deferred shader).
    bool setBlend = true;
    bool hdr = false;
    bool forceCullOffForQuads = true;
    bool shadowMaskKeywords = true;
    float fade[4] = {0, 0, 0, 0};
    const LightLayerStencilTable* layers = nullptr;
    // The buffer the passes draw into, bound again with the active target's
    // depth after a shadow map was drawn (null: the active target).
    RenderTexture* lightingBuffer = nullptr;
    RenderTexture* activeTarget = nullptr;
    // The quality level's shadows (0 off, 1 hard only) and shadow projection.
    int qualityShadows = 2;
    int shadowProjection = 1;
    // Fresh maps stay in the camera's cache for forward receivers (directional
    // ones only with the tier's cascaded shadow maps on).
    bool forwardReceivers = false;
    bool useCascadedShadowMaps = false;
};
// The quality level's and tier's shadow settings and the forward receivers flag.
void SetDeferredShadowSettings(DeferredLightPassSetup& setup, bool forwardReceivers);
// Sets the light's keywords and values, its shadows (the map from the
// camera's cache, or drawn now) and draws its passes (the stencil pre-pass
// first when its volume is inside the clip range).
void RenderDeferredLightPasses(RenderPassContext& context, const DeferredLightEntry& entry,
                               const DeferredLightPassSetup& setup, ShaderGlobalState& passContext);

// The shadows of one light's passes: the texture they read (the map or the
// screen-space mask) with its record, and what goes back to the pool after
// the light: a fresh map the cache does not keep, and in stereo the mask.
struct DeferredLightShadow
{
    RenderTexture* map = nullptr;
    LightShadowRenderData* record = nullptr;
    bool screenSpace = false;
    RenderTexture* releaseMap = nullptr;
    RenderTexture* releaseMask = nullptr;
};
// The shadow type the keywords take: hard when the quality level allows
// hard shadows only.
int DeferredShadowKeywordType(int lightShadowType, int qualityShadows);
// Whether a freshly drawn map stays in the camera's cache.
bool KeepsDeferredShadowMap(bool stereo, bool forwardReceivers, bool directional, bool useCascadedShadowMaps);

// The light list into the lighting buffer (G-buffer target 3) of the
// deferred shading loop.
void RenderDeferredLighting(RenderPassContext& context, const DeferredLightList& lights, RenderTexture* activeTarget,
                            RenderTexture* lightingBuffer, RenderTexture* normalsTarget, Material* material,
                            const float fade[4], const LightLayerStencilTable& layers, bool hdr, bool forwardReceivers,
                            ShaderGlobalState& passContext);
