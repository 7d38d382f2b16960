#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Shell/Window/PlatformWindow.h"

// The graphics-device renderer types the screen code tells apart.
enum ScreenRendererType
{
    kScreenRendererD3D9 = 1,
    kScreenRendererD3D11 = 2,
    kScreenRendererNull = 4,
    kScreenRendererOpenGLLegacy = 8,
    kScreenRendererOpenGLES = 11,
    kScreenRendererOpenGLCore = 17,
    kScreenRendererD3D12 = 18,
    kScreenRendererVulkan = 21,
};
bool IsOpenGLDeviceType(int type);

// What one device switch is asked for.
struct DeviceResolutionRequest
{
    PlatformWindow* window;
    int32_t windowWidth, windowHeight;
    int32_t width, height;
    int32_t refreshRate;
    bool exclusive;
    bool stereo;
    int32_t vSyncCount;
};

// What the screen manager asks of the areas above the shell: the graphics
// device and its capabilities and the cameras (the quality settings' vertical
// sync comes through the player's rendering seam, the input layer through the
// window's input). The graphics area installs its own; this base answers as
// "no device".
class ScreenDeviceInterface
{
public:
    virtual ~ScreenDeviceInterface() = default;
    virtual bool IsCreated() = 0;
    virtual int GetRendererType() = 0;
    virtual bool SupportsStereo() = 0;
    // A VR device asks for stereoscopic output.
    virtual bool WantsStereoscopicOutput() = 0;
    virtual void AcquireThreadOwnership() = 0;
    virtual void ReleaseThreadOwnership() = 0;
    // Releases every render texture before a reset.
    virtual void PrepareGraphicsReset() = 0;
    virtual void PrepareForReset() = 0;
    // The Direct3D and Vulkan switch; values are the three per-pixel values
    // the device reports.
    virtual bool SetResolution(int type, const DeviceResolutionRequest& request, int32_t values[3]) = 0;
    virtual bool ResizeSwapChain(int type, int32_t width, int32_t height) = 0;
    // The OpenGL path.
    virtual void ReleaseRenderTextures() = 0;
    virtual void MakeMainGLContextCurrent() = 0;
    // A context for the window at width x height. A headless window renders
    // into the device's own pixel buffer, which takes that size within the
    // device's limits: width and height come back as the size it has.
    virtual bool SetupGLContextForWindow(PlatformWindow* window, int32_t& width, int32_t& height, bool& stereo) = 0;
    virtual void CreateDownscaleTargets(int32_t width, int32_t height, bool linearColor) = 0;
    virtual void ReleaseDownscaleTargets(bool keepTarget) = 0;
    virtual bool HasDownscaleTarget() = 0;
    virtual void BindDefaultFramebuffer() = 0;
    // Copies (0, 0, width, height) of the off-screen target into the image
    // rectangle of the window's framebuffer.
    virtual void BlitDownscaled(int32_t width, int32_t height, const PlatformWindowRect& image) = 0;
    virtual void Clear(float r, float g, float b, float a, float depth, int stencil) = 0;
    virtual void InvalidateState() = 0;
    // Every camera updates its screen-size dependent state.
    virtual void OnScreenSizeChanged() = 0;
    virtual void SetBackBufferSize(int32_t width, int32_t height, int32_t value1, int32_t value2, int32_t value3) = 0;
    virtual void SetInvertProjectionMatrix(bool invert) = 0;
    virtual bool ActivateDisplayOutput(int adapterIndex) = 0;
    // Direct3D 11: back into exclusive full screen after the window returns.
    virtual void RestoreExclusiveFullscreen() = 0;
    virtual bool IsLinearColorSpace() = 0;
};
class NullScreenDeviceInterface final : public ScreenDeviceInterface
{
public:
    bool IsCreated() override { return false; }
    int GetRendererType() override { return kScreenRendererNull; }
    bool SupportsStereo() override { return false; }
    bool WantsStereoscopicOutput() override { return false; }
    void AcquireThreadOwnership() override {}
    void ReleaseThreadOwnership() override {}
    void PrepareGraphicsReset() override {}
    void PrepareForReset() override {}
    bool SetResolution(int type, const DeviceResolutionRequest& request, int32_t values[3]) override
    {
        (void)type, (void)request, (void)values;
        return false;
    }
    bool ResizeSwapChain(int type, int32_t width, int32_t height) override
    {
        (void)type, (void)width, (void)height;
        return false;
    }
    void ReleaseRenderTextures() override {}
    void MakeMainGLContextCurrent() override {}
    bool SetupGLContextForWindow(PlatformWindow* window, int32_t& width, int32_t& height, bool& stereo) override
    {
        (void)window, (void)width, (void)height;
        stereo = false;
        return true;
    }
    void CreateDownscaleTargets(int32_t width, int32_t height, bool linearColor) override
    {
        (void)width, (void)height, (void)linearColor;
    }
    void ReleaseDownscaleTargets(bool keepTarget) override { (void)keepTarget; }
    bool HasDownscaleTarget() override { return false; }
    void BindDefaultFramebuffer() override {}
    void BlitDownscaled(int32_t width, int32_t height, const PlatformWindowRect& image) override
    {
        (void)width, (void)height, (void)image;
    }
    void Clear(float r, float g, float b, float a, float depth, int stencil) override
    {
        (void)r, (void)g, (void)b, (void)a, (void)depth, (void)stencil;
    }
    void InvalidateState() override {}
    void OnScreenSizeChanged() override {}
    void SetBackBufferSize(int32_t width, int32_t height, int32_t value1, int32_t value2, int32_t value3) override
    {
        (void)width, (void)height, (void)value1, (void)value2, (void)value3;
    }
    void SetInvertProjectionMatrix(bool invert) override { (void)invert; }
    bool ActivateDisplayOutput(int adapterIndex) override
    {
        (void)adapterIndex;
        return false;
    }
    void RestoreExclusiveFullscreen() override {}
    bool IsLinearColorSpace() override { return false; }
};

