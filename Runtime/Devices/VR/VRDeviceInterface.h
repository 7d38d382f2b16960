#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Strings/String.h"

class Camera;

// A colour surface that a graphics device makes for a render texture marked
// for VR use: the device texture id it carries and its shape.
struct VREyeSurfaceDescription
{
    int32_t textureId = 0;
    int width = 0;
    int height = 0;
    int slices = 1;
    int samples = 1;
    uint32_t flags = 0;
};

// The interface through which the engine talks to the active VR device,
// installed with SetVRDeviceInterface (Runtime/Foundation/Utilities/
// ModuleInterfaces.h); null while no device is loaded. The operations keep
// their slot order (the destructor is slot 0). Each answers what an inactive
// device answers (false, 0, null, empty) unless the device overrides it.
class VRDeviceInterface
{
public:
    virtual ~VRDeviceInterface() = default;   // 0
    virtual void Shutdown() {}                // 1
    virtual bool IsActive() { return false; } // 2
    // The 8-byte identifier of the adapter the display is attached to.
    virtual const void* QueryAdapter() { return nullptr; } // 3
    virtual bool GetExtraFlag() { return false; }          // 4
    virtual bool IsHeadMounted() { return false; }         // 5
    // The depth format of the eye textures (0 24-bit, 1 16-bit, 2 none).
    virtual int GetEyeDepthFormat() { return 2; }         // 6
    virtual bool UsesStereoBackBuffer() { return false; } // 7
    virtual void Deactivate() {}                          // 8
    // The colour surface of an eye texture, made and released through the
    // device by the graphics devices: the device argument (a queue, a device
    // or null), the surface, what it is, an out flag and the native texture
    // (on Vulkan the image handle; on OpenGL the address of a texture name
    // the runtime may fill). True when the runtime made the texture itself.
    virtual bool CreateEyeSurface(void* argument, void* surface, const VREyeSurfaceDescription& description, bool* flag,
                                  void* nativeTexture) // 9
    {
        (void)argument;
        (void)surface;
        (void)description;
        (void)flag;
        (void)nativeTexture;
        return false;
    }
    virtual bool DestroyEyeSurface(void* surface) // 10
    {
        (void)surface;
        return false;
    }
    virtual void RequestEyeTextureRecreation() {}         // 11
    virtual void BeforeRender() {}                        // 12
    virtual void EarlyUpdate() {}                         // 13
    virtual void FixedUpdate() {}                         // 14
    virtual void DrawOcclusionMesh(const Rectf& viewport) // 15
    {
        (void)viewport;
    }
    virtual void AfterRender() {}                  // 16
    virtual void AfterPresent() {}                 // 17
    virtual void RecreateWindow(bool destroyFirst) // 18
    {
        (void)destroyFirst;
    }
    virtual void SetPaused(bool paused) { (void)paused; } // 19
    // Eye start and end; eye 0 left, 1 right.
    virtual void SetupCameraForEye(Camera& camera, int eye, int stereoMode) // 20
    {
        (void)camera;
        (void)eye;
        (void)stereoMode;
    }
    virtual void EndEye(int eye) { (void)eye; } // 21
    // The camera ended: the device shows its mirror view.
    virtual void RenderDeviceView(Camera& camera) { (void)camera; } // 22
    virtual bool IsRenderingAllowed() { return true; }              // 23
    // An eye's eye-to-world and projection matrices (eye 2: the centre).
    virtual Matrix4x4f GetEyeToWorldMatrix(Camera& camera, int eye); // 24
    virtual Matrix4x4f GetProjectionMatrix(Camera& camera, int eye); // 25
    // One view and projection enclosing both eyes' frusta.
    virtual void GetCullingMatrices(Camera& camera, Matrix4x4f& view, Matrix4x4f& projection,
                                    float& separation);  // 26
    virtual bool ShouldLimitFrameRate() { return true; } // 27
    // True while the active device paces and presents frames itself.
    virtual bool DevicePacesFrames() { return false; }     // 28
    virtual bool SuppressWindowRepaint() { return false; } // 29
    // An eye's normalised viewport inside a shared single-pass target.
    virtual bool GetEyeViewportForSinglePass(int eye, Rectf& rect) // 30
    {
        (void)eye;
        (void)rect;
        return false;
    }
    virtual bool UsesGeneralSkyboxPath() { return true; }      // 31
    virtual bool OverridesFieldOfView() { return false; }      // 32
    virtual float GetFieldOfView() { return 0.0f; }            // 33
    virtual bool OverridesAspect() { return false; }           // 34
    virtual float GetAspect() { return 0.0f; }                 // 35
    virtual bool OverridesStereoSeparation() { return false; } // 36
    virtual float GetStereoSeparation() { return 0.064f; }     // 37
    virtual int GetEyeTextureWidth() { return 0; }             // 38
    virtual int GetEyeTextureHeight() { return 0; }            // 39
    virtual int64_t GetTimingCounterA() { return -1; }         // 40
    virtual int64_t GetTimingCounterB() { return -1; }         // 41
    // Whether the eyes render in one pass.
    virtual bool IsSinglePassStereo() { return false; } // 42
    // A render-thread event, on the graphics device's rendering thread.
    virtual void OnRenderThreadEvent(int event, uint32_t value) // 43
    {
        (void)event;
        (void)value;
    }
    virtual bool WantsSplash() { return false; }  // 44
    virtual void CreateSplash() {}                // 45
    virtual bool CanLoseFocus() { return false; } // 46
    virtual bool AllowPause(int pauseState)       // 47
    {
        (void)pauseState;
        return true;
    }
    virtual bool SetOverlay(void* texture, const Rectf& rect, const Vector3f& position) // 48
    {
        (void)texture;
        (void)rect;
        (void)position;
        return false;
    }
    virtual void ClearOverlay() {}                                // 49
    virtual void GetDeviceName(String& name) { name = String(); } // 50
    virtual void GetModelName(String& name) { name = String(); }  // 51

    // Beyond the slot table: true while the device shows the start-up splash
    // itself (the screen's splash then stays away).
    virtual bool ShowsSplashScreen() { return false; }
};
