/*
 * Carries resolution, full-screen and cursor requests from the game to the window and the graphics
 * device. Requests are stored with -1 meaning not asked for, and ApplyRequestedResolution later
 * turns them into a switch. SetResolutionImmediate then runs ScreenWindowState::SwitchMode, which
 * sizes the window and tries fallbacks, and finishes by telling the device, the input layer and
 * the saved preferences the size that was reached. A resize by the user takes the shorter way
 * through OnWindowResized. The process has one manager, made and deleted by the functions at the
 * end.
 */
#include "Runtime/Shell/Window/ScreenManager.h"

#include <cmath>
#include <cstdlib>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Shell/Window/DisplayBackend.h"
#include "Runtime/Shell/Window/Displays.h"
#include "Runtime/Shell/Services/ErrorDialogs.h"
#include "Runtime/Shell/Settings/PlayerPrefs.h"
#include "Runtime/Shell/Services/PlayerServices.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"

namespace
{
// Null before CreateScreenManager and after DestroyScreenManager, so users of GetScreenManager
// have to check it.
WindowsScreenManager* s_ScreenManager = nullptr;

ScreenDeviceInterface& Device()
{
    return ScreenDeviceSeam().Get();
}
} // namespace

bool IsOpenGLDeviceType(int type)
{
    return type == kScreenRendererOpenGLLegacy || type == kScreenRendererOpenGLES || type == kScreenRendererOpenGLCore;
}

SORVI_DEFINE_SEAM(ScreenDeviceSeam, ScreenDeviceInterface, NullScreenDeviceInterface, Shell, kRequired)

uint32_t GetWindowedStyle()
{
    // Without player settings the window gets the fixed frame, which has neither a sizing border
    // nor a maximise box.
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings != nullptr && settings->resizableWindow)
        return kWindowStyleOverlapped;
    return kWindowStyleCaption | kWindowStyleSysMenu | kWindowStyleMinimizeBox;
}

// The platform-neutral base.

void ScreenManager::RequestResolution(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate)
{
    // Nothing switches here. A second request before the next ApplyRequestedResolution replaces
    // the first.
    requestedWidth = width;
    requestedHeight = height;
    requestedFullscreen = fullscreen ? 1 : 0;
    requestedRefreshRate = preferredRefreshRate;
}

bool ScreenManager::ApplyRequestedResolution()
{
    if (requestedWidth == -1 && requestedHeight == -1 && requestedFullscreen == -1 && requestedRefreshRate == -1)
        return false;
    // Fields nobody asked for are filled from the current state. If only full screen was requested
    // while running at 1280x720, the switch is made with 1280x720, full screen and the current
    // rate.
    const int32_t rate = requestedRefreshRate != -1 ? requestedRefreshRate : GetCurrentResolution().refreshRate;
    const bool fullscreen = requestedFullscreen != -1 ? requestedFullscreen == 1 : IsFullscreen();
    const int32_t height = requestedHeight != -1 ? requestedHeight : GetHeight();
    const int32_t width = requestedWidth != -1 ? requestedWidth : GetWidth();
    SetResolutionImmediate(width, height, fullscreen, rate);
    // The request is dropped whether or not the switch worked, so a failing one is not repeated at
    // the next call.
    requestedWidth = requestedHeight = requestedFullscreen = requestedRefreshRate = -1;
    return true;
}

bool ScreenManager::SetResolutionImmediate(int32_t, int32_t, bool, int32_t)
{
    return false;
}

std::vector<Resolution> ScreenManager::GetResolutions(int32_t)
{
    return {};
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    cursorInsideWindow = inside;
    // SetCursorVisible stores its argument as the wanted visibility. The game's own wish is
    // therefore saved first and put back afterwards; otherwise a locked cursor, state 1, would
    // stay hidden after being unlocked.
    const bool wanted = GetCursorVisible();
    SetCursorVisible(wanted && GetCursorLockState() != 1);
    cursorVisible = wanted;
}

