#pragma once

class Camera;
class Canvas;
class Material;

// The material canvases draw with when a renderer names none: "UI/Default"
// (the error shader when it is missing), made on first request; they live
// until the object teardown.
Material* GetDefaultCanvasMaterial();
Material* GetETC1SupportedCanvasMaterial();

// Draws every overlay canvas of the display after its cameras.
void RenderCanvasOverlays(int display);

// A world canvas is drawn by every camera, a camera canvas only by its own, an overlay by none.
bool IsCanvasDrawnByCamera(const Canvas& canvas, const Camera& camera);

// Hands the camera and world canvases to the cameras as intermediate renderers: kinds bit 2 the
// cameras that render into textures, bit 1 the on-screen ones.
void SubmitCanvasesToCameras(int kinds);
// The same for one camera that renders by itself.
void SubmitCanvasesToCamera(Camera& camera);
