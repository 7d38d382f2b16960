// The graphics device as the shell's screen manager and screenshots see it:
// the renderer, the switch steps, the OpenGL window context and the
// back-buffer size of the OpenGL framebuffer code.
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLFramebuffer.h"
#include "Runtime/GfxDevice/opengles/GraphicsContext.h"
#include "Runtime/Shell/ScreenManager.h"
#include "Runtime/Shell/Screenshots.h"

namespace
{
constexpr uint32_t kClearColorDepthStencil = 7;

class GfxScreenDevice : public ScreenDeviceServices
{
public:
    bool IsCreated() override { return IsGfxDeviceCreated() && GetGfxDeviceOrMain() != nullptr; }
    int GetRendererType() override { return IsCreated() ? GetGfxDeviceOrMain()->GetRenderer() : kGfxApiNull; }
    void AcquireThreadOwnership() override
    {
        if (IsCreated())
            GetGfxDeviceOrMain()->AcquireThreadOwnership();
    }
    void ReleaseThreadOwnership() override
    {
        if (IsCreated())
            GetGfxDeviceOrMain()->ReleaseThreadOwnership();
    }
    void MakeMainGLContextCurrent() override
    {
        if (HasMasterGraphicsContext())
            ActivateMasterGraphicsContext();
    }
    bool SetupGLContextForWindow(PlatformWindow* window, int32_t width, int32_t height, bool& stereo) override
    {
        stereo = false;
        if (window == nullptr || window->GetNativeWindow() == 0)
            return true; // a headless window renders to the master context's drawable
        const GraphicsContextHandle context = CreateAndActivateWindowGraphicsContext(
            GLContextPlatform::Window(window->GetNativeWindow()), width, height, &stereo);
        return context.IsValid();
    }
    void Clear(float r, float g, float b, float a, float depth, int stencil) override
    {
        if (!IsCreated())
            return;
        const ColorRGBA color(r, g, b, a);
        GetGfxDeviceOrMain()->Clear(kClearColorDepthStencil, &color, depth, stencil);
    }
    void InvalidateState() override
    {
        if (IsCreated())
            GetGfxDeviceOrMain()->InvalidateState();
    }
    void SetInvertProjectionMatrix(bool invert) override
    {
        if (IsCreated())
            GetGfxDeviceOrMain()->SetInvertProjectionMatrix(invert);
    }
    bool ActivateDisplayOutput(int adapterIndex) override
    {
        GfxDevice* real = GetRealGfxDevice();
        return real != nullptr && real->ActivateDisplay(adapterIndex);
    }
};

class GfxScreenshots : public ScreenshotServices
{
public:
    bool ReadBackBuffer(int32_t width, int32_t height, uint8_t* rgba) override
    {
        GfxDevice* device = IsGfxDeviceCreated() ? GetGfxDeviceOrMain() : nullptr;
        return device != nullptr && device->CaptureScreenshot(0, 0, width, height, rgba);
    }
    bool GetSRGBWrite() override { return IsGfxDeviceCreated() && GetGfxDeviceOrMain()->GetSRGBWrite(); }
    void SetSRGBWrite(bool on) override
    {
        if (IsGfxDeviceCreated())
            GetGfxDeviceOrMain()->SetSRGBWrite(on);
    }
};

// The size of the window's back buffer: the client area the screen manager
// switched to.
bool QueryBackBufferSize(int* width, int* height)
{
    const WindowsScreenManager* screen = GetScreenManager();
    if (screen == nullptr || screen->screen.windowWidth <= 0 || screen->screen.windowHeight <= 0)
        return false;
    *width = screen->screen.windowWidth;
    *height = screen->screen.windowHeight;
    return true;
}

GfxScreenDevice s_Device;
GfxScreenshots s_Screenshots;

[[maybe_unused]] const int s_Installed = []
{
    SetScreenDeviceServices(&s_Device);
    SetScreenshotServices(&s_Screenshots);
    SetGLBackBufferSizeQuery(&QueryBackBufferSize);
    return 0;
}();
} // namespace