void ScreenManager::ReapplyCurrentResolution()
{
    // Queues a full request for the next ApplyRequestedResolution instead of switching now. Values
    // already pending win over the current ones, so an earlier request is not lost.
    const int32_t rate = requestedRefreshRate != -1 ? requestedRefreshRate : GetCurrentResolution().refreshRate;
    const bool fullscreen = requestedFullscreen != -1 ? requestedFullscreen == 1 : IsFullscreen();
    const int32_t height = requestedHeight != -1 ? requestedHeight : GetHeight();
    const int32_t width = requestedWidth != -1 ? requestedWidth : GetWidth();
    RequestResolution(width, height, fullscreen, rate);
}

void ScreenManager::SetAllowedOrientation(int bit, bool allowed)
{
    // Each orientation is a bit of the mask, so the others keep their setting.
    if (allowed)
        allowedOrientations |= bit;
    else
        allowedOrientations &= ~bit;
}

void ScreenManager::SetFullscreenImmediate(bool fullscreen)
{
    // Asking for the current mode returns early and spares the device a reset.
    if (fullscreen == IsFullscreen())
        return;
    SetResolutionImmediate(GetWidth(), GetHeight(), fullscreen, GetCurrentResolution().refreshRate);
}

void ScreenManager::SetCursorLockAllowed(bool allowed)
{
    cursorLockAllowed = allowed;
    // Withdrawing permission also frees a cursor that is locked at that moment.
    if (!allowed)
        SetCursorLockState(0);
}

void ScreenManager::SetFullscreenRequest(bool fullscreen)
{
    // The comparison is with the pending request where there is one. If the screen is full screen
    // and a change to windowed is waiting, asking for full screen turns that request round instead
    // of being ignored.
    const bool current = requestedFullscreen != -1 ? requestedFullscreen == 1 : IsFullscreen();
    if (current != fullscreen)
        requestedFullscreen = fullscreen ? 1 : 0;
}

int ScreenManager::FindClosestResolution(const std::vector<Resolution>& list, int32_t width, int32_t height,
                                         int32_t& outWidth, int32_t& outHeight)
{
    int best = -1;
    int64_t bestDistance = 0;
    outWidth = outHeight = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        // The distance is the sum of the width and height differences, in 64 bits so that extreme
        // sizes cannot overflow. For 1300x700, 1280x720 is 40 away and 1366x768 is 134 away, so
        // the first is taken. On a tie the earlier entry stays. An empty list gives -1 and zero
        // sizes.
        const int64_t d = std::llabs(int64_t(list[i].width) - width) + std::llabs(int64_t(list[i].height) - height);
        if (best < 0 || d < bestDistance)
        {
            best = int(i);
            bestDistance = d;
            outWidth = list[i].width;
            outHeight = list[i].height;
        }
    }
    return best;
}

// The desktop screen manager.

WindowsScreenManager::WindowsScreenManager()
{
    screen.ReadDesktopMetrics();
}

WindowsScreenManager::~WindowsScreenManager()
{
    ScreenDeviceInterface& device = Device();
    if (device.IsCreated() && IsOpenGLDeviceType(device.GetRendererType()))
    {
        // OpenGL objects can only be deleted with their context current, so this comes before the
        // downscale targets are released.
        device.MakeMainGLContextCurrent();
        if (device.GetRendererType() == kScreenRendererOpenGLCore)
            device.ReleaseDownscaleTargets(true);
    }
}

bool WindowsScreenManager::SetWindow(PlatformWindow* window)
{
    ScreenDeviceInterface& device = Device();
    if (device.IsCreated() && IsOpenGLDeviceType(device.GetRendererType()))
        device.MakeMainGLContextCurrent();
    // A null window leaves the previous one in place. For a new window the client size becomes
    // both the current size and the windowed size.
    if (window != nullptr)
    {
        screen.window = window;
        window->GetClientSize(screen.width, screen.height);
        screen.windowedWidth = screen.width;
        screen.windowedHeight = screen.height;
    }
    return true;
}