Seam<ScreenDeviceInterface>& ScreenDeviceSeam();

struct Resolution
{
    int32_t width;
    int32_t height;
    int32_t refreshRate;
};
static_assert(sizeof(Resolution) == 12);

// The index of the resolution with the smallest |width - w| + |height - h|
// (the first of equals); -1 for an empty list.
int FindNearestResolution(const Resolution* resolutions, int count, int width, int height);

struct DisplayModeFormat
{
    int32_t refreshRate;
    int32_t bitsPerPixel;
};

struct DisplayModeEntry
{
    int32_t width;
    int32_t height;
    std::vector<DisplayModeFormat> formats;
};

// The window and display-mode state of the screen manager.
class ScreenWindowState
{
public:
    // Display modes of the chosen monitor.
    std::vector<DisplayModeEntry> modes;
    bool modesValid = false;
    int32_t modesMonitor = -1;
    int32_t desktopWidth = 0, desktopHeight = 0, desktopRefreshRate = 0;
    int32_t virtualX = 0, virtualY = 0, virtualWidth = 0, virtualHeight = 0;

    PlatformWindow* window = nullptr;
    int32_t width = 0, height = 0;
    int32_t windowWidth = 0, windowHeight = 0;
    int32_t windowedWidth = 0, windowedHeight = 0;
    bool fullscreen = false;
    bool stereo = false;
    int32_t imageX = 0, imageY = 0, imageWidth = 0, imageHeight = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    bool downscaleActive = false;

    void ReadDesktopMetrics();
    void RefreshModeList();
    int AddMode(int32_t width, int32_t height);
    // The score of a mode for a wanted size (lower is better).
    int64_t ScoreMode(const DisplayModeEntry& mode, int32_t width, int32_t height, bool fullscreen) const;
    int FindBestModeIndex(int32_t width, int32_t height, bool fullscreen) const;
    int32_t ChooseRefreshRate(int index, int32_t preferred) const;
    bool TestDisplayMode(int index, int32_t preferred);
    std::vector<std::pair<int32_t, int32_t>> GetModeSizes();
    int FindMonitorUnderWindow();
    PlatformWindowRect GetSelectedMonitorRect() const;

    // The mode switch with its fallbacks (see the screen manager).
    bool SwitchMode(int type, int32_t width, int32_t height, bool fullscreen, bool exclusive, bool stereo,
                    int32_t preferredRefreshRate, bool multiDisplayActive, int32_t values[3]);
    // Window placement.
    void ApplyWindowMode(bool wasFullscreen, bool fullscreen, bool exclusive, int32_t windowWidth, int32_t windowHeight,
                         int flags, bool multiDisplayActive);
    void SetWindowStyle(bool fullscreen, bool multiDisplayActive);
    void PositionWindow(int32_t width, int32_t height, bool fullscreen, bool exclusive);

private:
    void AddFallbackDesktopMode(const std::string& deviceName);
    void SortModes();
};

