// The graphics device as the shell's screen manager and screenshots see it:
// the renderer, the switch steps, and the OpenGL window context and
// back-buffer size through the hooks the OpenGL back end fills.
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxPlayerServices.h"
#include "Runtime/GfxDevice/GfxScreenServices.h"
#include "Runtime/GfxDevice/GfxDeviceInstalls.h"
#include "Runtime/GfxDevice/GfxWindowContextHooks.h"
#include "Runtime/GfxDevice/threaded/ThreadedGfxDevice.h"
#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"
#include "Runtime/Shell/Loop/PlayerPresentation.h"
#include "Runtime/Shell/Window/ScreenManager.h"
#include "Runtime/Shell/Window/Screenshots.h"

namespace
{
constexpr uint32_t kClearColorDepthStencil = 7;

// What the Vulkan device is handed for a switch: the window's X11 handles and
// the sizes, or nothing for a headless window.
bool SetVulkanResolution(const DeviceResolutionRequest& request, int32_t values[3])
{
    PlatformWindow* window = request.window;
    if (window == nullptr || window->GetNativeWindow() == 0 || window->GetNativeDisplay() == nullptr)
        return VulkanSetResolution(nullptr, values);
    SwapChainParams params;
    params.display = window->GetNativeDisplay();
    params.window = static_cast<unsigned long>(window->GetNativeWindow());
    params.windowWidth = request.windowWidth;
    params.windowHeight = request.windowHeight;
    params.width = request.width;
    params.height = request.height;
    params.shellValue = request.refreshRate;
    params.shellFlags[0] = request.exclusive ? 1 : 0;
    params.shellFlags[1] = request.stereo ? 1 : 0;
    params.vSyncCount = request.vSyncCount;
    // The shell's window always asks for one sample.
    params.samples = 1;
    return VulkanSetResolution(&params, values);
}

class GfxScreenDevice : public ScreenDeviceInterface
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
    // The Vulkan device's swap chain on the window.
    bool SetResolution(int type, const DeviceResolutionRequest& request, int32_t values[3]) override
    {
        return type == kGfxApiVulkan && IsCreated() && SetVulkanResolution(request, values);
    }
    bool ResizeSwapChain(int type, int32_t width, int32_t height) override
    {
        return type == kGfxApiVulkan && IsCreated() && VulkanResizeSwapChain(width, height);
    }
    // Back to the master context: the window's own context is dropped (a
    // switch makes a new one for the window's new state).
    // The context steps run on this thread: a threaded device's worker hands
    // its context over for them and takes the resulting one back.
    void MakeMainGLContextCurrent() override
    {
        AcquireThreadOwnership();
        GfxWindowContextSeam()->MakeMainContextCurrent();
        ReleaseThreadOwnership();
    }
    bool SetupGLContextForWindow(PlatformWindow* window, int32_t width, int32_t height, bool& stereo) override
    {
        stereo = false;
        if (window == nullptr || window->GetNativeWindow() == 0)
            return true; // a headless window renders to the master context's drawable
        AcquireThreadOwnership();
        const bool done = GfxWindowContextSeam()->SetupWindowContext(window->GetNativeWindow(), width, height, &stereo);
        ReleaseThreadOwnership();
        return done;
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
        if (device == nullptr || !IsOpenGLDeviceType(device->GetRenderer()))
            return;
        // A client's worker may be reading the size: it is changed while
        // this thread owns the device, and the client's proxies follow it.
        AcquireThreadOwnership();
        GfxWindowContextSeam()->ReadBackBufferSize(*device);
        if (auto* client = dynamic_cast<ThreadedGfxDevice*>(GetGfxDeviceOrMain()))
            client->MirrorBackBufferSize();
        ReleaseThreadOwnership();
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
    // Not built here: the answer of the null form.
    bool SupportsStereo() override { return false; }
    // Not built here: the answer of the null form.
    bool WantsStereoscopicOutput() override { return false; }
    // Not built here: the answer of the null form.
    void PrepareGraphicsReset() override {}
    // Not built here: the answer of the null form.
    void PrepareForReset() override {}
    // Not built here: the answer of the null form.
    void CreateDownscaleTargets(int32_t width, int32_t height, bool linearColor) override
    {
        (void)width, (void)height, (void)linearColor;
    }
    // Not built here: the answer of the null form.
    void ReleaseDownscaleTargets(bool keepTarget) override { (void)keepTarget; }
    // Not built here: the answer of the null form.
    bool HasDownscaleTarget() override { return false; }
    // Not built here: the answer of the null form.
    void BindDefaultFramebuffer() override {}
    // Not built here: the answer of the null form.
    void BlitDownscaled(int32_t width, int32_t height, const PlatformWindowRect& image) override
    {
        (void)width, (void)height, (void)image;
    }
    // Not built here: the answer of the null form.
    void OnScreenSizeChanged() override {}
    // Not built here: the answer of the null form.
    void RestoreExclusiveFullscreen() override {}
    // Not built here: the answer of the null form.
    bool IsLinearColorSpace() override { return false; }
};

class GfxScreenshots : public ScreenshotInterface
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
    // Not built here: the answer of the null form.
    String ResolvePath(const String& path) override { return path; }
    // Not built here: the answer of the null form.
    void ListCameras(std::vector<ScreenshotCamera>& out) override { out.clear(); }
    // Not built here: the answer of the null form.
    bool OffsetCameraProjection(int32_t instanceId, int n, int row, int column) override
    {
        (void)instanceId, (void)n, (void)row, (void)column;
        return false;
    }
    // Not built here: the answer of the null form.
    void RestoreCamera(const ScreenshotCamera& camera) override { (void)camera; }
    // Not built here: the answer of the null form.
    void BiasTextures(float bias) override { (void)bias; }
    // Not built here: the answer of the null form.
    void RestoreTextures() override {}
    // Not built here: the answer of the null form.
    void RenderFrame() override {}
};