bool WindowsScreenManager::ApplyRequestedResolution()
{
    // Width and height have to be pending together, as RequestResolution leaves them. A
    // full-screen value on its own, as SetFullscreenRequest leaves it, is handled by the second
    // branch, which keeps the current size.
    if (requestedWidth != -1 && requestedHeight != -1)
    {
        SetResolutionImmediate(requestedWidth, requestedHeight, requestedFullscreen == 1, requestedRefreshRate);
        requestedWidth = requestedHeight = requestedFullscreen = requestedRefreshRate = -1;
        return true;
    }
    if (requestedFullscreen != -1)
    {
        SetFullscreenImmediate(requestedFullscreen == 1);
        requestedFullscreen = -1;
        return true;
    }
    return false;
}

std::vector<Resolution> WindowsScreenManager::GetResolutions(int32_t preferredRefreshRate)
{
    std::vector<Resolution> list;
    const auto sizes = screen.GetModeSizes();
    // The position in the size list is also the mode index from which the refresh rate is chosen,
    // so the list must not be reordered or filtered before this loop.
    for (size_t i = 0; i < sizes.size(); ++i)
        list.push_back(
            Resolution{sizes[i].first, sizes[i].second, screen.ChooseRefreshRate(int(i), preferredRefreshRate)});
    return list;
}

Resolution WindowsScreenManager::GetCurrentResolution()
{
    // In a window this reports the desktop's size, not the window's; code that wants the size
    // being rendered uses GetWidth and GetHeight.
    if (screen.fullscreen)
        return Resolution{screen.width, screen.height, screen.desktopRefreshRate};
    return Resolution{screen.desktopWidth, screen.desktopHeight, screen.desktopRefreshRate};
}

float WindowsScreenManager::GetDPI()
{
    return GetDisplayBackend().GetDPI();
}

void WindowsScreenManager::OnWindowActivated()
{
    ScreenDeviceInterface& device = Device();
    // Only the Direct3D 11 device is asked to take exclusive full screen back when the window is
    // activated again.
    if (device.IsCreated() && device.GetRendererType() == kScreenRendererD3D11)
        device.RestoreExclusiveFullscreen();
}

