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
// their slot order (the destructor is slot 0). Every operation is pure: a
// device states each answer, what an inactive device answers (false, 0,
// null, empty) included.
class VRDeviceInterface
{
public:
    virtual ~VRDeviceInterface() = default; // 0
    virtual void Shutdown() = 0;            // 1
    virtual bool IsActive() = 0;            // 2
    // The 8-byte identifier of the adapter the display is attached to.
    virtual const void* QueryAdapter() = 0; // 3
    virtual bool GetExtraFlag() = 0;        // 4
    virtual bool IsHeadMounted() = 0;       // 5
    // The depth format of the eye textures, as render textures number it
    // (0 none, 1 16-bit, 2 24-bit); 2 while inactive.
    virtual int GetEyeDepthFormat() = 0;     // 6
    virtual bool UsesStereoBackBuffer() = 0; // 7
    virtual void Deactivate() = 0;           // 8
    // The colour surface of an eye texture, made and released through the
    // device by the graphics devices: the device argument (a queue, a device
    // or null), the surface, what it is, an out flag and the native texture
    // (on Vulkan the image handle; on OpenGL the address of a texture name
    // the runtime may fill). True when the runtime made the texture itself.
    virtual bool CreateEyeSurface(void* argument, void* surface, const VREyeSurfaceDescription& description, bool* flag,
                                  void* nativeTexture) = 0;    // 9
    virtual bool DestroyEyeSurface(void* surface) = 0;         // 10
    virtual void RequestEyeTextureRecreation() = 0;            // 11
    virtual void BeforeRender() = 0;                           // 12
    virtual void EarlyUpdate() = 0;                            // 13
    virtual void FixedUpdate() = 0;                            // 14
    virtual void DrawOcclusionMesh(const Rectf& viewport) = 0; // 15
    virtual void AfterRender() = 0;                            // 16
    virtual void AfterPresent() = 0;                           // 17
    virtual void RecreateWindow(bool destroyFirst) = 0;        // 18
    virtual void SetPaused(bool paused) = 0;                   // 19
    // Eye start and end; eye 0 left, 1 right.
    virtual void SetupCameraForEye(Camera& camera, int eye, int stereoMode) = 0; // 20
    virtual void EndEye(int eye) = 0;                                            // 21
    // The camera ended: the device shows its mirror view.
    virtual void RenderDeviceView(Camera& camera) = 0; // 22
    virtual bool IsRenderingAllowed() = 0;             // 23
    // An eye's eye-to-world and projection matrices (eye 2: the centre).
    virtual Matrix4x4f GetEyeToWorldMatrix(Camera& camera, int eye) = 0; // 24
    virtual Matrix4x4f GetProjectionMatrix(Camera& camera, int eye) = 0; // 25
    // One view and projection enclosing both eyes' frusta.
    virtual void GetCullingMatrices(Camera& camera, Matrix4x4f& view, Matrix4x4f& projection,
                                    float& separation) = 0; // 26
    virtual bool ShouldLimitFrameRate() = 0;                // 27
    // True while the active device paces and presents frames itself.
    virtual bool DevicePacesFrames() = 0;     // 28
    virtual bool SuppressWindowRepaint() = 0; // 29
    // An eye's normalised viewport inside a shared single-pass target.
    virtual bool GetEyeViewportForSinglePass(int eye, Rectf& rect) = 0; // 30
    virtual bool UsesGeneralSkyboxPath() = 0;                           // 31
    virtual bool OverridesFieldOfView() = 0;                            // 32
    virtual float GetFieldOfView() = 0;                                 // 33
    virtual bool OverridesAspect() = 0;                                 // 34
    virtual float GetAspect() = 0;                                      // 35
    virtual bool OverridesStereoSeparation() = 0;                       // 36
    virtual float GetStereoSeparation() = 0;                            // 37
    virtual int GetEyeTextureWidth() = 0;                               // 38
    virtual int GetEyeTextureHeight() = 0;                              // 39
    virtual int64_t GetTimingCounterA() = 0;                            // 40
    virtual int64_t GetTimingCounterB() = 0;                            // 41
    // Whether the eyes render in one pass.
    virtual bool IsSinglePassStereo() = 0; // 42
    // A render-thread event, on the graphics device's rendering thread.
    virtual void OnRenderThreadEvent(int event, uint32_t value) = 0;                         // 43
    virtual bool WantsSplash() = 0;                                                          // 44
    virtual void CreateSplash() = 0;                                                         // 45
    virtual bool CanLoseFocus() = 0;                                                         // 46
    virtual bool AllowPause(int pauseState) = 0;                                             // 47
    virtual bool SetOverlay(void* texture, const Rectf& rect, const Vector3f& position) = 0; // 48
    virtual void ClearOverlay() = 0;                                                         // 49
    virtual void GetDeviceName(String& name) = 0;                                            // 50
    virtual void GetModelName(String& name) = 0;                                             // 51

    // Beyond the slot table: true while the device shows the start-up splash
    // itself (the screen's splash then stays away).
    virtual bool ShowsSplashScreen() = 0;
};
