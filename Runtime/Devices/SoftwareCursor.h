#pragma once

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Registry/Seam.h"

class Texture;

// What drawing the software cursor needs of the GUI's texture drawing,
// installed by the rendering area when it registers; without it nothing is
// drawn. Whether the cursor is visible comes from the screen manager.
class SoftwareCursorDrawingInterface
{
public:
    virtual void GetTextureSize(Texture& texture, int& width, int& height) = 0;
    // Draws the texture into the rectangle in window pixels with the pixel
    // projection, then restores the device matrices.
    virtual void DrawTexture(Texture& texture, const Rectf& rectangle, const ColorRGBA& colour) = 0;

protected:
    ~SoftwareCursorDrawingInterface() = default;
};

class NullSoftwareCursorDrawingInterface final : public SoftwareCursorDrawingInterface
{
public:
    void GetTextureSize(Texture&, int& width, int& height) override { width = height = 0; }
    void DrawTexture(Texture&, const Rectf&, const ColorRGBA&) override {}
};

Seam<SoftwareCursorDrawingInterface>& SoftwareCursorDrawingSeam();

// Draws the cursor module's software cursor texture at the input manager's
// mouse position, offset by its hot spot, when the screen manager reports the
// cursor visible.
void DrawSoftwareCursor();