bool WindowsScreenManager::SetResolutionImmediate(int32_t width, int32_t height, bool fullscreen,
                                                  int32_t preferredRefreshRate)
{
    ScreenDeviceInterface& device = Device();
    // Without a created device nothing is changed, and the caller sees false.
    if (!device.IsCreated())
        return false;
    // Stereo needs the device's support, the output's wish and the user's preference, which counts
    // as on when none is saved.
    int stereoPreference = 1;
    PlayerPrefsGetInt("Screenmanager Stereo 3D", 1, stereoPreference);
    const bool stereo = device.SupportsStereo() && device.WantsStereoscopicOutput() && stereoPreference != 0;
    // Resizing the window during the switch can produce size messages; while this is set
    // OnWindowResized ignores them instead of resizing a second time. Each return below has to
    // clear it, or later resizes by the user would be lost.
    switchingResolution = true;
    // Has to be read before SwitchMode, which overwrites the full-screen state.
    const bool wasFullscreen = IsFullscreen();
    // The Direct3D and Vulkan path hands these to the device's SetResolution, and they end up in
    // SetBackBufferSize. The OpenGL path passes them on unchanged.
    int32_t values[3] = {4, 4, 4};
    const int type = device.GetRendererType();
    const PlayerSettings* settings = GetPlayerSettings();
    // With no player settings both modes are 1, which below means full screen without exclusive
    // ownership on Direct3D.
    const int d3d9Mode = settings != nullptr ? settings->d3d9FullscreenMode : 1;
    const int d3d11Mode = settings != nullptr ? settings->d3d11FullscreenMode : 1;
    if (type == kScreenRendererD3D9 || type == kScreenRendererD3D11 || type == kScreenRendererD3D12 ||
        type == kScreenRendererVulkan)
    {
        device.PrepareGraphicsReset();
        device.AcquireThreadOwnership();
        device.PrepareForReset();
        // Direct3D 9 is exclusive in each mode but 1, Direct3D 11 and 12 only in mode 0, and
        // Vulkan whenever full screen is asked for.
        bool exclusive = fullscreen;
        if (type == kScreenRendererD3D9)
            exclusive = fullscreen && d3d9Mode != 1;
        else if (type != kScreenRendererVulkan)
            exclusive = fullscreen && d3d11Mode == 0;
        const bool switched = screen.SwitchMode(type, width, height, fullscreen, exclusive, stereo,
                                                preferredRefreshRate, multiDisplayActive, values);
        // Ownership is given back before the result is looked at, so the failure path does not
        // hold it while reporting.
        device.ReleaseThreadOwnership();
        if (!switched)
        {
            const char* format =
                type == kScreenRendererD3D9    ? "Screen: could not switch resolution (%ix%i fs=%i hz=%i)"
                : type == kScreenRendererD3D11 ? "Screen: DX11 could not switch resolution (%ix%i fs=%i hz=%i)"
                : type == kScreenRendererD3D12 ? "Screen: DX12 could not switch resolution (%ix%i fs=%i hz=%i)"
                                               : "Screen: Vulkan could not switch resolution (%ix%i fs=%i hz=%i)";
            LogPlayerMessage(format, width, height, int(fullscreen), preferredRefreshRate);
            FatalError("Couldn't switch to requested monitor resolution");
            switchingResolution = false;
            return false;
        }
    }
    else if (IsOpenGLDeviceType(type))
    {
        device.AcquireThreadOwnership();
        // OpenGL never takes the display exclusively: the window covers the monitor, and a smaller
        // resolution is handled by SetupDownscale afterwards.
        const bool switched = screen.SwitchMode(type, width, height, fullscreen, false, stereo, preferredRefreshRate,
                                                multiDisplayActive, values);
        device.ReleaseThreadOwnership();
        if (!switched)
        {
            LogPlayerMessage("Screen: could not switch resolution (%ix%i fs=%i hz=%i)", width, height, int(fullscreen),
                             preferredRefreshRate);
            FatalError("Couldn't switch to requested monitor resolution");
            switchingResolution = false;
            return false;
        }
        device.ReleaseRenderTextures();
        device.MakeMainGLContextCurrent();
        bool glStereo = false;
        // Without a native window there is nothing to attach a context to, so the surface is
        // fitted to the screen size instead.
        const bool madeContext = IsHeadless() ? FitHeadlessSurface()
                                              : device.SetupGLContextForWindow(screen.window, width, height, glStereo);
        if (!madeContext)
        {
            LogPlayerMessage("Screen: could not setup GL for resolution (%ix%i fs=%i hz=%i window=%i)", width, height,
                             int(fullscreen), preferredRefreshRate,
                             int(screen.window != nullptr ? screen.window->GetNativeWindow() : 0));
            FatalError("Couldn't setup OpenGL for the requested monitor resolution");
            switchingResolution = false;
            return false;
        }
        // What the context really got replaces what was asked for. SetupDownscale reads this flag,
        // so the order of these two lines matters.
        screen.stereo = glStereo;
        SetupDownscale();
    }
    else if (type != kScreenRendererNull)
        ErrorString("Unknown graphics device?");
    // The null renderer gets here without any switch, so the steps below apply the size the screen
    // already has.
    device.Clear(0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0);
    // The comparison uses the state reached, not the argument, because SwitchMode may fall back
    // from full screen to a window.
    if (IsFullscreen() != wasFullscreen)
    {
        if (screen.window != nullptr)
        {
            NotifyInputFullscreenChanged(*screen.window, IsFullscreen());
            // A focused window gets its input devices re-acquired at once; an unfocused one is
            // asked to take the focus first.
            if (screen.window->HasFocus())
                AcquireInputDevices(true);
            else
                screen.window->TakeFocus();
        }
    }
    // The size is read back from the screen because clamping or a fallback may have given
    // something other than the width and height asked for.
    ApplyNewScreenSize(GetWidth(), GetHeight(), IsFullscreen(), values[0], values[1], values[2]);
    // Whether the pointer shows depends on full screen too, so the rule is run again with the same
    // wish.
    SetCursorVisible(cursorVisible);
    switchingResolution = false;
    return true;
}

