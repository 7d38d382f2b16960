#include "Runtime/Shell/Loop/PlayerPresentation.h"
#include "Runtime/Shell/Services/PlayerServices.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Shell/Window/Displays.h"
#include "Runtime/Shell/Loop/MainWindow.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
// A rendered frame waits to be presented.
bool s_PresentPending = true;

// The game window is the screen manager's.
bool IsMainWindowVisible()
{
    const WindowsScreenManager* screen = GetScreenManager();
    return screen != nullptr && screen->GetWindow() != nullptr && !IsWindowMinimised();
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
    RunPlayerLoopDisplayHook(PlayerLoopHook::kGUIDisplay, displayIndex);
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
    RunPlayerLoopDisplayHook(PlayerLoopHook::kCanvasDisplay, displayIndex);
    RenderDisplayOverlays(displayIndex);
    // Stereo output draws the overlays once per eye; no device of this build
    // has a second swap-chain entry to select, so both passes share the target.
    if (screen != nullptr && screen->IsStereoscopic())
        RenderDisplayOverlays(displayIndex);
}

void FinishFrameRendering()
{
    PlayerFrameDeviceSeam()->FinishFrameRendering();
    s_PresentPending = true;
}
} // namespace

SORVI_DEFINE_SEAM(PlayerFrameDeviceSeam, PlayerFrameDeviceInterface, NullPlayerFrameDeviceInterface, Shell, kRequired)
SORVI_DEFINE_SEAM(PlayerFrameRenderingSeam, PlayerFrameRenderingInterface, NullPlayerFrameRenderingInterface, Shell,
                  kRequired)

bool IsPresentPending()
{
    return s_PresentPending;
}

void ResetPresentationState()
{
    s_PresentPending = true;
}

void PresentFrame()
{
    PlayerFrameDeviceInterface& device = PlayerFrameDeviceSeam().Get();
    device.EndFrame();
    // A full-screen frame drawn below the window's size (only the OpenGL
    // devices make the downscale target) is scaled into the window first.
    WindowsScreenManager* screen = GetScreenManager();
    if (screen != nullptr && screen->IsFullscreen())
        screen->PresentDownscaled();
    device.Present();
    s_PresentPending = false;
}

bool RenderAllDisplays()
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
    FinishFrameRendering();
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
    // Paused: the loop does not run, so the repaint presents what it drew.
    if (RenderAllDisplays())
        PresentFrame();
}

void CursorInsideWindowPhase()
{
    if (!IsBatchMode())
        UpdateCursorInsideWindow();
}

void RenderAllDisplaysPhase()
{
    if (IsGameRunning() && !IsBatchMode())
        RenderAllDisplays();
}

// The frame's one present. In batch mode only a device with back buffers of
// its own presents (see below). Outside batch mode, while the game runs, the
// device's frame ends here; the frame rendered at order 90 is presented when
// it is still pending (a lost device rendered none) and the main window is
// visible (a minimised or closed window shows nothing). A paused player runs
// no frames: its window repaint presents on its own (PaintMainWindowFrame).
void PresentAfterEndFramePhase()
{
    if (!IsGameRunning())
        return;
    if (IsBatchMode())
    {
        // A Direct3D or Vulkan device submits a frame's work and recycles
        // its memory at present: the frame its back buffers hold is presented
        // (to no display), lest every frame of the run wait for the last one.
        WindowsScreenManager* screen = GetScreenManager();
        if (screen != nullptr && screen->DeviceKeepsOwnBackBuffers())
            PresentFrame();
        return;
    }
    if (s_PresentPending && IsMainWindowVisible())
        PresentFrame();
    else
        PlayerFrameDeviceSeam()->EndFrame();
}

void ApplyRequestedResolutionPhase()
{
    WindowsScreenManager* screen = GetScreenManager();
    // A frame still pending was drawn at the old size.
    if (screen != nullptr && screen->ApplyRequestedResolution())
        s_PresentPending = false;
}
