/*
 * Orders canvases, finds the size of the display they draw to, and supplies the clip comparison
 * and vertex colours for batching. The functions keep no state: ordering reads the canvas getters,
 * and the display size is looked up afresh on each call.
 */
#include "Runtime/UserInterface/CanvasUtility.h"

#include <cmath>

#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Shell/Window/Displays.h"
#include "Runtime/Shell/Window/ScreenManager.h"
#include "Runtime/UserInterface/Canvas.h"

bool CompareCanvasOrder(const Canvas& a, const Canvas& b)
{
    const int modeA = a.GetEffectiveRenderMode();
    const int modeB = b.GetEffectiveRenderMode();
    if (modeA != modeB)
        return modeA < modeB;
    if (modeA == Canvas::kRenderModeOverlay)
    {
        const int16_t orderA = a.GetSortingOrder();
        const int16_t orderB = b.GetSortingOrder();
        if (orderA != orderB)
            return orderA < orderB;
    }
    else if (modeA == Canvas::kRenderModeCamera)
    {
        // The farther canvas first; a NaN distance compares false.
        if (a.GetPlaneDistance() != b.GetPlaneDistance())
            return a.GetPlaneDistance() > b.GetPlaneDistance();
    }
    // Equal keys, and modes without a key of their own, fall back to the instance id, so the order
    // does not depend on where the canvases stood before sorting.
    return a.GetInstanceID() < b.GetInstanceID();
}

Vector2f GetTargetDisplaySize(int display)
{
    // Display 0, a negative index and one past the display count all take the window or screen
    // size below.
    if (display > 0 && display < GetDisplayCount())
    {
        const DisplayInfo* info = GetDisplayInfo(display);
        return Vector2f(float(info->renderingWidth), float(info->renderingHeight));
    }
    WindowsScreenManager* screen = GetScreenManager();
    if (screen == nullptr)
        return Vector2f(0, 0);
    return Vector2f(float(screen->GetWidth()), float(screen->GetHeight()));
}

bool ClipRectsMatch(const Rectf& a, const Rectf& b)
{
    // Two equal infinities do not match either, because their difference is NaN.
    auto close = [](float x, float y) { return std::fabs(static_cast<float>(double(x) - double(y))) <= 0.000001f; };
    return close(a.x, b.x) && close(a.y, b.y) && close(a.width, b.width) && close(a.height, b.height);
}

ColorRGBA ComputeBatchColor(const ColorRGBA32& bytes, const CanvasDrawInstruction& instruction, bool linear)
{
    ColorRGBA c(static_cast<float>(bytes.r / 255.0), static_cast<float>(bytes.g / 255.0),
                static_cast<float>(bytes.b / 255.0), static_cast<float>(bytes.a / 255.0));
    const ColorRGBA& tint = instruction.color;
    if (linear)
    {
        // Each factor is converted before multiplying, since the product has to be formed in
        // linear space. Alpha is not gamma encoded and is multiplied as it is.
        c.r = GammaToLinearSpace(c.r) * GammaToLinearSpace(tint.r);
        c.g = GammaToLinearSpace(c.g) * GammaToLinearSpace(tint.g);
        c.b = GammaToLinearSpace(c.b) * GammaToLinearSpace(tint.b);
        c.a = c.a * tint.a;
    }
    else
    {
        c.r *= tint.r;
        c.g *= tint.g;
        c.b *= tint.b;
        c.a *= tint.a;
    }
    // Applies in both colour spaces: byte 255, tint alpha 0.5 and factor 0.5 give 0.25.
    c.a *= instruction.alphaFactor;
    return c;
}
