#pragma once

#include <cstdint>
#include <functional>

#include "Runtime/Foundation/Math/Matrix4x4.h"

class Camera;
class GfxDevice;
class RenderTexture;
class SharedLightData;
struct ShaderGlobalState;

// The mask's name as the frame debugger and the pool show it.
constexpr const char* kScreenSpaceShadowMapName = "Screenspace ShadowMap";

// The pass of the screen-space shadows shader for a filter: soft shadows use
// the pass tagged "PCF_5x5" ("PCF_5x5_FORCE_INV_PROJECTION_IN_PS" first when
// the projection must be inverted in the pixel shader), hard ones pass 0
// ("HardShadow_FORCE_INV_PROJECTION_IN_PS" when forced). findTagged answers
// the pass index with a "ShadowmapFilter" value, -1 for none; a lookup that
// finds none, or finds pass 0, uses pass 0.
int ChooseScreenSpaceShadowPass(bool soft, bool forceInverseProjection,
                                const std::function<int(const char* filter)>& findTagged);

// An affine projection has elements 3, 7 and 11 zero and 15 one.
bool IsAffineProjection(const Matrix4x4f& projection);

// Resolves a directional light's cascaded shadow map into a screen-sized
// mask through the built-in screen-space shadows shader; null (after a
// warning, once per process) when the graphics settings have no such shader:
// the caller then draws with the shadow map, which it keeps. With a mask the
// shadow map goes back to the pool unless the camera renders in stereo; the
// caller owns the mask. softAllowed: the project and device allow soft shadows.
RenderTexture* CollectScreenSpaceShadows(Camera& camera, SharedLightData* light, RenderTexture* shadowMap,
                                         int32_t shadowType, int32_t shadowProjection, bool softAllowed,
                                         ShaderGlobalState& passContext, uint32_t activationFlags);

// The full-screen quad of the current pass with the camera's far-plane rays.
void DrawScreenSpaceShadowQuad(GfxDevice& device, Camera& camera, int channels);

// Forgets the mask material (module clean-up).
void CleanupScreenSpaceShadows();
