/*
 * Fixed answers to the VR device interface, with no state behind them: commands do nothing, and
 * queries return constants or identity matrices. Activity, surface creation and the override
 * queries answer false, while rendering, frame limiting and pausing are allowed. A derived device
 * that turns one answer on must also override the methods that supply its values, since these keep
 * their defaults here.
 */
#pragma once

#include "Runtime/Devices/VR/VRDeviceInterface.h"

// A VR device that answers every operation as an inactive device does; test
// devices derive from it and override what they observe.
class InactiveVRDevice : public VRDeviceInterface
{
public:
    void Shutdown() override {}
    bool IsActive() override { return false; }
    const void* QueryAdapter() override { return nullptr; }
    bool GetExtraFlag() override { return false; }
    bool IsHeadMounted() override { return false; }
    int GetEyeDepthFormat() override { return 2; }
    bool UsesStereoBackBuffer() override { return false; }
    void Deactivate() override {}
    // Neither the description nor the pointers are touched, so a caller has only the false result
    // to go by.
    bool CreateEyeSurface(void*, void*, const VREyeSurfaceDescription&, bool*, void*) override { return false; }
    bool DestroyEyeSurface(void*) override { return false; }
    void RequestEyeTextureRecreation() override {}
    void BeforeRender() override {}
    void EarlyUpdate() override {}
    void FixedUpdate() override {}
    void DrawOcclusionMesh(const Rectf&) override {}
    void AfterRender() override {}
    void AfterPresent() override {}
    void RecreateWindow(bool) override {}
    void SetPaused(bool) override {}
    void SetupCameraForEye(Camera&, int, int) override {}
    void EndEye(int) override {}
    void RenderDeviceView(Camera&) override {}
    bool IsRenderingAllowed() override { return true; }
    Matrix4x4f GetEyeToWorldMatrix(Camera&, int) override
    {
        Matrix4x4f m;
        // Returned by value, so the local matrix may end here.
        return m.SetIdentity();
    }
    Matrix4x4f GetProjectionMatrix(Camera&, int) override
    {
        Matrix4x4f m;
        return m.SetIdentity();
    }
    void GetCullingMatrices(Camera&, Matrix4x4f& view, Matrix4x4f& projection, float& separation) override
    {
        // All three outputs are written, so the caller never works with leftover values. The
        // separation is 0 here, not the 0.064 that GetStereoSeparation returns.
        view.SetIdentity();
        projection.SetIdentity();
        separation = 0.0f;
    }
    // Goes with DevicePacesFrames being false: a test device that paces frames itself has both
    // answers to consider.
    bool ShouldLimitFrameRate() override { return true; }
    bool DevicePacesFrames() override { return false; }
    bool SuppressWindowRepaint() override { return false; }
    // The rectangle is left as passed in, so it holds no viewport after this call.
    bool GetEyeViewportForSinglePass(int, Rectf&) override { return false; }
    bool UsesGeneralSkyboxPath() override { return true; }
    bool OverridesFieldOfView() override { return false; }
    // A filler value while OverridesFieldOfView is false; overriding only that query would hand
    // out a field of view of 0. The aspect pair below works the same way.
    float GetFieldOfView() override { return 0.0f; }
    bool OverridesAspect() override { return false; }
    float GetAspect() override { return 0.0f; }
    bool OverridesStereoSeparation() override { return false; }
    float GetStereoSeparation() override { return 0.064f; }
    int GetEyeTextureWidth() override { return 0; }
    int GetEyeTextureHeight() override { return 0; }
    int64_t GetTimingCounterA() override { return -1; }
    int64_t GetTimingCounterB() override { return -1; }
    bool IsSinglePassStereo() override { return false; }
    void OnRenderThreadEvent(int, uint32_t) override {}
    bool WantsSplash() override { return false; }
    void CreateSplash() override {}
    bool CanLoseFocus() override { return false; }
    bool AllowPause(int) override { return true; }
    bool SetOverlay(void*, const Rectf&, const Vector3f&) override { return false; }
    void ClearOverlay() override {}
    // Assigned rather than left alone, so a name already in the caller's string is replaced.
    void GetDeviceName(String& name) override { name = String(); }
    void GetModelName(String& name) override { name = String(); }
    bool ShowsSplashScreen() override { return false; }
};
