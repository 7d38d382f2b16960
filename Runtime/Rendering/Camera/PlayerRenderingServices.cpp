/*
 * Connects the player's startup and frame loop to the camera rendering code through two interface
 * objects. Each object forwards its calls to free functions, and the install functions place it in
 * its seam, from which the player reaches it. Installing the first also hooks the VR preparation
 * in front of graphics device creation, so it has to run before that device is created.
 */
#include "Runtime/Rendering/Camera/PlayerRenderingServices.h"

#include "Runtime/Devices/SoftwareCursor.h"
#include "Runtime/Devices/VR/VRDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "Runtime/Rendering/Camera/CameraRenderHooks.h"
#include "Runtime/Rendering/Camera/DevelopmentBuildMarker.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Shaders/ShaderGraphicsStartup.h"
#include "Runtime/Shell/Loop/PlayerPresentation.h"
#include "Runtime/Shell/Startup/PlayerServices.h"

namespace
{
class PlayerRendering final : public PlayerRenderingInterface
{
public:
    // The leading :: is needed: without it the name would resolve to this member and the call
    // would recurse without end.
    bool InitializeShaderGraphics() override { return ::InitializeShaderGraphics(); }
    void ShutdownShaderGraphics() override { ::ShutdownShaderGraphics(); }
    int GetVSyncCount() override
    {
        const QualitySettings* quality = GetQualitySettings();
        // The level count is checked before GetCurrent is called; without settings or levels the
        // count is 0.
        return quality != nullptr && quality->GetLevelCount() > 0 ? quality->GetCurrent().vSyncCount : 0;
    }
    // Batch mode presents nothing: the off-screen cameras, then those of the
    // first display, render straight into their targets.
    void RenderCamerasDirectly() override
    {
        RenderFrameOffscreenCameras();
        RenderFrameDisplayCameras(0);
    }
};

class PlayerFrameRendering final : public PlayerFrameRenderingInterface
{
public:
    void RenderOffscreenCameras() override { RenderFrameOffscreenCameras(); }
    bool RenderDisplayCameras(int displayIndex) override { return RenderFrameDisplayCameras(displayIndex); }
    void DrawSoftwareCursor() override { ::DrawSoftwareCursor(); }
    void DrawDevelopmentBuildMarker() override { ::DrawDevelopmentBuildMarker(); }
};

// The seams receive the addresses of these objects, so they have static storage and outlast every
// install call.
PlayerRendering s_Rendering;
PlayerFrameRendering s_FrameRendering;
} // namespace

void InstallPlayerRenderingServices()
{
    PlayerRenderingSeam().Install(&s_Rendering);
    // The VR device exists before the graphics device, which asks it for its
    // adapter and stereo back buffer.
    UnregisterBeforeGfxDeviceCallback(&PrepareVRDeviceBeforeGraphics);
    // Removing the callback first keeps it registered once even when this function runs again.
    RegisterBeforeGfxDeviceCallback(&PrepareVRDeviceBeforeGraphics);
}

void InstallPlayerFrameRendering()
{
    PlayerFrameRenderingSeam().Install(&s_FrameRendering);
}
