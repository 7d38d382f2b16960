#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Rendering/Camera/RenderLoops/DeferredStencil.h"

class Camera;
class GfxDevice;
class Material;
class Mesh;
class RenderTexture;
class ShadowMapCache;
struct ActiveLight;
struct CameraFrameShared;
struct RenderPassContext;
struct ShaderGlobalState;
struct RenderSurfaceHandle;

// One visible light of a deferred call.
struct DeferredLightEntry
{
    const ActiveLight* light = nullptr;
};

// The visible lights of one call, the main light held apart.
struct DeferredLightList
{
    DynamicArray<DeferredLightEntry> entries{kMemTempAlloc};
    DeferredLightEntry mainLight;
};

// Lights that contribute to the camera; the main light (the first light
// when the set has one) goes in its own entry.
void BuildDeferredLightList(DeferredLightList& list, CameraFrameShared& shared, ShadowMapCache* shadowMapCache,
                            const MinMaxAABB& receiverBounds);
void ReleaseDeferredLightList(DeferredLightList& list);

// The culling masks of the visible lights as the table of excluded layers.
void BuildLightLayerStencilTableForLights(LightLayerStencilTable& table, CameraFrameShared& shared);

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
};
// Sets the light's keywords and values and draws its passes (the stencil
// pre-pass first when its volume is inside the clip range).
void RenderDeferredLightPasses(RenderPassContext& context, const ActiveLight& light,
                               const DeferredLightPassSetup& setup, ShaderGlobalState& passContext);

// The light list into the lighting buffer (G-buffer target 3) of the
// deferred shading loop.
void RenderDeferredLighting(RenderPassContext& context, const DeferredLightList& lights, RenderTexture* activeTarget,
                            RenderTexture* lightingBuffer, RenderTexture* normalsTarget, Material* material,
                            const float fade[4], const LightLayerStencilTable& layers, bool hdr,
                            ShaderGlobalState& passContext);
