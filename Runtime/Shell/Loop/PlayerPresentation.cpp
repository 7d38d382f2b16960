#include "Runtime/Shell/Loop/PlayerPresentation.h"
#include "Runtime/Shell/Startup/PlayerServices.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Shell/Window/Displays.h"
#include "Runtime/Shell/Window/MainWindow.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Window/ScreenManager.h"
#include "Runtime/Shell/Window/Screenshots.h"

namespace
{
bool s_PresentPending = true;
bool s_PresentAllowed = true;

int PresentMode()
{
    return PlayerFrameDeviceSeam()->PresentMode();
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
    // Without a device layer nothing renders, and no device was lost.
    if (!PlayerFrameDeviceSeam().IsInstalled())
        return false;
    PlayerFrameDeviceInterface& device = PlayerFrameDeviceSeam().Get();
    while (!device.IsDeviceValid())
    {
        if (!device.RecoverDevice())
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
    PlayerFrameDeviceInterface& device = PlayerFrameDeviceSeam().Get();
    PlayerFrameRenderingInterface& rendering = PlayerFrameRenderingSeam().Get();
    const bool srgb = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    RunPlayerLoopDisplayHook(8, displayIndex);
    if (displayIndex == 0)
        rendering.DrawSoftwareCursor();
    rendering.DrawDevelopmentBuildMarker();
    device.SetSRGBWrite(srgb);
}

void RenderDisplay(int displayIndex, WindowsScreenManager* screen)
{
    if (screen != nullptr)
        screen->SetCurrentDisplay(displayIndex);
    if (!PlayerFrameRenderingSeam()->RenderDisplayCameras(displayIndex))
        PlayerFrameDeviceSeam()->ClearDisplay(); // no camera drew this display: a defined, cleared frame
    RunPlayerLoopDisplayHook(7, displayIndex);
    RenderDisplayOverlays(displayIndex);
    // Stereo output draws the overlays once per eye; no device of this build
    // has a second swap-chain entry to select, so both passes share the target.
    if (screen != nullptr && screen->IsStereoscopic())
        RenderDisplayOverlays(displayIndex);
}

void FinishFrameRendering(bool presentNow)
{
    PlayerFrameDeviceSeam()->FinishFrameRendering();
    s_PresentPending = true;
    if (!presentNow)
        return;
    PlayerFrameDeviceSeam()->EndFrame();
    PresentFrame();
}
} // namespace

SORVI_DEFINE_SEAM(PlayerFrameDeviceSeam, PlayerFrameDeviceInterface, NullPlayerFrameDeviceInterface, Shell, kRequired)
SORVI_DEFINE_SEAM(PlayerFrameRenderingSeam, PlayerFrameRenderingInterface, NullPlayerFrameRenderingInterface, Shell,
                  kRequired)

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
    PlayerFrameDeviceSeam()->Present();
    s_PresentPending = false;
}

bool RenderAllDisplays(bool presentNow)
{
    if (!EnsureDeviceValid())
        return false;
    PlayerFrameRenderingSeam()->RenderOffscreenCameras();
    PlayerFrameDeviceInterface& device = PlayerFrameDeviceSeam().Get();
    if (!device.IsInsideFrame())
        device.BeginFrame();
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

void PaintMainWindowFrame(bool firstSceneLoading)
{
    if (firstSceneLoading)
    {
        // The first scene is still loading behind the splash screen.
        PlayerSplashInterface& splash = PlayerSplashSeam().Get();
        splash.RenderSplashScreenFrame(!splash.IsSplashPastFirstStage());
        return;
    }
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
    PlayerFrameDeviceSeam()->EndFrame();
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