// The platform-neutral screen manager.
class ScreenManager
{
public:
    virtual ~ScreenManager() = default;
    virtual void RequestResolution(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate);
    virtual bool ApplyRequestedResolution();
    virtual bool SetResolutionImmediate(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate);
    virtual void SetCurrentDisplay(int displayIndex) { (void)displayIndex; }
    virtual std::vector<Resolution> GetResolutions(int32_t preferredRefreshRate);
    virtual Resolution QueryCurrentResolution() { return GetCurrentResolution(); }
    virtual Resolution GetCurrentResolution() { return Resolution{GetWidth(), GetHeight(), 0}; }
    virtual bool GetCursorVisible() { return true; }
    virtual void SetCursorVisible(bool visible) { (void)visible; }
    virtual int GetCursorLockState() { return 0; }
    virtual void SetCursorLockState(int state) { (void)state; }
    virtual int GetSleepTimeout() { return -1; }
    virtual void SetSleepTimeout(int timeout) { (void)timeout; }
    virtual bool HasFocus() { return true; }
    virtual bool IsCursorInsideWindow() { return cursorInsideWindow; }
    virtual void SetCursorInsideWindow(bool inside);
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual void ReapplyCurrentResolution();
    virtual float GetDPI() { return 0.0f; }
    virtual bool IsFullscreen() { return baseFullscreen; }
    virtual bool IsStereoscopic() { return false; }
    virtual bool IsMultiDisplayActive() { return false; }
    virtual void RequestOrientation(int orientation) { requestedOrientation = orientation; }
    virtual int GetOrientation() { return orientation; }
    virtual void SetOrientation(int value) { orientation = value; }
    virtual void SetAllowedOrientation(int bit, bool allowed);
    virtual void OnWindowActivated() {}

    void SetFullscreenImmediate(bool fullscreen);
    void SetCursorLockAllowed(bool allowed);
    // The full-screen setter of scripts.
    void SetFullscreenRequest(bool fullscreen);
    // Index of the entry nearest (width, height) by |dw| + |dh|, the first
    // on ties; -1 and 0 x 0 for an empty list.
    static int FindClosestResolution(const std::vector<Resolution>& list, int32_t width, int32_t height,
                                     int32_t& outWidth, int32_t& outHeight);

    int32_t requestedWidth = -1, requestedHeight = -1, requestedFullscreen = -1, requestedRefreshRate = -1;
    bool cursorVisible = true;
    bool cursorLockAllowed = true;
    bool cursorInsideWindow = false;
    bool baseFullscreen = false;
    int32_t allowedOrientations = 0;
    int32_t orientation = 1;
    int32_t requestedOrientation = 0;
};

// The window style of windowed mode: the resizable frame when the player
// settings allow resizing.
uint32_t GetWindowedStyle();

class WindowsScreenManager : public ScreenManager
{
public:
    WindowsScreenManager();
    ~WindowsScreenManager() override;
    WindowsScreenManager(const WindowsScreenManager&) = delete;
    WindowsScreenManager& operator=(const WindowsScreenManager&) = delete;

    bool ApplyRequestedResolution() override;
    bool SetResolutionImmediate(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate) override;
    std::vector<Resolution> GetResolutions(int32_t preferredRefreshRate) override;
    Resolution GetCurrentResolution() override;
    bool GetCursorVisible() override { return cursorVisible; }
    void SetCursorVisible(bool visible) override;
    int GetCursorLockState() override { return cursorLockState; }
    void SetCursorLockState(int state) override;
    int GetSleepTimeout() override { return sleepTimeout; }
    void SetSleepTimeout(int timeout) override { sleepTimeout = timeout == -1 ? -1 : -2; }
    bool HasFocus() override { return true; }
    int GetWidth() override { return screen.width; }
    int GetHeight() override { return screen.height; }
    float GetDPI() override;
    bool IsFullscreen() override { return screen.fullscreen; }
    bool IsStereoscopic() override { return screen.stereo; }
    bool IsMultiDisplayActive() override { return multiDisplayActive; }
    void OnWindowActivated() override;

    bool SetWindow(PlatformWindow* window);
    PlatformWindow* GetWindow() const { return screen.window; }
    bool OnWindowResized(int32_t width, int32_t height);
    // Without a native window an OpenGL screen renders into the device's own
    // surface (a pixel buffer): the surface takes the screen's size within
    // the device's limits and the screen keeps the size it got. False when
    // the device refused; true when there is nothing to fit.
    bool IsHeadless() const;
    // Whether the device keeps back buffers of its own (the Direct3D and
    // Vulkan devices), which a headless screen sizes and a batch run presents.
    bool DeviceKeepsOwnBackBuffers();
    bool FitHeadlessSurface();
    void PresentDownscaled();
    // The first activation of a secondary display: windowed at display 0's
    // rendering size in a borderless window; false when that switch failed.
    bool EnterMultiDisplayMode();
    bool IsSwitchingResolution() const { return switchingResolution; }

    ScreenWindowState screen;
    bool switchingResolution = false;
    bool systemCursorShown = true;
    int32_t cursorLockState = 0;
    int32_t sleepTimeout = -1;
    bool multiDisplayActive = false;

private:
    void ApplyNewScreenSize(int32_t width, int32_t height, bool fullscreen, int32_t value1, int32_t value2,
                            int32_t value3);
    void SetupDownscale();
    bool m_MultiDisplayEntered = false;
};

// The process's screen manager (null before creation).
void CreateScreenManager();
void DestroyScreenManager();
WindowsScreenManager* GetScreenManager();

// The window procedure's size changes (clamped to 1 x 1 at least).
void OnWindowSized(PlatformWindow* window, int32_t clientWidth, int32_t clientHeight);
bool IsUserResizing();
