#pragma once

#include "Runtime/Foundation/Registry/Seam.h"

// The player loop's window rows outside batch mode: the pointer over the game
// area, rendering every active display, presenting the frame (in one row
// only) and applying a requested resolution, with the one flag between them:
// whether a rendered frame waits to be presented.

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
void CursorInsideWindowPhase();       // UpdateCursorInsideWindow
void RenderAllDisplaysPhase();        // RenderAllDisplays
void PresentAfterEndFramePhase();     // PresentAfterEndFrame: the frame's one present
void ApplyRequestedResolutionPhase(); // ApplyRequestedResolution

// Renders every active display and leaves the frame pending: false when the
// device was lost and the frame was skipped.
bool RenderAllDisplays();
// Ends the device's frame, presents it and clears the pending flag.
void PresentFrame();
// One frame drawn and presented for a paint request of the paused main
// window (the splash alone while the first scene loads behind it).
void PaintMainWindowFrame(bool firstSceneLoading);

// Whether a rendered frame waits to be presented.
bool IsPresentPending();
void ResetPresentationState();
