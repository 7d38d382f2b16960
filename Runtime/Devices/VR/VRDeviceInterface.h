#pragma once

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"

class Camera;

// The interface of the active VR device, installed with SetVRDeviceInterface
// (Runtime/Foundation/Utilities/ModuleInterfaces.h); null while no device is
// active. Each operation answers what an inactive device answers (false, 0,
// null) unless the device overrides it.
// STAND-IN: VRDeviceInterface: the operations the camera paths call; no VR device implements it yet
class VRDeviceInterface
{
public:
    virtual ~VRDeviceInterface() = default;

    virtual bool IsActive() { return false; }
    // The depth format of the eye textures (0 24-bit, 1 16-bit, 2 none).
    virtual int GetEyeDepthFormat() { return 2; }
    // A camera begins rendering (once for all its eyes); combinedCull tells
    // that one cull covers both eyes.
    virtual void StartCamera(Camera& camera, bool combinedCull)
    {
        (void)camera;
        (void)combinedCull;
    }
    // Eye start and end; eye 0 left, 1 right.
    virtual void SetupCameraForEye(Camera& camera, int eye, int stereoMode)
    {
        (void)camera;
        (void)eye;
        (void)stereoMode;
    }
    virtual void EndEye(int eye) { (void)eye; }
    // The camera ended: the device shows its mirror view.
    virtual void RenderDeviceView(Camera& camera) { (void)camera; }
    // An eye's world-to-camera and projection matrices (eye 2: the centre).
    virtual Matrix4x4f GetEyeToWorldMatrix(Camera& camera, int eye);
    virtual Matrix4x4f GetProjectionMatrix(Camera& camera, int eye);
    // One view and projection enclosing both eyes' frusta.
    virtual void GetCullingMatrices(Camera& camera, Matrix4x4f& view, Matrix4x4f& projection, float& separation);
    // True while the active device paces and presents frames itself.
    virtual bool DevicePacesFrames() = 0;
    // An eye's normalised viewport inside a shared single-pass target.
    virtual bool GetEyeViewportForSinglePass(int eye, Rectf& rect)
    {
        (void)eye;
        (void)rect;
        return false;
    }
    virtual bool OverridesFieldOfView() { return false; }
    virtual float GetFieldOfView() { return 0.0f; }
    virtual bool OverridesAspect() { return false; }
    virtual float GetAspect() { return 0.0f; }
    virtual bool OverridesStereoSeparation() { return false; }
    virtual float GetStereoSeparation() { return 0.064f; }
    virtual int GetEyeTextureWidth() { return 0; }
    virtual int GetEyeTextureHeight() { return 0; }
    // Whether the eyes may render in one pass.
    virtual bool IsSinglePassStereo() { return false; }
    // True when the device shows the start-up splash itself.
    virtual bool ShowsSplashScreen() { return false; }
};
