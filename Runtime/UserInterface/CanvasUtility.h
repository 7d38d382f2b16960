#pragma once

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"

class Canvas;

// One element the canvas batcher draws, as far as batch colours and clipping use it.
struct CanvasDrawInstruction
{
    ColorRGBA color{1, 1, 1, 1};
    // A further multiplier of the vertex alpha.
    float alphaFactor = 1.0f;
    bool clip = false;
    Rectf clipRect;
};

// The order in which the canvas manager sorts its canvases: true when a goes before b.
bool CompareCanvasOrder(const Canvas& a, const Canvas& b);

// The size of the display a canvas renders to: the rendering size of display
// n when it exists and is not 0, otherwise the size of the player's window or
// screen (zero while the shell has made no screen manager).
Vector2f GetTargetDisplaySize(int display);

// Whether two clip rectangles match within 0.000001 on x, y, width and height; NaN never matches.
bool ClipRectsMatch(const Rectf& a, const Rectf& b);

// The vertex colour of a draw instruction: the bytes tinted by the
// instruction's colour and alpha factor, in linear space when asked.
ColorRGBA ComputeBatchColor(const ColorRGBA32& bytes, const CanvasDrawInstruction& instruction, bool linear);
