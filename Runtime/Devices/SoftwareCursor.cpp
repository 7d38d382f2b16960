/*
 * Draws the current cursor texture at the mouse position through a drawing interface reached by a
 * seam. Each call fetches the texture, input manager and screen manager afresh and draws nothing
 * when one is null or the cursor is hidden.
 */
#include "Runtime/Devices/SoftwareCursor.h"

#include <cmath>

#include "Runtime/Devices/InputManager.h"
#include "Runtime/Shell/Window/Cursors.h"
#include "Runtime/Shell/Window/ScreenManager.h"

SORVI_DEFINE_SEAM(SoftwareCursorDrawingSeam, SoftwareCursorDrawingInterface, NullSoftwareCursorDrawingInterface,
                  Devices, kRequired)

void DrawSoftwareCursor()
{
    Texture* texture = GetCurrentCursorTexture();
    const InputManager* input = GetInputManager();
    WindowsScreenManager* screen = GetScreenManager();
    if (texture == nullptr || input == nullptr || screen == nullptr || !screen->GetCursorVisible())
        return;
    float hotX = 0.0f;
    float hotY = 0.0f;
    GetCurrentCursorHotspot(hotX, hotY);
    int width = 0;
    int height = 0;
    SoftwareCursorDrawingInterface& drawing = SoftwareCursorDrawingSeam().Get();
    // The corner below is cut to whole pixels: mouse x 100.7 with hot spot x 3 gives 97.7, drawn
    // at 97.
    drawing.GetTextureSize(*texture, width, height);
    // The texture hangs down from the hot spot: a negative height.
    const Rectf rectangle(std::trunc(input->mousePosition[0] - hotX), std::trunc(input->mousePosition[1] + hotY),
                          static_cast<float>(width), -static_cast<float>(height));
    drawing.DrawTexture(*texture, rectangle, ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
}
