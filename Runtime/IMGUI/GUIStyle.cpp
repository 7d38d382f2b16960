/*
 * Turns a style, a content and a rect into measured sizes, cursor positions and drawn textures and
 * text. Measuring and drawing share the same steps: the rect is shrunk by the padding, the text is
 * measured through GUITextSeam(), and image and text are combined according to the style's image
 * position. Drawing goes from DrawGUIStyleControl, which derives the interaction flags from the
 * event and the hot control, to DrawGUIStyle, which picks a state, paints its background and
 * places the content with LayOutGUIContent. The default font is the one piece of mutable state
 * kept here; the rest comes from the GUIContext and the style passed in.
 */
#include "Runtime/IMGUI/GUIStyle.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/ScreenGUI/GUITextureDrawing.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/Texture.h"

namespace
{
// Instance id of the font for styles without a usable one of their own; 0 means none is set.
int32_t s_DefaultFont = 0;
// The values of m_ImagePosition. CalcGUIStyleHeight indexes a table with them, so their order and
// that table must stay in step.
constexpr int32_t kImageLeft = 0, kImageAbove = 1, kImageOnly = 2, kTextOnly = 3;

// Looks the id up on each call instead of keeping a pointer, so callers test the result for null
// every time.
Texture* ResolveTexture(int32_t id)
{
    return id != 0 ? ObjectCast<Texture>(ResolvePPtr(id)) : nullptr;
}

// Yields (0, 0) when there is no texture; the layout and measuring code reads a width of 0 as "no
// image" and so avoids dividing by it.
Vector2f ImageSize(int32_t id)
{
    Texture* t = ResolveTexture(id);
    return t != nullptr ? Vector2f(float(t->GetDataWidth()), float(t->GetDataHeight())) : Vector2f(0.0f, 0.0f);
}

ColorRGBA Times(const ColorRGBA& a, const ColorRGBA& b)
{
    return ColorRGBA(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// The text color for requests that are not tied to a drawn state: the measuring and cursor
// functions use the normal state, states[0], with the context's tints. DrawGUIStyle passes the
// color of the state it selected instead.
ColorRGBA MeasuringColor(const GUIContext& context, const GUIStyleData& style)
{
    ColorRGBA c = Times(Times(style.states[0].m_TextColor, context.color), context.contentColor);
    if (!context.enabled)
        c.a *= 0.5f;
    return c;
}

// Clamps before scaling so that the conversion cannot leave the byte range, then rounds to
// nearest: 0.25 gives 63.75 + 0.5, floored to 64, and 2.0 gives 255.
uint8_t ToByte(float v)
{
    return uint8_t(std::floor(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f));
}

// The request of the content's text in the padded rect.
GUITextRequest TextRequest(const GUIContext& context, const GUIStyleData& style, const GUIContentData& content,
                           const Rectf& padded, const ColorRGBA& color)
{
    GUITextRequest request;
    // The request points at the content's string and does not own it, so the content must outlive
    // the request. Callers here use the request within a single call.
    request.text = &content.text;
    request.font = GetGUIStyleFont(style);
    request.anchor = style.m_Alignment;
    request.richText = style.m_RichText;
    request.color = color;
    // The scale of the current clip is part of the pixel density, so the same style can measure
    // differently under another matrix.
    request.pixelsPerPoint = context.pixelsPerPoint * context.clip.GetTopScale();
    request.fontSize = style.m_FontSize;
    request.fontStyle = style.m_FontStyle;
    // Without word wrap wrapWidth keeps its default 0, which means no wrapping.
    if (style.m_WordWrap)
    {
        request.wrapWidth = padded.width;
        const Vector2f image = ImageSize(content.image);
        // An image on the left takes its shrunken width from the wrapping width. A 64x32 image in
        // a 200x16 rect is scaled by min(3.125, 0.5) = 0.5 to a width of 32, which leaves 168 for
        // the text.
        if (style.m_ImagePosition == kImageLeft && image.x > 0.0f && image.y > 0.0f)
            request.wrapWidth -=
                RoundGUI(image.x * std::clamp(std::min(padded.width / image.x, padded.height / image.y), 0.0f, 1.0f));
    }
    return request;
}

// Measures with the same request that drawing uses, so both wrap alike. Empty text and image-only
// styles skip the text layer and count as (0, 0).
Vector2f MeasureText(const GUIContext& context, const GUIStyleData& style, const GUIContentData& content,
                     const Rectf& padded, const ColorRGBA& color)
{
    Vector2f size(0.0f, 0.0f);
    if (content.text.empty() || style.m_ImagePosition == kImageOnly)
        return size;
    // On failure a fresh zero is returned, so whatever the text layer may have written to size is
    // dropped.
    if (!GUITextSeam()->MeasureText(TextRequest(context, style, content, padded, color), size))
        return Vector2f(0.0f, 0.0f);
    return size;
}

// The clip material; the GUI-texture material (null) while the built-in
// resources carry no clip shader.
Material* ClipMaterial()
{
    Material* material = GetGUIClipMaterial();
    return material != nullptr && material->GetShader() != nullptr ? material : nullptr;
}

// A state counts as present when its background resolves to a texture; SelectGUIStyleState rests
// its fallbacks on this.
bool HasBackground(const GUIStyleState& state)
{
    return ResolveTexture(state.m_Background) != nullptr;
}
} // namespace

// With NullGUITextInterface behind the seam each query fails or gives 0, so text measures as (0,
// 0), lines have no height and cursor lookups return 0, while backgrounds and images still draw.
SORVI_DEFINE_SEAM(GUITextSeam, GUITextInterface, NullGUITextInterface, IMGUI, OptionalUntil(UserInterface))

GUIContentData MakeGUIContent(const std::u16string& text, const std::u16string& tooltip, bool isNull)
{
    GUIContentData content;
    if (isNull)
    {
        WarningString("GUIContent is null. Use GUIContent.none.");
        return content;
    }
    // The image is not part of this call and stays 0.
    content.text = text;
    content.tooltip = tooltip;
    return content;
}

// An id that is set but no longer resolves is treated like an unset one and falls through to the
// next choice. The result can still be 0 when the built-in font is unavailable, which
// GetGUIStyleLineHeight checks for.
int32_t GetGUIStyleFont(const GUIStyleData& style)
{
    if (style.m_Font != 0 && ResolvePPtr(style.m_Font) != nullptr)
        return style.m_Font;
    if (s_DefaultFont != 0 && ResolvePPtr(s_DefaultFont) != nullptr)
        return s_DefaultFont;
    return GUITextSeam()->GetBuiltinFont();
}

void SetGUIStyleDefaultFont(int32_t font)
{
    s_DefaultFont = font;
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
// Edges therefore round the same way on both sides of the origin.
float RoundGUI(float v)
{
    return std::floor(v + 0.5f);
}

// The right and bottom edges are moved in first and the size is taken from the edges. With x 10,
// width 100 and paddings 4 and 6 the result starts at 14 and is 110 - 6 - 14 = 90 wide. The size
// is not clamped: a width of 5 with paddings 4 and 4 gives -3.
Rectf GetPaddedRect(const GUIStyleData& style, const Rectf& r)
{
    const RectOffset& p = style.Padding();
    const float x = r.x + float(p.m_Left), y = r.y + float(p.m_Top);
    return Rectf(x, y, r.x + r.width - float(p.m_Right) - x, r.y + r.height - float(p.m_Bottom) - y);
}

// Works in three steps: shrink the image to the room the text leaves, anchor the combined block in
// q, then place both parts inside the block. The image and text sizes are taken by value because
// the image size is changed on the way.
GUIContentLayout LayOutGUIContent(const Rectf& q, Vector2f image, Vector2f text, int32_t imagePosition,
                                  int32_t alignment, const Vector2f& offset)
{
    GUIContentLayout out;
    float& cw = out.contentSize.x;
    float& ch = out.contentSize.y;
    float& iw = image.x;
    float& ih = image.y;
    const float tw = text.x, th = text.y;
    // Scales both sides by one factor to keep the proportions, then rounds them. A small image can
    // round down to 0, which is why the placing code tests iw again.
    auto fit = [&](float s)
    {
        iw = RoundGUI(s * iw);
        ih = RoundGUI(s * ih);
    };
    switch (imagePosition)
    {
    case kImageLeft:
        // The text keeps its full width and the image gets the rest, never enlarged. In a 100x20
        // rect with text 70 wide, a 40x40 image is scaled by min(20/40, 30/40) = 0.5 to 20x20,
        // making the block 90 wide. Text wider than the rect makes the factor negative; it is
        // clamped to 0 and the image disappears.
        if (iw > 0.0f)
            fit(std::clamp(std::min(q.height / ih, (q.width - tw) / iw), 0.0f, 1.0f));
        cw = tw + iw;
        ch = std::max(th, ih);
        break;
    case kImageAbove:
        // The same with the axes swapped: here the text's height is reserved first and the image
        // is fitted into what remains.
        if (iw > 0.0f)
            fit(std::clamp(std::min(q.width / iw, (q.height - th) / ih), 0.0f, 1.0f));
        cw = std::max(tw, iw);
        ch = th + ih;
        break;
    case kImageOnly:
        if (iw > 0.0f)
            fit(std::min({q.height / ih, q.width / iw, 1.0f}));
        cw = iw;
        ch = ih;
        break;
    case kTextOnly:
        cw = tw;
        ch = th;
        break;
    default:
        cw = ch = 0.0f;
        break;
    }
    // Fractions of the free space left of and above the block, in rows top, middle, bottom and
    // columns left, center, right. Alignment 5 is {1, 0.5}, right and vertically centered; a value
    // outside 0 to 8 anchors at the top left.
    static const float kAnchors[9][2] = {{0, 0},    {0.5f, 0}, {1, 0},    {0, 0.5f}, {0.5f, 0.5f},
                                         {1, 0.5f}, {0, 1},    {0.5f, 1}, {1, 1}};
    const float fx = alignment >= 0 && alignment < 9 ? kAnchors[alignment][0] : 0.0f;
    const float fy = alignment >= 0 && alignment < 9 ? kAnchors[alignment][1] : 0.0f;
    // Content larger than q makes the free space negative, so centered content spills out evenly
    // on both sides: 120 in a width of 100 starts 10 before q.x.
    const float ox = RoundGUI((q.width - cw) * fx + q.x + offset.x);
    const float oy = RoundGUI((q.height - ch) * fy + q.y + offset.y);
    switch (imagePosition)
    {
    case kImageLeft:
        if (iw > 0.0f)
            out.imageRect = Rectf(ox, oy + (ch - ih) / 2.0f, iw, ih);
        // Text after an image starts one unit further right. For the 90-wide block above, centered
        // in 100 from x 0, the image lies at 5 and the text at 5 + 20 + 1 = 26. Without an image
        // the text starts at the block's own edge.
        if (tw > 0.0f)
            out.textRect = Rectf(iw > 0.0f ? ox + iw + 1.0f : ox, oy + (ch - th) / 2.0f, tw, th);
        break;
    case kImageAbove:
        if (iw > 0.0f)
            out.imageRect = Rectf(RoundGUI(ox + (cw - iw) / 2.0f), oy, iw, ih);
        if (tw > 0.0f)
            out.textRect = Rectf(RoundGUI(ox + (cw - tw) / 2.0f), oy + ih, tw, th);
        break;
    case kImageOnly:
        if (iw > 0.0f)
            out.imageRect = Rectf(RoundGUI(ox + (cw - iw) / 2.0f), oy, iw, ih);
        break;
    case kTextOnly:
        if (tw > 0.0f)
            out.textRect = Rectf(ox, oy, tw, th);
        break;
    default:
        break;
    }
    return out;
}

// Scales the font's line spacing from its own size to the style's. A spacing of 18 at size 12
// becomes 36 for a style size of 24.
float GetGUIStyleLineHeight(const GUIStyleData& style)
{
    const int32_t font = GetGUIStyleFont(style);
    float spacing = 0.0f;
    int32_t fontSize = 0;
    if (font == 0 || !GUITextSeam()->GetFontMetrics(font, spacing, fontSize))
        return 0.0f;
    // A size of 0 on either side means there is nothing to scale by, and the spacing is used as it
    // is. The style's size is capped at 500 for this calculation.
    if (style.m_FontSize != 0 && fontSize != 0)
        return spacing * float(std::min(style.m_FontSize, 500)) / float(fontSize);
    return spacing;
}

Vector2f GetGUIStyleCursorPixelPosition(GUIContext& context, const GUIStyleData& style, const Rectf& rect,
                                        const GUIContentData& content, int32_t index)
{
    const Rectf padded = GetPaddedRect(style, rect);
    Vector2f position;
    if (!GUITextSeam()->GetCursorPosition(TextRequest(context, style, content, padded, MeasuringColor(context, style)),
                                          padded, index, position))
        return Vector2f(0.0f, 0.0f);
    // The text layer knows nothing of the style's offsets, so they are added here.
    // GetGUIStyleCursorStringIndex subtracts the same two from the point; both functions must
    // change together or clicks and cursor drift apart.
    return position + style.m_ContentOffset + style.clipOffset;
}

int32_t GetGUIStyleCursorStringIndex(GUIContext& context, const GUIStyleData& style, const Rectf& rect,
                                     const GUIContentData& content, const Vector2f& point)
{
    const Rectf padded = GetPaddedRect(style, rect);
    int32_t index = 0;
    if (!GUITextSeam()->GetCursorIndex(TextRequest(context, style, content, padded, MeasuringColor(context, style)),
                                       padded, point - style.m_ContentOffset - style.clipOffset, index))
        return 0;
    return index;
}

int32_t GetGUIStyleCharactersThatFit(const GUIStyleData& style, const std::u16string& text, float width)
{
    const RectOffset& p = style.Padding();
    return GUITextSeam()->CountCharactersThatFit(GetGUIStyleFont(style), text, width - float(p.m_Left + p.m_Right),
                                                 style.m_FontSize, style.m_FontStyle);
}

// Natural size of the content plus padding. A component of maximum that is 0 sets no limit on that
// axis, which is the default for both.
Vector2f CalcGUIStyleSize(GUIContext& context, const GUIStyleData& style, const GUIContentData& content,
                          Vector2f maximum)
{
    // With both sizes fixed the content cannot matter, so the text is not measured.
    if (style.m_FixedWidth != 0.0f && style.m_FixedHeight != 0.0f)
        return Vector2f(style.m_FixedWidth, style.m_FixedHeight);
    const Vector2f t =
        MeasureText(context, style, content, GetPaddedRect(style, Rectf()), MeasuringColor(context, style));
    Vector2f i = style.m_ImagePosition != kTextOnly ? ImageSize(content.image) : Vector2f(0.0f, 0.0f);
    const float mw = maximum.x, mh = maximum.y;
    Vector2f size;
    switch (style.m_ImagePosition)
    {
    case kImageLeft:
        if (i.x > 0.0f)
        {
            // Both helpers keep the proportions. With a maximum of (100, 20), text 30 wide and a
            // 40x40 image, only the height is exceeded: the image becomes 20x20 and the content 50
            // wide.
            auto toHeight = [&] { i = Vector2f(i.x * mh / i.y, mh); };
            auto toWidth = [&] { i = Vector2f(mw - t.x, i.y * (mw - t.x) / i.x); };
            if (mh > 0.0f && i.y > mh && mw > 0.0f && t.x + i.x > mw)
                (mw / i.x > mh / i.y) ? toHeight() : toWidth();
            else if (mh > 0.0f && i.y > mh)
                toHeight();
            else if (mw > 0.0f && t.x + i.x > mw)
                toWidth();
        }
        size = Vector2f(t.x + i.x, std::max(i.y, t.y));
        break;
    case kImageAbove:
        if (i.y > 0.0f)
        {
            // The image gets the height the text leaves: with a maximum height of 50 and text 10
            // high, an 80x80 image becomes 40x40.
            auto toHeight = [&] { i = Vector2f(i.x * (mh - t.y) / i.y, mh - t.y); };
            auto toWidth = [&] { i = Vector2f(mw, i.y * mw / i.x); };
            if (mh > 0.0f && t.y + i.y > mh && mw > 0.0f && i.x > mw)
                (mw / i.x > mh / i.y) ? toHeight() : toWidth();
            else if (mh > 0.0f && t.y + i.y > mh)
                toHeight();
            else if (mw > 0.0f && t.x > mw)
                toWidth();
        }
        size = Vector2f(std::max(i.x, t.x), t.y + i.y);
        break;
    case kImageOnly:
        size = i;
        break;
    default:
        size = t;
        break;
    }
    // Content with neither text nor image still gets one line of height, so an empty label or
    // field does not collapse to its padding.
    if (content.text.empty() && i.x <= 0.0f && style.m_ImagePosition != kImageOnly)
        size.y = GetGUIStyleLineHeight(style);
    const RectOffset& p = style.Padding();
    // A fixed size replaces the whole sum, padding included; each axis is decided on its own.
    return Vector2f(style.m_FixedWidth != 0.0f ? style.m_FixedWidth : float(p.m_Left + p.m_Right) + size.x,
                    style.m_FixedHeight != 0.0f ? style.m_FixedHeight : float(p.m_Top + p.m_Bottom) + size.y);
}

float CalcGUIStyleHeight(GUIContext& context, const GUIStyleData& style, const GUIContentData& content, float width)
{
    if (style.m_FixedHeight != 0.0f)
        return style.m_FixedHeight;
    // The text is wrapped at the given width less the padding. The height of 1000 is merely a tall
    // rect, as no height is known yet.
    const Vector2f t = MeasureText(context, style, content, GetPaddedRect(style, Rectf(0.0f, 0.0f, width, 1000.0f)),
                                   MeasuringColor(context, style));
    const float ih = ImageSize(content.image).y;
    static const int kCount = 4;
    // One entry per image position, in the order of the constants. With an image 32 high and text
    // 20 high these are 32 beside each other, 52 stacked, 32 for the image alone and 20 for the
    // text alone. An unknown position counts as 0.
    const float heights[kCount] = {std::max(ih, t.y), ih + t.y, ih, t.y};
    const int position = style.m_ImagePosition;
    const float h = position >= 0 && position < kCount ? heights[position] : 0.0f;
    return h + float(style.Padding().m_Top + style.Padding().m_Bottom);
}

// Returns the minimum width in x and the maximum in y; a fixed width makes both equal.
Vector2f CalcGUIStyleMinMaxWidth(GUIContext& context, const GUIStyleData& style, const GUIContentData& content)
{
    if (style.m_FixedWidth != 0.0f)
        return Vector2f(style.m_FixedWidth, style.m_FixedWidth);
    Vector2f text(0.0f, 0.0f);
    if (!content.text.empty())
    {
        // The request is built by hand and not with TextRequest, as wrapWidth must stay 0: the
        // maximum is the width of the unwrapped text.
        GUITextRequest request;
        request.text = &content.text;
        request.font = GetGUIStyleFont(style);
        request.anchor = style.m_Alignment;
        request.richText = style.m_RichText;
        request.pixelsPerPoint = context.pixelsPerPoint;
        request.fontSize = style.m_FontSize;
        request.fontStyle = style.m_FontStyle;
        if (!GUITextSeam()->MeasureText(request, text))
            text = Vector2f(0.0f, 0.0f);
    }
    // Wrapping text may be squeezed to 32 but is never asked to be wider than it is: 120 gives
    // (32, 120) and 20 gives (20, 20).
    Vector2f out(style.m_WordWrap ? std::min(text.x, 32.0f) : text.x, text.x);
    const float iw = ImageSize(content.image).x;
    if (iw > 0.0f)
    {
        if (style.m_ImagePosition == kImageLeft)
            out = out + Vector2f(iw, iw);
        else if (style.m_ImagePosition == kImageAbove)
            out = Vector2f(std::max(out.x, iw), std::max(out.y, iw));
        else if (style.m_ImagePosition == kImageOnly)
            out = Vector2f(iw, iw);
    }
    const float padding = float(style.Padding().m_Left + style.Padding().m_Right);
    return out + Vector2f(padding, padding);
}

// States 0 to 3 are normal, hover, active and focused, and 4 to 7 the same for a control that is
// on. Later candidates replace earlier ones, so focus beats hover and active beats both. The
// result refers into style and is valid as long as style is.
const GUIStyleState& SelectGUIStyleState(const GUIStyleData& style, bool enabled, bool hover, bool active, bool on,
                                         bool keyboardFocus)
{
    const int base = on ? 4 : 0;
    const GUIStyleState& hoverState = style.states[base + 1];
    const GUIStyleState& activeState = style.states[base + 2];
    const GUIStyleState& focused = style.states[base + 3];
    const GUIStyleState* chosen = nullptr;
    if (hover && HasBackground(hoverState))
        chosen = &hoverState;
    if (keyboardFocus)
    {
        // A focused control without a focused background borrows the hover look, even when the
        // mouse is elsewhere.
        if (HasBackground(focused))
            chosen = &focused;
        else if (HasBackground(hoverState))
            chosen = &hoverState;
    }
    if (active && hover && HasBackground(activeState))
        chosen = &activeState;
    if (!on)
    {
        if (!enabled)
            chosen = &style.states[0];
        return chosen != nullptr && HasBackground(*chosen) ? *chosen : style.states[0];
    }
    if (!enabled)
        chosen = &style.states[0];
    // An on control falls back to the plain on state first and to states[0] when that has no
    // background either. A disabled one goes the same way, so it still shows that it is on.
    if (chosen == nullptr || !HasBackground(*chosen) || !enabled)
        chosen = &style.states[4];
    return HasBackground(*chosen) ? *chosen : style.states[0];
}

Rectf GetGUIStyleDrawRect(const GUIStyleData& style, const Rectf& r)
{
    const float width = style.m_FixedWidth != 0.0f ? style.m_FixedWidth : r.width;
    const float height = style.m_FixedHeight != 0.0f ? style.m_FixedHeight : r.height;
    // The edges are rounded, not the size, so that adjoining rects share an edge. From 0.4 with
    // width 10.4 the right edge 10.8 becomes 11; a neighbor starting at 10.8 begins at 11 too,
    // with no gap or overlap.
    const float left = RoundGUI(r.x), top = RoundGUI(r.y);
    return Rectf(left, top, RoundGUI(r.x + width) - left, RoundGUI(r.y + height) - top);
}

void DrawGUIStyle(GUIContext& context, const GUIStyleData& style, const Rectf& rect, const GUIContentData& content,
                  bool hover, bool active, bool on, bool keyboardFocus)
{
    const Rectf d = GetGUIStyleDrawRect(style, rect);
    const Rectf& visible = context.clip.GetVisibleRect();
    // Culls vertically, which drops the rows scrolled out of a list before any state lookup or
    // text measuring.
    if (d.y + d.height < visible.y || d.y > visible.y + visible.height)
        return;
    // Window passes clear hoverAllowed for what lies under another window. SelectGUIStyleState
    // needs hover for the active look too, so that is suppressed along with it.
    hover = hover && context.shared->hoverAllowed;
    const GUIStyleState& state = SelectGUIStyleState(style, context.enabled, hover, active, on, keyboardFocus);
    SetGUIClipTextureMatrix(visible, context.clip.GetTopClipTextureTransform());
    if (Texture* background = ResolveTexture(state.m_Background))
    {
        ColorRGBA c = Times(context.backgroundColor, context.color);
        if (!context.enabled)
            c.a *= 0.5f;
        // Overflow lets the background reach beyond the draw rect without moving the content,
        // which is laid out from d. The border sizes go along to the bordered draw.
        const RectOffset& o = style.Overflow();
        const RectOffset& b = style.Border();
        const Rectf grown(d.x - float(o.m_Left), d.y - float(o.m_Top), d.width + float(o.m_Left + o.m_Right),
                          d.height + float(o.m_Top + o.m_Bottom));
        DrawGUITextureBordered(grown, background, b.m_Left, b.m_Right, b.m_Top, b.m_Bottom,
                               ColorRGBA32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)), ClipMaterial(), -1);
    }
    // The image takes the context's colors alone; the state's text color applies to the text only.
    ColorRGBA tint = Times(context.color, context.contentColor);
    ColorRGBA textColor = Times(state.m_TextColor, tint);
    if (!context.enabled)
        tint.a *= 0.5f, textColor.a *= 0.5f;
    const Rectf q = GetPaddedRect(style, d);
    const Vector2f text = MeasureText(context, style, content, q, textColor);
    const Vector2f image = style.m_ImagePosition != kTextOnly ? ImageSize(content.image) : Vector2f(0.0f, 0.0f);
    const GUIContentLayout layout =
        LayOutGUIContent(q, image, text, style.m_ImagePosition, style.m_Alignment, style.m_ContentOffset);
    // A clipping style whose content overflows its padded rect is cut there
    // (moved by the clip and content offsets), within what is visible.
    const bool cut = style.m_TextClipping != 0 && (layout.contentSize.x > q.width || layout.contentSize.y > q.height);
    if (cut)
    {
        const Rectf box(q.x + style.clipOffset.x + style.m_ContentOffset.x,
                        q.y + style.clipOffset.y + style.m_ContentOffset.y, q.width, q.height);
        const float left = std::max(box.x, visible.x), top = std::max(box.y, visible.y);
        const float right = std::min(box.x + box.width, visible.x + visible.width);
        const float bottom = std::min(box.y + box.height, visible.y + visible.height);
        // Nothing of the content would be visible. The background is already drawn and the clip
        // matrix has not been narrowed yet, so returning here leaves nothing to restore.
        if (!(right > left) || !(bottom > top))
            return;
        SetGUIClipTextureMatrix(Rectf(left, top, right - left, bottom - top),
                                context.clip.GetTopClipTextureTransform());
    }
    if (layout.textRect.width > 0.0f)
        GUITextSeam()->DrawText(TextRequest(context, style, content, q, textColor), layout.textRect);
    if (layout.imageRect.width > 0.0f)
        DrawGUITextureBordered(layout.imageRect, ResolveTexture(content.image), 0, 0, 0, 0,
                               ColorRGBA32(ToByte(tint.r), ToByte(tint.g), ToByte(tint.b), ToByte(tint.a)),
                               ClipMaterial(), -1);
    // Widens the clip again, since what is drawn next would otherwise be cut to this content's
    // box.
    if (cut)
        SetGUIClipTextureMatrix(visible, context.clip.GetTopClipTextureTransform());
}

// Works out the flags for a control and then publishes its tooltip. A later control that also
// qualifies overwrites the tooltip of an earlier one.
void DrawGUIStyleControl(GUIContext& context, const GUIStyleData& style, const Rectf& rect,
                         const GUIContentData& content, int32_t controlId, bool on)
{
    const InputEventRecord& event = *context.event;
    const bool inside = GUIRectContains(rect, event.position[0], event.position[1]);
    const int32_t hot = context.shared->hotControl;
    const bool mouseOver = inside && context.clip.GetEnabled();
    if (mouseOver)
        context.mouseUsed = true;
    // While some other control is hot, as during a drag, this one shows no hover. Active in turn
    // needs the mouse inside, so a pressed control looks released while the pointer is off it.
    const bool hover = mouseOver && (hot == controlId || hot == 0);
    const bool active = hot == controlId && context.enabled && inside;
    const bool focus = controlId == context.keyboardControl && context.enabled && context.keyboardFocusShown;
    DrawGUIStyle(context, style, rect, content, hover, active, on, focus);
    if (content.tooltip.empty())
        return;
    // The hot control keeps its tooltip even when the mouse has left its rect.
    if (mouseOver || active || hot == controlId)
    {
        context.mouseTooltip = content.tooltip;
        context.hasMouseTooltip = true;
    }
    if (focus)
    {
        context.keyboardTooltip = content.tooltip;
        context.hasKeyboardTooltip = true;
    }
}