GfxScreenDevice s_Device;
GfxScreenshots s_Screenshots;

GfxDevice* FrameDevice()
{
    return IsGfxDeviceCreated() ? GetGfxDeviceOrMain() : nullptr;
}

// The device side of the player's frame presentation.
class GfxFrameDevice final : public PlayerFrameDeviceInterface
{
public:
    bool IsDeviceValid() override { return FrameDevice() != nullptr && FrameDevice()->IsValidState(); }
    bool RecoverDevice() override { return FrameDevice() != nullptr && FrameDevice()->HandleInvalidState(); }
    bool IsInsideFrame() override { return FrameDevice() != nullptr && FrameDevice()->IsInsideFrame(); }
    void BeginFrame() override
    {
        if (GfxDevice* device = FrameDevice())
            device->BeginFrame();
    }
    void EndFrame() override
    {
        if (GfxDevice* device = FrameDevice())
            device->EndFrame();
    }
    void Present() override
    {
        if (GfxDevice* device = FrameDevice())
            device->PresentFrame();
    }
    // The main thread presents on every device of this build.
    int PresentMode() override { return 0; }
    bool GetSRGBWrite() override { return FrameDevice() != nullptr && FrameDevice()->GetSRGBWrite(); }
    void SetSRGBWrite(bool on) override
    {
        if (GfxDevice* device = FrameDevice())
            device->SetSRGBWrite(on);
    }
    void FinishFrameRendering() override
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
    }
    void ClearDisplay() override { s_Device.Clear(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0); }
};

GfxFrameDevice s_FrameDevice;

} // namespace

void InstallPlayerFrameDevice()
{
    PlayerFrameDeviceSeam().Install(&s_FrameDevice);
}

void InstallGfxScreenServices()
{
    ScreenDeviceSeam().Install(&s_Device);
    ScreenshotSeam().Install(&s_Screenshots);
}

SORVI_DEFINE_SEAM(GfxWindowContextSeam, GfxWindowContextInterface, NullGfxWindowContextInterface, GfxDevice, kRequired)