void WindowsScreenManager::ApplyNewScreenSize(int32_t width, int32_t height, bool fullscreen, int32_t value1,
                                              int32_t value2, int32_t value3)
{
    ScreenDeviceInterface& device = Device();
    device.InvalidateState();
    device.OnScreenSizeChanged();
    device.SetBackBufferSize(width, height, value1, value2, value3);
    device.SetInvertProjectionMatrix(false);
    // Saves the size in use. A resize by the user arrives here as well, so the preferences follow
    // the window and not only explicit requests.
    PlayerPrefsSetInt("Screenmanager Resolution Width", width);
    PlayerPrefsSetInt("Screenmanager Resolution Height", height);
    PlayerPrefsSetInt("Screenmanager Is Fullscreen mode", fullscreen ? 1 : 0);
}

bool WindowsScreenManager::EnterMultiDisplayMode()
{
    // The switch is tried once. If it failed, later calls return false without trying again.
    if (m_MultiDisplayEntered)
        return multiDisplayActive;
    m_MultiDisplayEntered = true;
    // Set before the call because SetResolutionImmediate passes the flag to SwitchMode, which
    // places the window differently for several displays. The result then replaces it, so a failed
    // switch leaves the mode off.
    multiDisplayActive = true;
    const DisplayInfo* main = GetDisplayInfo(0);
    multiDisplayActive =
        main != nullptr && SetResolutionImmediate(main->renderingWidth, main->renderingHeight, false, 0);
    return multiDisplayActive;
}

bool WindowsScreenManager::DeviceKeepsOwnBackBuffers()
{
    ScreenDeviceInterface& device = Device();
    // A device that is not created counts as the null renderer and so has no back buffers of its
    // own.
    const int type = device.IsCreated() ? device.GetRendererType() : kScreenRendererNull;
    return type == kScreenRendererD3D9 || type == kScreenRendererD3D11 || type == kScreenRendererD3D12 ||
           type == kScreenRendererVulkan;
}

bool WindowsScreenManager::IsHeadless() const
{
    // HeadlessPlatformWindow keeps the base class's window id of 0, so it counts as headless just
    // as a missing window does.
    return screen.window == nullptr || screen.window->GetNativeWindow() == 0;
}

// The surface takes the screen's size within the device's limits, and the
// screen keeps the size the surface could take, so that what is drawn,
// reported and captured agree.
bool WindowsScreenManager::FitHeadlessSurface()
{
    ScreenDeviceInterface& device = Device();
    const int type = device.GetRendererType();
    const bool ownSwapChain = DeviceKeepsOwnBackBuffers();
    // True here means there was nothing to fit, so callers do not take it for an error.
    if (!IsHeadless() || !device.IsCreated() || (!IsOpenGLDeviceType(type) && !ownSwapChain))
        return true;
    // In full screen the surface has the size of the window, which can be larger than the
    // rendering size. These are references, so a corrected size is written straight back to the
    // right pair of fields.
    int32_t& surfaceWidth = screen.fullscreen ? screen.windowWidth : screen.width;
    int32_t& surfaceHeight = screen.fullscreen ? screen.windowHeight : screen.height;
    int32_t width = surfaceWidth, height = surfaceHeight;
    if (ownSwapChain)
    {
        // The Direct3D and Vulkan devices' own back buffers, which a batch
        // run keeps for itself, take the screen's size.
        device.AcquireThreadOwnership();
        const bool resized = device.ResizeSwapChain(type, width, height);
        device.ReleaseThreadOwnership();
        if (!resized)
            return false;
        device.InvalidateState();
        device.OnScreenSizeChanged();
        device.SetBackBufferSize(width, height, -1, -1, -1);
        return true;
    }
    bool stereo = false;
    if (!device.SetupGLContextForWindow(screen.window, width, height, stereo))
        return false;
    // The context set-up may lower width and height to what the surface can hold. If 8192x8192
    // comes back as 4096x4096, the screen size takes 4096 as well, and in a window the windowed
    // and image sizes too; otherwise the game would draw for pixels that do not exist.
    if (width != surfaceWidth || height != surfaceHeight)
    {
        surfaceWidth = screen.width = width;
        surfaceHeight = screen.height = height;
        if (!screen.fullscreen)
        {
            screen.windowedWidth = screen.imageWidth = width;
            screen.windowedHeight = screen.imageHeight = height;
        }
    }
    // The device's back buffer takes the surface's size.
    device.SetBackBufferSize(width, height, -1, -1, -1);
    return true;
}

