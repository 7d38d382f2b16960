#pragma once

class Camera;

// Fills the camera registry's rendering hooks with the camera's stack
// grouping, culling and rendering, and the render targets' current-camera
// query.
void InstallCameraRenderingHooks();
// Culls the camera into a fresh cull result and renders it into its stack's
// target; what the registry calls per camera.
void CullAndRenderCameraOnce(Camera& camera);
// The player frame's rendering: the off-screen cameras (once per frame, with
// the shader repairs queued since the last frame), and one display's cameras;
// false when no camera rendered the display.
void RenderFrameOffscreenCameras();
bool RenderFrameDisplayCameras(int displayIndex);
