#include "Runtime/Shell/PlayerPresentation.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Shell/Displays.h"
#include "Runtime/Shell/MainWindow.h"
#include "Runtime/Shell/PlayerLoop.h"
#include "Runtime/Shell/PlayerLoopPhases.h"
#include "Runtime/Shell/ScreenManager.h"
#include "Runtime/Shell/Screenshots.h"

namespace
{
PlayerFrameHooks s_Hooks;
bool s_PresentPending = true;
bool s_PresentAllowed = true;

int PresentMode()
{
    return s_Hooks.presentMode != nullptr ? s_Hooks.presentMode() : 0;
}

// The game window is the screen manager's.
bool IsMainWindowVisible()
{
    const WindowsScreenManager* screen = GetScreenManager();
    return screen != nullptr && screen->GetWindow() != nullptr && !IsWindowMinimised();
}

void PresentIfVisible()
{
    if (IsMainWindowVisible())
        PresentFrame();
}

// While the device reports an invalid state it is asked to recover.
bool EnsureDeviceValid()
{
    if (s_Hooks.isDeviceValid == nullptr)
        return false;
    while (!s_Hooks.isDeviceValid())
    {
        if (s_Hooks.recoverDevice == nullptr || !s_Hooks.recoverDevice())
        {
            LogString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
            return false;
        }
    }
    return true;
}

// The overlays of one display pass: the immediate-mode GUI, over display 0
// the software cursor, and the development-build marker, drawn without sRGB
// writes.
void RenderDisplayOverlays(int displayIndex)
{
    const bool srgb = s_Hooks.getSRGBWrite != nullptr && s_Hooks.getSRGBWrite();
    if (s_Hooks.setSRGBWrite != nullptr)
        s_Hooks.setSRGBWrite(false);
    RunPlayerLoopDisplayHook(8, displayIndex);
    if (displayIndex == 0 && s_Hooks.drawSoftwareCursor != nullptr)
        s_Hooks.drawSoftwareCursor();
    if (s_Hooks.drawDevelopmentBuildMarker != nullptr)
        s_Hooks.drawDevelopmentBuildMarker();
    if (s_Hooks.setSRGBWrite != nullptr)
        s_Hooks.setSRGBWrite(srgb);
}

void RenderDisplay(int displayIndex, WindowsScreenManager* screen)
{
    if (screen != nullptr)
        screen->SetCurrentDisplay(displayIndex);
    const bool rendered = s_Hooks.renderDisplayCameras != nullptr && s_Hooks.renderDisplayCameras(displayIndex);
    if (!rendered && s_Hooks.clearDisplay != nullptr)
        s_Hooks.clearDisplay(); // no camera drew this display: a defined, cleared frame
    RunPlayerLoopDisplayHook(7, displayIndex);
    RenderDisplayOverlays(displayIndex);
    // Stereo output draws the overlays once per eye; no device of this build
    // has a second swap-chain entry to select, so both passes share the target.
    if (screen != nullptr && screen->IsStereoscopic())
        RenderDisplayOverlays(displayIndex);
}

void FinishFrameRendering(bool presentNow)
{
    if (s_Hooks.finishFrameRendering != nullptr)
        s_Hooks.finishFrameRendering();
    s_PresentPending = true;
    if (!presentNow)
        return;
    if (s_Hooks.endFrame != nullptr)
        s_Hooks.endFrame();
    PresentFrame();
}
} // namespace

void SetPlayerFrameHooks(const PlayerFrameHooks& hooks)
{
    s_Hooks = hooks;
}

const PlayerFrameHooks& GetPlayerFrameHooks()
{
    return s_Hooks;
}

bool IsPresentPending()
{
    return s_PresentPending;
}

bool IsPresentAllowed()
{
    return s_PresentAllowed;
}

void ResetPresentationState()
{
    s_PresentPending = true;
    s_PresentAllowed = true;
}

void PresentFrame()
{
    if (s_Hooks.present != nullptr)
        s_Hooks.present();
    s_PresentPending = false;
}

bool RenderAllDisplays(bool presentNow)
{
    if (!EnsureDeviceValid())
        return false;
    if (s_Hooks.renderOffscreenCameras != nullptr)
        s_Hooks.renderOffscreenCameras();
    if (s_Hooks.beginFrame != nullptr && (s_Hooks.isInsideFrame == nullptr || !s_Hooks.isInsideFrame()))
        s_Hooks.beginFrame();
    WindowsScreenManager* screen = GetScreenManager();
    const int count = GetDisplayCount();
    for (int i = 0; i < (count > 0 ? count : 1); ++i)
        if (IsDisplayActive(i))
            RenderDisplay(i, screen);
    FinishFrameRendering(presentNow);
    if (screen != nullptr)
        screen->SetCurrentDisplay(0);
    return true;
}

void PaintMainWindowFrame(bool)
{
    // The splash screen does not exist here, so a paint during the first
    // scene's load draws the same cleared frame as any other.
    RenderAllDisplays(true);
}

void CursorInsideWindowPhase()
{
    if (!IsBatchMode())
        UpdateCursorInsideWindow();
}

void PresentPendingFramePhase()
{
    if (!IsBatchMode() && PresentMode() == 0 && s_PresentPending && IsMainWindowVisible())
        PresentFrame();
}

void RenderAllDisplaysPhase()
{
    if (IsGameRunning() && !IsBatchMode())
        RenderAllDisplays(false);
}

void ScreenshotPhase()
{
    if (IsGameRunning())
        ProcessPendingScreenshot();
}

void PresentAfterEndFramePhase()
{
    if (!IsGameRunning() || IsBatchMode())
        return;
    if (s_Hooks.endFrame != nullptr)
        s_Hooks.endFrame();
    if (PresentMode() == 0)
    {
        if (s_PresentAllowed)
            PresentIfVisible();
    }
    else if (IsMainWindowVisible())
        PresentFrame();
    s_PresentAllowed = false;
}

void ApplyRequestedResolutionPhase()
{
    WindowsScreenManager* screen = GetScreenManager();
    if (screen != nullptr && screen->ApplyRequestedResolution())
    {
        s_PresentPending = false;
        s_PresentAllowed = true;
    }
}