bool WindowsScreenManager::OnWindowResized(int32_t width, int32_t height)
{
    // In full screen the size belongs to the mode switch, and during a switch
    // SetResolutionImmediate reports the final size itself.
    if (switchingResolution || IsFullscreen())
        return false;
    ScreenDeviceInterface& device = Device();
    const int type = device.GetRendererType();
    // These devices can resize their swap chain in place. OpenGL needs no such step and goes on to
    // the bookkeeping below, while Direct3D 9 and the null renderer go through the full switch.
    if (type == kScreenRendererD3D11 || type == kScreenRendererD3D12 || type == kScreenRendererVulkan)
    {
        device.AcquireThreadOwnership();
        device.ResizeSwapChain(type, width, height);
        device.ReleaseThreadOwnership();
    }
    else if (!IsOpenGLDeviceType(type))
    {
        SetResolutionImmediate(width, height, false, GetCurrentResolution().refreshRate);
        return true;
    }
    screen.width = screen.windowedWidth = width;
    screen.height = screen.windowedHeight = height;
    // In a window the picture fills the client area, so the offsets for black bars return to zero.
    if (!screen.fullscreen)
    {
        screen.imageX = screen.imageY = 0;
        screen.imageWidth = width;
        screen.imageHeight = height;
    }
    FitHeadlessSurface();
    ApplyNewScreenSize(GetWidth(), GetHeight(), false, -1, -1, -1);
    return true;
}

// The cursor.

void WindowsScreenManager::SetCursorVisible(bool visible)
{
    cursorVisible = visible;
    // A hidden cursor is still shown while the pointer is outside a windowed game, so that the
    // user can find it on the desktop.
    const bool show = visible || (!screen.fullscreen && !cursorInsideWindow);
    // The window is told only of changes, which keeps repeated calls cheap.
    if (show == systemCursorShown)
        return;
    if (screen.window != nullptr)
        screen.window->ShowSystemCursor(show);
    systemCursorShown = show;
}

void WindowsScreenManager::SetCursorLockState(int state)
{
    // While locking is not allowed, any requested state becomes 0, which frees the pointer. State
    // 1 pins it to the centre and state 2 keeps it within the window or picture.
    cursorLockState = cursorLockAllowed ? state : 0;
    PlatformWindow* window = screen.window;
    if (window == nullptr)
        return;
    const PlatformWindowRect rect = window->GetWindowRect();
    if (cursorLockState == 0)
        window->ClipCursor(nullptr);
    else if (cursorLockState == 1)
    {
        // The centre is half the sum of the left and right edges: a window at x = 100 with width
        // 800 gives (100 + 100 + 800) / 2 = 500.
        const int32_t x = (rect.x + rect.x + rect.width) / 2, y = (rect.y + rect.y + rect.height) / 2;
        window->SetCursorPosition(x, y);
        // A clip of one pixel holds the pointer where it was just placed; moving it without the
        // clip would let it drift away again.
        const PlatformWindowRect point{x, y, 1, 1};
        window->ClipCursor(&point);
    }
    else if (cursorLockState == 2)
    {
        // The image rectangle is relative to the window, so the window's corner is added. In full
        // screen this keeps the pointer off the black bars; in a window the whole frame is used.
        const PlatformWindowRect image{rect.x + screen.imageX, rect.y + screen.imageY, screen.imageWidth,
                                       screen.imageHeight};
        window->ClipCursor(screen.fullscreen ? &image : &rect);
    }
}

// The OpenGL downscale path: a smaller full-screen resolution renders off
// screen and is copied into the image rectangle at presentation.

