#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

class Camera;
struct CullResults;

// The device and registry state an explicit camera render puts back.
struct SavedRenderState
{
    RectInt viewport{0, 0, 1, 1};
    RectInt scissorRect{0, 0, 0, 0};
    int32_t cameraID = -1;
    void* stackState = nullptr;
    int32_t activeTextureID = -1;
    bool sRGBWrite = false;
    bool scissorEnabled = false;
    Matrix4x4f world, view, projection;
    // The two camera depth textures of the pass context, as set (or not).
    bool hasDepthTexture = false, hasDepthNormalsTexture = false;
    TexturePropertyValue depthTexture{}, depthNormalsTexture{};
};

// The field-of-view settings a cube render replaces for its faces.
struct CameraFovState
{
    int renderingPath = -1;
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
    bool implicitAspect = true;
    bool implicitFieldOfView = true;
};

// The registry's eye render: the render loops' camera render with the default loop.
void RenderCameraEyeDefault(Camera& camera, CullResults& cullResults, uint32_t flags, void* userData);

// Right, up and forward axes of the six cube faces (+X, -X, +Y, -Y, +Z, -Z).
extern const float kCubeFaceAxes[6][3][3];
