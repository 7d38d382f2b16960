#pragma once

class Material;

// The material canvases draw with when a renderer names none: "UI/Default"
// (the error shader when it is missing), made on first request; they live
// until the object teardown.
Material* GetDefaultCanvasMaterial();
Material* GetETC1SupportedCanvasMaterial();

// Draws every overlay canvas of the display after its cameras.
void RenderCanvasOverlays(int display);
