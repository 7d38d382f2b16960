#include "modules/IMGUI/GUIStateHelpers.h"

#include <cmath>

#include "Runtime/IMGUI/GUIClipStack.h"
#include "Runtime/IMGUI/GUIWindows.h"

GUIContext& GetGUIStateForDisplay(int32_t displayIndex)
{
    if (GUIContext* context = GetGUIContext(displayIndex))
        return *context;
    if (GUIContext* first = GetGUIContext(0))
        return *first;
    return GetCurrentGUIContext(); // the contexts are not made yet
}

GUIContext& GetGUIState()
{
    return GetCurrentGUIContext();
}

int32_t GUIManager::GetCurrentDisplay()
{
    return GetGUIDisplayStackDepth() == 0 ? 0 : GetCurrentGUIContext().displayIndex;
}

void SetGUIMouseTooltip(GUIContext& state, const char16_t* text, int32_t length)
{
    state.mouseTooltip.assign(text, length > 0 ? size_t(length) : 0);
    state.hasMouseTooltip = true;
}

void SetGUITooltip(GUIContext& state, const char16_t* text, int32_t length)
{
    state.keyboardTooltip.assign(text, length > 0 ? size_t(length) : 0);
    state.hasKeyboardTooltip = true;
}

void GetGUIClipTexturePixel(void*, uint8_t* pixel, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
    *pixel = border ? 0 : 255;
}

Matrix4x4f BuildGUIClipTextureMatrix(const Rectf& rect, const Matrix4x4f& transform)
{
    return CalculateGUIClipTextureMatrix(rect, transform);
}

bool CompareGUIWindowDepth(const GUIWindowRecord& a, const GUIWindowRecord& b)
{
    return a.depth < b.depth;
}

float RoundTextAnchorToPixel(bool pixelCorrect, float v)
{
    if (!pixelCorrect)
        return v;
    volatile float sum = v + 0.5f;
    return std::floor(float(sum));
}
