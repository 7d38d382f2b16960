#pragma once

class Camera;

// The camera registry's rendering hooks: the camera's stack grouping,
// culling and rendering (from the area's registration).
void InstallCameraRenderHooks();
// The render targets' current-camera query (with the camera's class).
void InstallCurrentCameraQuery();
// Culls the camera into a fresh cull result and renders it into its stack's
// target; what the registry calls per camera.
void CullAndRenderCameraOnce(Camera& camera);
// The player frame's rendering: the off-screen cameras (once per frame, with
// the shader repairs queued since the last frame), and one display's cameras;
// false when no camera rendered the display.
void RenderFrameOffscreenCameras();
bool RenderFrameDisplayCameras(int displayIndex);
