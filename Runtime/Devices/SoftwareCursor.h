#pragma once

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Rect.h"

class Texture;

// What drawing the software cursor needs of the screen and of the GUI's
// texture drawing, filled by them at start-up. Without a visibility query the
// cursor counts as hidden; without drawing nothing is drawn.
struct SoftwareCursorDrawing
{
    bool (*isCursorVisible)() = nullptr;
    void (*getTextureSize)(Texture* texture, int& width, int& height) = nullptr;
    // Draws the texture into the rectangle in window pixels with the pixel
    // projection, then restores the device matrices.
    void (*drawTexture)(Texture* texture, const Rectf& rectangle, const ColorRGBA& colour) = nullptr;
};
void SetSoftwareCursorDrawing(const SoftwareCursorDrawing& drawing);

// Draws the cursor module's software cursor texture at the input manager's
// mouse position, offset by its hot spot, when the cursor is visible.
void DrawSoftwareCursor();
