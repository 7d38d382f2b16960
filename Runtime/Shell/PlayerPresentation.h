#pragma once

// The player loop's window rows outside batch mode: the pointer over the game
// area, rendering every active display, the screenshot capture, presenting
// the frame and applying a requested resolution, with the presentation
// bookkeeping between them.

// What presentation asks of the graphics device and of rendering; the device
// layer fills the device entries at start-up, the rendering area the camera
// entries. An unset entry means the area is not in this program.
struct PlayerFrameHooks
{
    // Graphics device.
    bool (*isDeviceValid)() = nullptr;
    // Asks an invalid device to recover; false when it cannot.
    bool (*recoverDevice)() = nullptr;
    bool (*isInsideFrame)() = nullptr;
    void (*beginFrame)() = nullptr;
    void (*endFrame)() = nullptr;
    void (*present)() = nullptr;
    // 0: the main thread presents; 1: the device presents at end of frame.
    int (*presentMode)() = nullptr;
    bool (*getSRGBWrite)() = nullptr;
    void (*setSRGBWrite)(bool on) = nullptr;
    // The device's part of finishing the frame's rendering: dynamic batching
    // flushed, the back buffer made the active target again.
    void (*finishFrameRendering)() = nullptr;
    // Clears the display's back buffer; used while nothing renders cameras.
    void (*clearDisplay)() = nullptr;

    // Rendering: the off-screen cameras, then the cameras of one display
    // (false when no camera rendered it, which is then cleared) and the
    // software cursor over display 0.
    void (*renderOffscreenCameras)() = nullptr;
    bool (*renderDisplayCameras)(int displayIndex) = nullptr;
    void (*drawSoftwareCursor)() = nullptr;
    // The development-build marker over each display (each eye in stereo).
    void (*drawDevelopmentBuildMarker)() = nullptr;
};
void SetPlayerFrameHooks(const PlayerFrameHooks& hooks);
const PlayerFrameHooks& GetPlayerFrameHooks();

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
