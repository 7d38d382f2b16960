#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"

// The stencil bits shared by the deferred shading and light pre-pass loops.
enum : uint32_t
{
    // Drawn by the G-buffer or normals pass (not background).
    kDeferredStencilDrawn = 0x80,
    // Neither lightmapped nor lit by light probes.
    kDeferredStencilNotLightmapped = 0x40,
    // Beyond the shadow distance.
    kDeferredStencilBeyondShadows = 0x20,
    // The light-volume mark of the stencil pre-pass.
    kDeferredStencilVolume = 0x10,
    // What the G-buffer and normals passes write (all but the volume mark).
    kDeferredStencilWriteMask = 0xEF
};

// The layers some visible light does not light, with the stencil bit each of
// the first four of them (lowest layer first) gets: 3, 2, 1 and 0.
struct LightLayerStencilTable
{
    uint32_t excludedMask = 0;
    int32_t stencilBit[32];
    int32_t excludedCount = 0;
};

// Fills the table from the excluded layer mask.
void BuildLightLayerStencilTable(LightLayerStencilTable& table, uint32_t mask);
// The mask the table is built from: the complement of the AND of the
// culling masks that are not 0.
uint32_t ExcludedLayersOfLights(const uint32_t* cullingMasks, int count);
// The stencil bits of the layers a light's culling mask leaves out (0 for a
// light of all layers).
uint32_t LightLayerStencilBits(const LightLayerStencilTable& table, uint32_t cullingMask);
// The stencil value an object writes in the G-buffer or normals pass, or'ed
// with the device's base reference.
uint32_t DeferredObjectStencilReference(const LightLayerStencilTable& table, int layer, bool lightmappedOrProbeLit,
                                        bool withinShadowDistance, uint32_t baseReference);

// The stencil test of each pass of one deferred light.
struct DeferredLightStencil
{
    int passCount = 1;
    uint32_t reference[2] = {0, 0};
    uint32_t readMask[2] = {0, 0};
};
// By mixed mode: 0 one pass 0x80/0x80; 1 one pass 0xC0/0xC0; other two
// passes 0xC0 then 0x80, read mask 0x80. The layer bits join the read mask;
// with the volume pre-pass 0x10 joins both.
DeferredLightStencil GetDeferredLightStencil(int mixedMode, uint32_t layerBits, bool volumePrepass);

// The shadow fade values of the deferred paths: f0 = 1 - strength; with a
// fade distance above 0 the fade runs over its last fifth (f1 = far / d,
// f2 = 1 / (f - e), f3 = -e f2 with e = f - 0.2 d), otherwise f1 is
// +infinity, f2 0 and f3 1. A shadow distance of 0 takes that branch too.
struct ShadowFadeParams
{
    float values[4] = {0, 0, 0, 0};
};
ShadowFadeParams ComputeShadowFadeParams(float farPlane, float strength, float distance, float fadeDistance);

// Whether an object counts as within the shadow distance: its camera
// distance does not exceed the limit, or the limit is not below the
// distance less the projection of its extents onto the camera's forward axis.
bool PassesShadowDistanceTest(float cameraDistance, float limit, const Vector3f& extents, const Vector3f& forward);

// How a light's volume is drawn.
enum LightVolumeMesh
{
    kLightVolumeQuad = 0,
    kLightVolumeIcosahedron = 1,
    kLightVolumeIcosphere = 2,
    kLightVolumePyramid = 3
};
struct LightVolumeChoice
{
    bool asQuad = false;
    // Marks the volume's pixels in a stencil pre-pass first.
    bool volumePrepass = false;
    int mesh = kLightVolumeQuad;
    // Cull mode (1 front, 2 back) and depth compare (4 less-equal, 5 greater).
    int cullMode = 2;
    int depthCompare = 4;
};
// lightType: 0 spot, 1 directional, 2 point, 3 area.
LightVolumeChoice ChooseLightVolume(int lightType, bool crossesNear, bool crossesFar, int mixedMode,
                                    float screenRectHeight);
// The built-in mesh of a volume ("icosahedron.fbx", "icosphere.fbx",
// "pyramid.fbx"), null for the quad.
const char* GetLightVolumeMeshName(int mesh);
