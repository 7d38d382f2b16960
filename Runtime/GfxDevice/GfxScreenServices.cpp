// The graphics device as the shell's screen manager and screenshots see it:
// the renderer, the switch steps, and the OpenGL window context and
// back-buffer size through the hooks the OpenGL back end fills.
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceInstalls.h"
#include "Runtime/GfxDevice/GfxWindowContextHooks.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Shell/MainWindow.h"
#include "Runtime/Shell/PlayerPresentation.h"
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
    // Back to the master context: the window's own context is dropped (a
    // switch makes a new one for the window's new state).
    void MakeMainGLContextCurrent() override { GfxWindowContextSeam()->MakeMainContextCurrent(); }
    bool SetupGLContextForWindow(PlatformWindow* window, int32_t width, int32_t height, bool& stereo) override
    {
        stereo = false;
        if (window == nullptr || window->GetNativeWindow() == 0)
            return true; // a headless window renders to the master context's drawable
        return GfxWindowContextSeam()->SetupWindowContext(window->GetNativeWindow(), width, height, &stereo);
    }
    void Clear(float r, float g, float b, float a, float depth, int stencil) override
    {
        if (!IsCreated())
            return;
        const ColorRGBA color(r, g, b, a);
        GetGfxDeviceOrMain()->Clear(kClearColorDepthStencil, &color, depth, stencil);
    }
    // A new window size: the OpenGL device's back buffer takes it (the size
    // query below answers with it).
    void SetBackBufferSize(int32_t, int32_t, int32_t, int32_t, int32_t) override
    {
        GfxDevice* device = IsCreated() ? GetRealGfxDevice() : nullptr;
        if (device != nullptr && IsOpenGLDeviceType(device->GetRenderer()))
            GfxWindowContextSeam()->ReadBackBufferSize(*device);
    }
    // Render textures belong to the render-texture module, which drops their
    // device resources through the hook it installs (nothing without it).
    void ReleaseRenderTextures() override
    {
        if (IsCreated())
            GfxDeviceModuleSeam()->ReleaseRenderTextureResources();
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

GfxScreenDevice s_Device;
GfxScreenshots s_Screenshots;

GfxDevice* FrameDevice()
{
    return IsGfxDeviceCreated() ? GetGfxDeviceOrMain() : nullptr;
}

// The device side of the player's frame presentation.
PlayerFrameHooks MakeFrameHooks()
{
    PlayerFrameHooks hooks;
    hooks.isDeviceValid = [] { return FrameDevice() != nullptr && FrameDevice()->IsValidState(); };
    hooks.recoverDevice = [] { return FrameDevice() != nullptr && FrameDevice()->HandleInvalidState(); };
    hooks.isInsideFrame = [] { return FrameDevice() != nullptr && FrameDevice()->IsInsideFrame(); };
    hooks.beginFrame = []
    {
        if (GfxDevice* device = FrameDevice())
            device->BeginFrame();
    };
    hooks.endFrame = []
    {
        if (GfxDevice* device = FrameDevice())
            device->EndFrame();
    };
    hooks.present = []
    {
        if (GfxDevice* device = FrameDevice())
            device->PresentFrame();
    };
    // The main thread presents on every device of this build.
    hooks.presentMode = [] { return 0; };
    hooks.getSRGBWrite = [] { return FrameDevice() != nullptr && FrameDevice()->GetSRGBWrite(); };
    hooks.setSRGBWrite = [](bool on)
    {
        if (GfxDevice* device = FrameDevice())
            device->SetSRGBWrite(on);
    };
    hooks.finishFrameRendering = []
    {
        GfxDevice* device = FrameDevice();
        if (device == nullptr)
            return;
        device->DynamicBatchFlush();
        GfxDeviceModuleInterface& modules = GfxDeviceModuleSeam().Get();
        // A device that recycles at present does the end-of-frame work here
        // instead of in the frame-maintenance row.
        if (device->RecycleAtPresent())
        {
            device->ReleasePendingObjects();
            device->SetDynamicGeometryFrame(modules.AdvanceRenderFrame());
        }
        modules.ActivateBackBuffer();
    };
    hooks.clearDisplay = [] { s_Device.Clear(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0); };
    return hooks;
}

[[maybe_unused]] const int s_Installed = []
{
    // Rendering fills the camera entries when it exists; keep what it set.
    PlayerFrameHooks hooks = MakeFrameHooks();
    const PlayerFrameHooks& installed = GetPlayerFrameHooks();
    hooks.renderOffscreenCameras = installed.renderOffscreenCameras;
    hooks.renderDisplayCameras = installed.renderDisplayCameras;
    hooks.drawSoftwareCursor = installed.drawSoftwareCursor;
    hooks.drawDevelopmentBuildMarker = installed.drawDevelopmentBuildMarker;
    SetPlayerFrameHooks(hooks);
    return 0;
}();
} // namespace

void InstallGfxScreenServices()
{
    SetScreenDeviceServices(&s_Device);
    SetScreenshotServices(&s_Screenshots);
    MainWindowHooks windowHooks;
    windowHooks.paintFrame = &PaintMainWindowFrame;
    SetMainWindowHooks(windowHooks);
    // The main window's events keep moving while the client waits for a present.
    SetGfxWindowMessagePump(&PumpMainWindowMessages);
}

SORVI_DEFINE_SEAM(GfxWindowContextSeam, GfxWindowContextInterface, NullGfxWindowContextInterface, GfxDevice, kRequired)
