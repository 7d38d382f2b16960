#pragma once

class Camera;

// Fills the camera registry's rendering hooks with the camera's stack
// grouping, culling and render set-up, and the render targets' current-camera
// query. Drawing the culled nodes is the render loop's; until it is there a
// camera's render ends after its set-up.
void InstallCameraRenderingHooks();
// Culls the camera into a fresh cull result and sets it up for rendering
// into its stack's target; what the registry calls per camera.
void CullAndSetUpCamera(Camera& camera);
