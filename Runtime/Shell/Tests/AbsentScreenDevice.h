/*
 * Implements the screen device interface by handing each call, with its arguments unchanged, to a
 * null device that the object owns. A test derives from it and overrides the methods it wants to
 * watch, while the others keep the null device's behaviour and return values. The null device is a
 * separate object, so what it calls on itself does not come back through a derived class's
 * overrides.
 */
#pragma once

#include "Runtime/Shell/Window/ScreenManager.h"

// A screen device double's base: every answer is the null device's, so a
// double overrides only what its test looks at.
class AbsentScreenDevice : public ScreenDeviceInterface
{
public:
    bool IsCreated() override { return m_Null.IsCreated(); }
    int GetRendererType() override { return m_Null.GetRendererType(); }
    bool SupportsStereo() override { return m_Null.SupportsStereo(); }
    bool WantsStereoscopicOutput() override { return m_Null.WantsStereoscopicOutput(); }
    void AcquireThreadOwnership() override { m_Null.AcquireThreadOwnership(); }
    void ReleaseThreadOwnership() override { m_Null.ReleaseThreadOwnership(); }
    void PrepareGraphicsReset() override { m_Null.PrepareGraphicsReset(); }
    void PrepareForReset() override { m_Null.PrepareForReset(); }
    // The values array arrives as a pointer to the caller's own storage, so anything the null
    // device writes there is seen by the caller.
    bool SetResolution(int type, const DeviceResolutionRequest& request, int32_t values[3]) override
    {
        return m_Null.SetResolution(type, request, values);
    }
    bool ResizeSwapChain(int type, int32_t width, int32_t height) override
    {
        return m_Null.ResizeSwapChain(type, width, height);
    }
    void ReleaseRenderTextures() override { m_Null.ReleaseRenderTextures(); }
    void MakeMainGLContextCurrent() override { m_Null.MakeMainGLContextCurrent(); }
    // Width, height and stereo are passed on by reference, so the null device works on the
    // caller's variables and not on copies.
    bool SetupGLContextForWindow(PlatformWindow* window, int32_t& width, int32_t& height, bool& stereo) override
    {
        return m_Null.SetupGLContextForWindow(window, width, height, stereo);
    }
    void CreateDownscaleTargets(int32_t width, int32_t height, bool linearColor) override
    {
        m_Null.CreateDownscaleTargets(width, height, linearColor);
    }
    void ReleaseDownscaleTargets(bool keepTarget) override { m_Null.ReleaseDownscaleTargets(keepTarget); }
    bool HasDownscaleTarget() override { return m_Null.HasDownscaleTarget(); }
    void BindDefaultFramebuffer() override { m_Null.BindDefaultFramebuffer(); }
    void BlitDownscaled(int32_t width, int32_t height, const PlatformWindowRect& image) override
    {
        m_Null.BlitDownscaled(width, height, image);
    }
    void Clear(float r, float g, float b, float a, float depth, int stencil) override
    {
        m_Null.Clear(r, g, b, a, depth, stencil);
    }
    void InvalidateState() override { m_Null.InvalidateState(); }
    void OnScreenSizeChanged() override { m_Null.OnScreenSizeChanged(); }
    void SetBackBufferSize(int32_t width, int32_t height, int32_t value1, int32_t value2, int32_t value3) override
    {
        m_Null.SetBackBufferSize(width, height, value1, value2, value3);
    }
    void SetInvertProjectionMatrix(bool invert) override { m_Null.SetInvertProjectionMatrix(invert); }
    bool ActivateDisplayOutput(int adapterIndex) override { return m_Null.ActivateDisplayOutput(adapterIndex); }
    void RestoreExclusiveFullscreen() override { m_Null.RestoreExclusiveFullscreen(); }
    bool IsLinearColorSpace() override { return m_Null.IsLinearColorSpace(); }

private:
    // Private, so a double that wants the default answer inside its own override calls the base
    // method, for example AbsentScreenDevice::SetResolution. State kept by the null device lasts
    // as long as the double and is not shared between doubles.
    NullScreenDeviceInterface m_Null;
};