void WindowsScreenManager::SetupDownscale()
{
    ScreenDeviceInterface& device = Device();
    // One smaller side is enough: 1280x720 in a 1920x1080 full-screen window renders to an
    // off-screen target of 1280x720.
    if (screen.fullscreen && (screen.width < screen.windowWidth || screen.height < screen.windowHeight))
    {
        if (!screen.stereo)
        {
            // The previous targets go first, since their size or colour space may no longer match.
            device.ReleaseDownscaleTargets(false);
            device.CreateDownscaleTargets(screen.width, screen.height, device.IsLinearColorSpace());
            screen.downscaleActive = true;
            return;
        }
        LogPlayerMessage("OpenGL quad buffer rendering only support native full screen resolution. Disabling "
                         "downscaling.");
    }
    // Reached at native size, in a window or with stereo. If the last mode was downscaled, drawing
    // has to be pointed back at the window's own framebuffer.
    if (screen.downscaleActive)
    {
        device.BindDefaultFramebuffer();
        screen.downscaleActive = false;
    }
}

void WindowsScreenManager::PresentDownscaled()
{
    ScreenDeviceInterface& device = Device();
    // Without an off-screen target the frame was drawn directly and there is nothing to copy.
    if (!device.HasDownscaleTarget())
        return;
    device.AcquireThreadOwnership();
    device.BlitDownscaled(screen.width, screen.height,
                          PlatformWindowRect{screen.imageX, screen.imageY, screen.imageWidth, screen.imageHeight});
    device.Clear(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
    device.BindDefaultFramebuffer();
    device.ReleaseThreadOwnership();
}

// The mode switch and its fallbacks.

bool ScreenWindowState::SwitchMode(int type, int32_t wantedWidth, int32_t wantedHeight, bool wantFullscreen,
                                   bool exclusive, bool wantStereo, int32_t preferredRefreshRate,
                                   bool multiDisplayActive, int32_t values[3])
{
    // The monitor is stored only on the way from a window to full screen. A change of resolution
    // within full screen keeps the earlier choice.
    if (!fullscreen && wantFullscreen)
        PlayerPrefsSetInt("SorviSelectMonitor", FindMonitorUnderWindow());
    RefreshModeList();
    const PlatformWindowRect monitor = GetSelectedMonitorRect();
    const bool wasFullscreen = fullscreen;
    // The mode list matters to exclusive full screen and OpenGL. Other devices start at 0, so one
    // failure ends their walk down the list and moves on to the next fallback.
    const int start =
        (exclusive || IsOpenGLDeviceType(type)) ? FindBestModeIndex(wantedWidth, wantedHeight, wantFullscreen) : 0;
    int index = start;
    ScreenDeviceInterface& device = Device();
    const int32_t vSync = PlayerRenderingSeam()->GetVSyncCount();
    // Each pass sets up the whole state and tests it. On failure it tries lower modes while in
    // full screen, then starts again without stereo, then in a window. From index 2 in full-screen
    // stereo that means modes 2, 1, 0 with stereo, 2, 1, 0 without, and one windowed attempt.
    for (;;)
    {
        int32_t w = wantedWidth, h = wantedHeight;
        int32_t refresh = 0;
        // An exclusive switch must use a size the monitor lists, so the mode's size replaces the
        // requested one. Otherwise the refresh rate stays 0 in the device request.
        if (exclusive && index >= 0 && index < int(modes.size()))
        {
            w = modes[index].width;
            h = modes[index].height;
            refresh = ChooseRefreshRate(index, preferredRefreshRate);
        }
        else if (!exclusive)
        {
            // Full screen is limited to one monitor, while a window may spread over the whole
            // virtual desktop.
            w = std::min(w, wantFullscreen ? monitor.width : virtualWidth);
            h = std::min(h, wantFullscreen ? monitor.height : virtualHeight);
        }
        int32_t newWindowWidth = w, newWindowHeight = h;
        imageX = imageY = 0;
        imageWidth = w;
        imageHeight = h;
        scaleX = scaleY = 1.0f;
        if (wantFullscreen && !exclusive)
        {
            newWindowWidth = monitor.width;
            newWindowHeight = monitor.height;
            imageWidth = monitor.width;
            imageHeight = monitor.height;
            // The monitor's aspect ratio divided by that of the wanted size: below 1 the picture
            // is relatively wider than the monitor, above 1 it is narrower, and exactly 1 fills
            // the screen.
            const float ratio = (float(monitor.width) / float(monitor.height)) / (float(w) / float(h));
            if (ratio < 1.0f)
            {
                // Bars go above and below. For 1280x720 on a 1280x1024 monitor the ratio is 0.703,
                // so the picture is 720 lines high with a pad of 152 on both sides. Taking the
                // height from the pad keeps the bars equal when the remainder is odd.
                const int32_t scaled = int32_t(std::floor(float(monitor.height) * ratio + 0.5f));
                const int32_t pad = (monitor.height - scaled) / 2;
                imageY = pad;
                imageHeight = monitor.height - 2 * pad;
            }
            else if (ratio > 1.0f)
            {
                // Bars go left and right. For 1024x768 on 1920x1080 the ratio is 1.333, so the
                // picture is 1440 wide and starts at x = 240.
                const int32_t scaled = int32_t(std::floor(float(monitor.width) / ratio + 0.5f));
                const int32_t pad = (monitor.width - scaled) / 2;
                imageX = pad;
                imageWidth = monitor.width - 2 * pad;
            }
            // Rendered pixels per pixel of the picture on the monitor; in the 1024x768 case both
            // are 1024 / 1440, about 0.71.
            scaleX = float(w) / float(imageWidth);
            scaleY = float(h) / float(imageHeight);
        }
        windowWidth = newWindowWidth;
        windowHeight = newWindowHeight;
        // The full-screen state from before the loop is passed on each attempt, because the
        // fullscreen field already holds the last attempt's value by the second pass.
        ApplyWindowMode(wasFullscreen, wantFullscreen, exclusive, windowWidth, windowHeight,
                        multiDisplayActive ? 15 : 7, multiDisplayActive);
        // These fields are written before the test below, so after a false result they describe
        // the last attempt and not the state before the call.
        width = w;
        height = h;
        if (!wantFullscreen)
        {
            // The windowed size is left alone in full screen, so it still holds the last size used
            // in a window.
            windowedWidth = w;
            windowedHeight = h;
        }
        fullscreen = wantFullscreen;
        stereo = wantStereo;
        bool switched = false;
        if (IsOpenGLDeviceType(type))
            switched = TestDisplayMode(index, preferredRefreshRate);
        else if (type == kScreenRendererD3D9 || type == kScreenRendererD3D11 || type == kScreenRendererD3D12 ||
                 type == kScreenRendererVulkan)
        {
            // Direct3D 9 is never asked for stereo here, even though the stereo field keeps the
            // requested value.
            const DeviceResolutionRequest request{
                window, windowWidth, windowHeight, width,
                height, refresh,     exclusive,    type == kScreenRendererD3D9 ? false : stereo,
                vSync};
            switched = device.SetResolution(type, request, values);
        }
        if (switched)
            return true;
        LogPlayerMessage("Switching to resolution %dx%d failed, trying lower one", w, h);
        const int old = index--;
        if (old != 0 && wantFullscreen)
            continue;
        if (wantStereo)
        {
            wantStereo = false;
            index = start;
            continue;
        }
        if (wantFullscreen)
        {
            wantFullscreen = false;
            index = start;
            continue;
        }
        LogPlayerMessage("All resolution switches have failed");
        return false;
    }
}

// The process's screen manager.

void CreateScreenManager()
{
    // A second call keeps the existing manager, so references held to it stay valid.
    if (s_ScreenManager == nullptr)
        s_ScreenManager = new WindowsScreenManager();
}

void DestroyScreenManager()
{
    // Deleting null does nothing, so this may be called twice. Clearing the pointer lets
    // CreateScreenManager build a new manager later.
    delete s_ScreenManager;
    s_ScreenManager = nullptr;
}

WindowsScreenManager* GetScreenManager()
{
    return s_ScreenManager;
}

int FindNearestResolution(const Resolution* resolutions, int count, int width, int height)
{
    int best = -1;
    int64_t bestDistance = 0;
    for (int i = 0; i < count; ++i)
    {
        // Uses the same measure and tie rule as ScreenManager::FindClosestResolution, but on a
        // plain array and returning just the index; a count of 0 gives -1, which must not be used
        // as an index.
        const int64_t distance =
            std::llabs(int64_t(resolutions[i].width) - width) + std::llabs(int64_t(resolutions[i].height) - height);
        if (best < 0 || distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}
