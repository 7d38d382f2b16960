// The graphics device as the shell's screen manager sees it:
// the renderer, the switch steps, the OpenGL window context and
// back-buffer size through the hooks the OpenGL back end fills, and the
// OpenGL downscale pair of a full-screen mode below the window's size.
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Services/GfxPlayerServices.h"
#include "Runtime/GfxDevice/Services/GfxScreenServices.h"
#include "Runtime/GfxDevice/Core/GfxSwapChainHooks.h"
#include "Runtime/GfxDevice/GfxDeviceInstalls.h"
#include "Runtime/GfxDevice/Core/GfxWindowContextHooks.h"
#include "Runtime/GfxDevice/threaded/ThreadedGfxDevice.h"
#include "Runtime/Shell/Loop/PlayerPresentation.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
constexpr uint32_t kClearColorDepthStencil = 7;

// The device itself (behind a threaded client too), or null: the downscale
// and swap-chain steps are never recorded, the caller owns the device.
GfxDevice* RealDevice()
{
    return IsGfxDeviceCreated() ? GetRealGfxDevice() : nullptr;
}

// What a device with a swap chain of its own is handed for a switch: the
// window's X11 handles and the sizes, or nothing for a headless window.
bool SetSwapChainResolution(const DeviceResolutionRequest& request, int32_t values[3])
{
    GfxDevice* device = RealDevice();
    if (device == nullptr)
        return false;
    PlatformWindow* window = request.window;
    if (window == nullptr || window->GetNativeWindow() == 0 || window->GetNativeDisplay() == nullptr)
        return device->SetWindowSwapChain(nullptr, values);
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
    return device->SetWindowSwapChain(&params, values);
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
    // The swap chain on the window of a device that presents through one of
    // its own (the Vulkan, Direct3D 11 and Direct3D 12 devices).
    static bool HasOwnSwapChain(int type)
    {
        return type == kGfxApiVulkan || type == kGfxApiD3D12 || type == kGfxApiD3D11 || type == kGfxApiD3D9;
    }
    bool SetResolution(int type, const DeviceResolutionRequest& request, int32_t values[3]) override
    {
        return HasOwnSwapChain(type) && IsCreated() && SetSwapChainResolution(request, values);
    }
    bool ResizeSwapChain(int type, int32_t width, int32_t height) override
    {
        GfxDevice* device = RealDevice();
        return HasOwnSwapChain(type) && IsCreated() && device != nullptr &&
               device->ResizeWindowSwapChain(width, height);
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
    bool SetupGLContextForWindow(PlatformWindow* window, int32_t& width, int32_t& height, bool& stereo) override
    {
        stereo = false;
        AcquireThreadOwnership();
        if (window == nullptr || window->GetNativeWindow() == 0)
        {
            // A headless window renders to the master context's drawable.
            GfxWindowContextSeam()->SizeHeadlessDrawable(width, height);
            ReleaseThreadOwnership();
            return true;
        }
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
        // While a downscale pair is the back buffer, it keeps its own size.
        if (HasDownscaleTarget())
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
    // The downscale pair (only the OpenGL device has one); the device's own
    // steps, on this thread.
    void CreateDownscaleTargets(int32_t width, int32_t height, bool linearColor) override
    {
        if (GfxDevice* device = RealDevice())
        {
            AcquireThreadOwnership();
            device->CreateDownscaleTargets(width, height, linearColor);
            ReleaseThreadOwnership();
        }
    }
    void ReleaseDownscaleTargets(bool keepTarget) override
    {
        if (GfxDevice* device = RealDevice())
        {
            AcquireThreadOwnership();
            device->ReleaseDownscaleTargets(keepTarget);
            ReleaseThreadOwnership();
        }
    }
    bool HasDownscaleTarget() override
    {
        GfxDevice* device = RealDevice();
        return device != nullptr && device->HasDownscaleTarget();
    }
    // Called while the caller owns the device.
    void BindDefaultFramebuffer() override
    {
        if (GfxDevice* device = RealDevice())
            device->BindDefaultFramebuffer();
    }
    void BlitDownscaled(int32_t width, int32_t height, const PlatformWindowRect& image) override
    {
        if (GfxDevice* device = RealDevice())
        {
            const int32_t rect[4] = {image.x, image.y, image.width, image.height};
            device->BlitDownscaled(width, height, rect);
        }
    }
    bool IsLinearColorSpace() override { return GetActiveColorSpace() == 1; }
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
    void OnScreenSizeChanged() override {}
    // The device's own swap chain (Direct3D 11) goes back into exclusive
    // full screen; the device is owned for it.
    void RestoreExclusiveFullscreen() override
    {
        GfxDevice* device = RealDevice();
        if (device == nullptr)
            return;
        AcquireThreadOwnership();
        GfxSwapChainHooksSeam()->RestoreExclusiveFullscreen(*device);
        ReleaseThreadOwnership();
    }
};

GfxScreenDevice s_Device;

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
    // The screen has scaled a downscaled full-screen frame into the window.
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
            device->MarkRecycledAtPresent();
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
}
