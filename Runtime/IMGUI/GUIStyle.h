#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/ModuleSlots/GUIStyleData.h"

struct GUIContext;

// The native copy of a script's GUIContent.
struct GUIContentData
{
    std::u16string text;
    std::u16string tooltip;
    int32_t image = 0; // instance id of the texture, 0 none
};

// The content a binding hands over as its parts; a null content logs the
// warning "GUIContent is null. Use GUIContent.none." and is empty.
GUIContentData MakeGUIContent(const std::u16string& text, const std::u16string& tooltip, bool isNull);

// What the text layer lays out for the GUI: the text in a style's settings.
struct GUITextRequest
{
    const std::u16string* text = nullptr;
    int32_t font = 0; // the style font's instance id
    int32_t anchor = 0;
    bool richText = true;
    ColorRGBA color{1, 1, 1, 1};
    float pixelsPerPoint = 1.0f;
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
    float wrapWidth = 0.0f; // 0: no wrapping
};

// The text layer as the GUI reaches it; the text module above installs it.
class GUITextInterface
{
public:
    // The laid-out text's size; false when there is no text record.
    virtual bool MeasureText(const GUITextRequest& request, Vector2f& size) = 0;
    // The font's line spacing and its own size; false without the font.
    virtual bool GetFontMetrics(int32_t font, float& lineSpacing, int32_t& fontSize) = 0;
    // The built-in default font's instance id, 0 when it cannot be loaded.
    virtual int32_t GetBuiltinFont() = 0;
    // Draws the laid-out text in the rect with the clip-text material.
    virtual void DrawText(const GUITextRequest& request, const Rectf& rect) = 0;
    // Where the text cursor before character index lies when the text is laid
    // out in the rect; false without a text record.
    virtual bool GetCursorPosition(const GUITextRequest& request, const Rectf& rect, int32_t index,
                                   Vector2f& position) = 0;
    // The character index nearest the point; false without a text record.
    virtual bool GetCursorIndex(const GUITextRequest& request, const Rectf& rect, const Vector2f& point,
                                int32_t& index) = 0;
    // How many characters of the text fit in the width in the font's size
    // and style; 0 without the font.
    virtual int32_t CountCharactersThatFit(int32_t font, const std::u16string& text, float width, int32_t fontSize,
                                           int32_t fontStyle) = 0;

protected:
    ~GUITextInterface() = default;
};

class NullGUITextInterface final : public GUITextInterface
{
public:
    bool MeasureText(const GUITextRequest&, Vector2f&) override { return false; }
    bool GetFontMetrics(int32_t, float&, int32_t&) override { return false; }
    int32_t GetBuiltinFont() override { return 0; }
    void DrawText(const GUITextRequest&, const Rectf&) override {}
    bool GetCursorPosition(const GUITextRequest&, const Rectf&, int32_t, Vector2f&) override { return false; }
    bool GetCursorIndex(const GUITextRequest&, const Rectf&, const Vector2f&, int32_t&) override { return false; }
    int32_t CountCharactersThatFit(int32_t, const std::u16string&, float, int32_t, int32_t) override { return 0; }
};

Seam<GUITextInterface>& GUITextSeam();

// The style's font: its own, else the default font, else the built-in one.
int32_t GetGUIStyleFont(const GUIStyleData& style);
void SetGUIStyleDefaultFont(int32_t font);

Rectf GetPaddedRect(const GUIStyleData& style, const Rectf& r);
float RoundGUI(float v);

// Where the content goes inside a content rect.
struct GUIContentLayout
{
    Rectf imageRect;
    Rectf textRect;
    Vector2f contentSize;
};
GUIContentLayout LayOutGUIContent(const Rectf& q, Vector2f image, Vector2f text, int32_t imagePosition,
                                  int32_t alignment, const Vector2f& offset);

// Measuring.
Vector2f CalcGUIStyleSize(GUIContext& context, const GUIStyleData& style, const GUIContentData& content,
                          Vector2f maximum = Vector2f(0.0f, 0.0f));
float CalcGUIStyleHeight(GUIContext& context, const GUIStyleData& style, const GUIContentData& content, float width);
Vector2f CalcGUIStyleMinMaxWidth(GUIContext& context, const GUIStyleData& style, const GUIContentData& content);
float GetGUIStyleLineHeight(const GUIStyleData& style);
// The text cursor before character index of the content laid out in the
// style in rect, and the character index at a point; (0, 0) and 0 without
// a text record.
Vector2f GetGUIStyleCursorPixelPosition(GUIContext& context, const GUIStyleData& style, const Rectf& rect,
                                        const GUIContentData& content, int32_t index);
int32_t GetGUIStyleCursorStringIndex(GUIContext& context, const GUIStyleData& style, const Rectf& rect,
                                     const GUIContentData& content, const Vector2f& point);
// How many characters of the text fit in the width inside the style's
// horizontal padding.
int32_t GetGUIStyleCharactersThatFit(const GUIStyleData& style, const std::u16string& text, float width);

// Which of the eight states draws.
const GUIStyleState& SelectGUIStyleState(const GUIStyleData& style, bool enabled, bool hover, bool active, bool on,
                                         bool keyboardFocus);
// The rect a style draws into: fixed sizes applied, edges rounded.
Rectf GetGUIStyleDrawRect(const GUIStyleData& style, const Rectf& r);

// Drawing, during repaint events.
void DrawGUIStyle(GUIContext& context, const GUIStyleData& style, const Rectf& rect, const GUIContentData& content,
                  bool hover, bool active, bool on, bool keyboardFocus);
void DrawGUIStyleControl(GUIContext& context, const GUIStyleData& style, const Rectf& rect,
                         const GUIContentData& content, int32_t controlId, bool on);
