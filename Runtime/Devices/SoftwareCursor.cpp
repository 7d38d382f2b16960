#include "Runtime/Devices/SoftwareCursor.h"

#include <cmath>

#include "Runtime/Devices/InputManager.h"
#include "Runtime/Shell/Linux/Cursors.h"

namespace
{
SoftwareCursorDrawing s_Drawing;
} // namespace

void SetSoftwareCursorDrawing(const SoftwareCursorDrawing& drawing)
{
    s_Drawing = drawing;
}

void DrawSoftwareCursor()
{
    Texture* texture = GetCurrentCursorTexture();
    const InputManager* input = GetInputManager();
    if (texture == nullptr || input == nullptr || s_Drawing.isCursorVisible == nullptr ||
        !s_Drawing.isCursorVisible() || s_Drawing.drawTexture == nullptr || s_Drawing.getTextureSize == nullptr)
        return;
    float hotX = 0.0f;
    float hotY = 0.0f;
    GetCurrentCursorHotspot(hotX, hotY);
    int width = 0;
    int height = 0;
    s_Drawing.getTextureSize(texture, width, height);
    // The texture hangs down from the hot spot: a negative height.
    const Rectf rectangle(std::trunc(input->mousePosition[0] - hotX), std::trunc(input->mousePosition[1] + hotY),
                          static_cast<float>(width), -static_cast<float>(height));
    s_Drawing.drawTexture(texture, rectangle, ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
}
