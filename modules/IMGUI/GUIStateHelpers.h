#pragma once

// Small shared pieces of the immediate-mode GUI the bindings lean on: the
// GUI state of a display and of the current display, the tooltip setters,
// the clip texture's pixel rule and matrix, window depth order and the
// pixel rounding of text anchors.
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/IMGUI/GUIState.h"

struct GUIWindowRecord;

// The GUI state of a display; an index outside 0..7 reads display 0's.
GUIContext& GetGUIStateForDisplay(int32_t displayIndex);
// The state of the display on top of the dispatch stack (display 0 when none).
GUIContext& GetGUIState();

namespace GUIManager
{
// The display on top of the dispatch stack; 0 when it is empty.
int32_t GetCurrentDisplay();
} // namespace GUIManager

// Replace the state's mouse tooltip or tooltip by a copy of the UTF-16 text
// (length 0 leaves an empty, set tooltip).
void SetGUIMouseTooltip(GUIContext& state, const char16_t* text, int32_t length);
void SetGUITooltip(GUIContext& state, const char16_t* text, int32_t length);

// The clip texture's pixel callback: 0 on the one-pixel border, 255 inside.
void GetGUIClipTexturePixel(void* texture, uint8_t* pixel, int32_t x, int32_t y, int32_t width, int32_t height);
// The matrix that maps the rectangle's edges to texture coordinates 1/16 and
// 15/16 after the transform, and every z to 1.
Matrix4x4f BuildGUIClipTextureMatrix(const Rectf& rect, const Matrix4x4f& transform);

bool CompareGUIWindowDepth(const GUIWindowRecord& a, const GUIWindowRecord& b);

// A text anchor coordinate rounded to whole pixels when the text mesh asks
// for pixel-correct placement (the sum rounded to single precision first).
float RoundTextAnchorToPixel(bool pixelCorrect, float v);
