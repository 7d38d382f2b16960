#pragma once

class Camera;

// The frame's camera loop, at the top of rendering: it walks the camera
// registry's lists (off-screen, then one display's) and for each enabled
// camera joins its stack, culls it and renders it through the built-in
// loops, unless the scriptable pipeline takes the display or the camera.
// The registry below keeps only the lists and the current camera.
//
// The steps the loop takes per camera and per display; the player's are
// the default ones, a test overrides them to record the walk.
class CameraFrameSteps
{
public:
    virtual ~CameraFrameSteps() = default;
    // The render state of the camera's stack (cameras that share one form a
    // group, rendered together) and the group's end.
    virtual void* JoinStack(Camera& camera);
    virtual void FinishStack(void* state);
    // Culls the camera into a fresh cull result and renders it into its
    // stack's target.
    virtual void CullAndRender(Camera& camera);
    // Offers a display's cameras to the scriptable pipeline; false when none
    // is installed or it declines.
    virtual bool RenderScripted(Camera* const* cameras, int count);
};

CameraFrameSteps& PlayerCameraFrameSteps();

using CameraFrameCallback = void (*)(Camera& camera);

// The off-screen cameras, then the realtime reflection probes' step.
void RenderOffscreenCameras(CameraFrameSteps& steps);
// One display's cameras: the scriptable pipeline when it takes them, else
// each enabled camera of the display in list order, grouped by stack, with
// the callback after each; true when the pipeline took the display or a
// camera rendered.
bool RenderDisplayCameras(int display, CameraFrameSteps& steps, CameraFrameCallback callback = nullptr);

// The player's frame: the off-screen cameras with the shader repairs queued
// since the last frame, and one display's cameras.
void RenderFrameOffscreenCameras();
bool RenderFrameDisplayCameras(int displayIndex);

// The camera's cull and render as the frame's loop runs them, with the
// scriptable pipeline's hand-off.
void CullAndRenderCameraOnce(Camera& camera);
