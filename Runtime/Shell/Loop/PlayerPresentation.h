#pragma once

#include "Runtime/Foundation/Registry/Seam.h"

// The player loop's window rows outside batch mode: the pointer over the game
// area, rendering every active display, the screenshot capture, presenting
// the frame and applying a requested resolution, with the presentation
// bookkeeping between them.

// What presentation asks of the graphics device; the device layer installs
// its own at the scene level. Without one nothing renders or presents.
class PlayerFrameDeviceInterface
{
public:
    virtual bool IsDeviceValid() = 0;
    // Asks an invalid device to recover; false when it cannot.
    virtual bool RecoverDevice() = 0;
    virtual bool IsInsideFrame() = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void Present() = 0;
    // 0: the main thread presents; 1: the device presents at end of frame.
    virtual int PresentMode() = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetSRGBWrite(bool on) = 0;
    // The device's part of finishing the frame's rendering: dynamic batching
    // flushed, the back buffer made the active target again.
    virtual void FinishFrameRendering() = 0;
    // Clears the display's back buffer; used while nothing renders cameras.
    virtual void ClearDisplay() = 0;

protected:
    ~PlayerFrameDeviceInterface() = default;
};

class NullPlayerFrameDeviceInterface final : public PlayerFrameDeviceInterface
{
public:
    bool IsDeviceValid() override { return false; }
    bool RecoverDevice() override { return false; }
    bool IsInsideFrame() override { return false; }
    void BeginFrame() override {}
    void EndFrame() override {}
    void Present() override {}
    int PresentMode() override { return 0; }
    bool GetSRGBWrite() override { return false; }
    void SetSRGBWrite(bool on) override { (void)on; }
    void FinishFrameRendering() override {}
    void ClearDisplay() override {}
};

Seam<PlayerFrameDeviceInterface>& PlayerFrameDeviceSeam();

// What presentation asks of rendering: the off-screen cameras, then the
// cameras of one display (false when no camera rendered it, which is then
// cleared), the software cursor over display 0 and the development-build
// marker over each display (each eye in stereo).
class PlayerFrameRenderingInterface
{
public:
    virtual void RenderOffscreenCameras() = 0;
    virtual bool RenderDisplayCameras(int displayIndex) = 0;
    virtual void DrawSoftwareCursor() = 0;
    virtual void DrawDevelopmentBuildMarker() = 0;

protected:
    ~PlayerFrameRenderingInterface() = default;
};

class NullPlayerFrameRenderingInterface final : public PlayerFrameRenderingInterface
{
public:
    void RenderOffscreenCameras() override {}
    bool RenderDisplayCameras(int displayIndex) override
    {
        (void)displayIndex;
        return false;
    }
    void DrawSoftwareCursor() override {}
    void DrawDevelopmentBuildMarker() override {}
};

Seam<PlayerFrameRenderingInterface>& PlayerFrameRenderingSeam();

// The frame's rows (each does nothing in batch mode, the rendering and
// presenting rows nothing while the game is not running).
void CursorInsideWindowPhase();       // order 12
void PresentPendingFramePhase();      // order 15
void RenderAllDisplaysPhase();        // order 90
void ScreenshotPhase();               // order 93
void PresentAfterEndFramePhase();     // order 94
void ApplyRequestedResolutionPhase(); // order 97

// Renders every active display: false when the device was lost and the frame
// was skipped.
bool RenderAllDisplays(bool presentNow);
// Presents through the device and clears the pending flag.
void PresentFrame();
// One frame drawn for a paint request of the main window: the displays, then
// an immediate present.
void PaintMainWindowFrame(bool firstSceneLoading);

// Whether a rendered frame waits to be presented; whether the end of the
// frame may present (after a resolution change).
bool IsPresentPending();
bool IsPresentAllowed();
void ResetPresentationState();
