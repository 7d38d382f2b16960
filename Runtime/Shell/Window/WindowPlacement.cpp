// The game window's style, position and size in each screen mode, and the
// back buffer following a window the user resizes.
#include <algorithm>

#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Shell/Window/Displays.h"
#include "Runtime/Shell/Services/PlayerCommandLine.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/System/PlayerStrings.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
// True only while OnWindowSized passes a size on to the screen manager. ApplyWindowMode reads it
// so that it doesn't reposition a window that is being resized.
bool s_UserResizing = false;

bool ParentIsDelayed()
{
    // Only the option's first value is looked at, and its case doesn't matter.
    const std::vector<String> values = GetCommandLineArgumentValues(CommandLineOption::ParentHWND);
    return !values.empty() && EqualsNoCase(values.front(), "delayed");
}

bool StaysHidden()
{
    return HasCommandLineArgument(CommandLineOption::NScreenId) ||
           HasCommandLineArgument(CommandLineOption::HideWindow) || ParentIsDelayed();
}
} // namespace

bool IsUserResizing()
{
    return s_UserResizing;
}

void ScreenWindowState::ApplyWindowMode(bool wasFullscreen, bool wantFullscreen, bool exclusive, int32_t newWindowWidth,
                                        int32_t newWindowHeight, int flags, bool multiDisplayActive)
{
    // Bit 8 in flags forces the whole pass even when neither the mode nor the size changes.
    if (wantFullscreen == wasFullscreen && newWindowWidth == width && newWindowHeight == height && (flags & 8) == 0)
        return;
    if (window == nullptr)
        return;
    if (!wantFullscreen)
    {
        // Only windowed sizes are capped to the virtual size; a fullscreen request keeps the size
        // asked for.
        newWindowWidth = std::min(newWindowWidth, virtualWidth);
        newWindowHeight = std::min(newWindowHeight, virtualHeight);
    }
    // The style goes first because PositionWindow reads it back from the window to adjust the
    // size.
    if ((flags & 4) != 0)
        SetWindowStyle(wantFullscreen, multiDisplayActive);
    // Bit 1 asks for positioning, and fullscreen needs bit 2 as well: flags of 1 place a window
    // but not a fullscreen one, flags of 3 place both. During a user's resize a windowed placement
    // is skipped.
    if ((flags & 1) != 0 && ((wantFullscreen && (flags & 2) != 0) || (!wantFullscreen && !s_UserResizing)))
        PositionWindow(newWindowWidth, newWindowHeight, wantFullscreen, exclusive);
    // Desktop composition of the frame is the window manager's here: there
    // is no non-client rendering policy to restore.
    if (!(HasCommandLineArgument(CommandLineOption::NScreenId) &&
          !HasCommandLineArgument(CommandLineOption::HideWindow)))
        window->BringToForeground();
}

void ScreenWindowState::SetWindowStyle(bool wantFullscreen, bool multiDisplayActive)
{
    // A window inside a parent keeps the style it has.
    if (window == nullptr || window->HasParent())
        return;
    if (multiDisplayActive)
    {
        window->SetStyle(kWindowStylePopup | kWindowStyleVisible);
        return;
    }
    const uint32_t frame = GetWindowedStyle();
    const uint32_t current = window->GetStyle();
    uint32_t style;
    // Both branches start from the current style, so unrelated bits survive. The sizing frame and
    // maximise box are cleared first, and a windowed style has them afterwards only if
    // GetWindowedStyle includes them.
    if (wantFullscreen || GetPlayerCommandLineValues().popupWindow)
        style = (current & ~(kWindowStyleThickFrame | kWindowStyleMaximizeBox | frame)) | kWindowStylePopup;
    else
        style = frame | (current & ~(kWindowStylePopup | kWindowStyleThickFrame | kWindowStyleMaximizeBox));
    window->SetStyle(style);
}

void ScreenWindowState::PositionWindow(int32_t clientWidth, int32_t clientHeight, bool wantFullscreen, bool exclusive)
{
    const PlatformWindowRect target =
        exclusive ? PlatformWindowRect{0, 0, desktopWidth, desktopHeight} : GetSelectedMonitorRect();
    int32_t w = clientWidth, h = clientHeight;
    if (wantFullscreen && !exclusive)
    {
        w = target.width;
        h = target.height;
    }
    window->AdjustWindowSize(window->GetStyle(), w, h);
    int32_t x = target.x + (target.width - w) / 2;
    int32_t y = target.y + (target.height - h) / 2;
    // With the target at 0, a 2000 wide window on a 1920 wide monitor would centre to -40;
    // starting at 0 keeps its left edge visible.
    if (!wantFullscreen && w > target.width)
        x = 0;
    if (!wantFullscreen && h > target.height)
        y = 0;
    const PlayerSettings* settings = GetPlayerSettings();
    int32_t order = kWindowZOrderNotTopmost;
    if (wantFullscreen)
        order = settings != nullptr && settings->visibleInBackground ? kWindowZOrderTop : kWindowZOrderTopmost;
    // A minimised or maximised window is brought back to normal before it is given the fullscreen
    // rectangle.
    if (wantFullscreen && window->IsMinimisedOrMaximised())
        window->RestoreNormal();
    window->SetPlacement(PlatformWindowRect{x, y, w, h}, order, !StaysHidden());
}

void OnWindowSized(PlatformWindow* window, int32_t clientWidth, int32_t clientHeight)
{
    // A size of 0 is raised to 1, so the manager is never handed an empty client area.
    clientWidth = std::max(clientWidth, 1);
    clientHeight = std::max(clientHeight, 1);
    WindowsScreenManager* manager = GetScreenManager();
    if (manager == nullptr || manager->GetWindow() != window)
        return;
    // In windowed mode a notification that repeats the known size stops here.
    if (!manager->IsFullscreen() && clientWidth == manager->GetWidth() && clientHeight == manager->GetHeight())
        return;
    if (ScreenDeviceSeam().Get().GetRendererType() == kScreenRendererD3D9 && GetActivatedSecondaryDisplays() > 0)
        return;
    // The earlier value is put back rather than false, so a nested size notification doesn't clear
    // the flag while the outer one is still running.
    const bool previous = s_UserResizing;
    s_UserResizing = true;
    manager->OnWindowResized(clientWidth, clientHeight);
    s_UserResizing = previous;
}
