/*
 * Lays out UTF-16 text as quads, line by line, with y pointing down. Prepare parses the tags,
 * requests the glyphs and sizes the arrays; Generate then walks the text once, and both run once
 * per object in that order. Each index, markup and white space included, takes one cursor entry
 * and four vertices, so character i owns vertices 4*i to 4*i+3, and alignment, wrapping and
 * truncation rely on this. A line is laid against the previous baseline and moved down by
 * FinishLine, when its largest size is known.
 */
#include "Runtime/UserInterface/Text/TextMeshGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/UserInterface/Text/Font.h"

namespace
{
// Cuts toward zero, so 12.9 gives 12 and -1.5 gives -1. NaN gives 0, and the clamp keeps the cast
// within int32_t.
int32_t Truncate(float v)
{
    if (!(v == v))
        return 0;
    return int32_t(std::clamp(v, -2147483520.0f, 2147483520.0f));
}

// Swaps red and blue only if the caller asks for it and the graphics device needs it.
ColorRGBA32 DeviceColor(ColorRGBA32 color, bool swizzle)
{
    if (swizzle && GetGraphicsCaps().needsToSwizzleVertexColors)
        std::swap(color.r, color.b);
    return color;
}
} // namespace

TextMeshGenerator::TextMeshGenerator(const TextMeshSettings& settings, DynamicArray<UIVertex>& vertices)
    : m_Settings(settings), m_Text(settings.text, settings.text + settings.length), m_Vertices(vertices)
{
    // The text has been copied into m_Text, so the caller's pointer is dropped and its buffer need
    // not outlive the constructor.
    m_Settings.text = nullptr;
    const int32_t size = settings.size != 0 ? settings.size : settings.font->GetFontSize();
    // The ratio applies to the base size here: 20 with ratio 1.5 gives 30.
    m_PixelSize = int32_t(std::floor(float(size) * settings.sizeRatio + 0.5f));
    TextFormat first;
    first.style = settings.style;
    first.color = settings.color;
    first.size = m_PixelSize;
    // This base format sits at the bottom of the stack; the layout reads m_Formats.back() without
    // checking for an empty stack.
    m_Formats.push_back(first);
}

float TextMeshGenerator::RoundToPixel(float v) const
{
    if (!m_Settings.pixelRounding)
        return v;
    const float ppu = m_Settings.pixelsPerUnit;
    // Rounds to the pixel grid, halves upward. With 2 pixels per unit, 1.3 becomes floor(3.1) / 2
    // = 1.5.
    return std::floor(v * ppu + 0.5f) / ppu;
}

float TextMeshGenerator::SizeScale(float size) const
{
    const int32_t fontSize = m_Settings.font->GetFontSize();
    return size == 0.0f || fontSize == 0 ? 1.0f : size / float(fontSize);
}

// Scales a font metric from the font's own size to the wanted one, capped at kMaxFontSize: an
// ascent of 10 at font size 10 becomes 20 at size 20. If either size is 0 the metric is returned
// unscaled.
float TextMeshGenerator::ScaledMetric(float value, float size) const
{
    const int32_t fontSize = m_Settings.font->GetFontSize();
    if (size == 0.0f || fontSize == 0)
        return value;
    return value * std::min(size, float(kMaxFontSize)) / float(fontSize);
}

float TextMeshGenerator::MetricAscent(float size) const
{
    return RoundToPixel(ScaledMetric(m_Settings.font->GetAscent(), size));
}

float TextMeshGenerator::MetricDescent(float size) const
{
    return RoundToPixel(ScaledMetric(m_Settings.font->GetDescent(), size));
}

float TextMeshGenerator::MetricLineSpacing(float size) const
{
    return RoundToPixel(ScaledMetric(m_Settings.font->GetLineSpacing(), size));
}

bool TextMeshGenerator::Prepare()
{
    FontImpl& font = *m_Settings.font;
    if (m_Settings.richText)
        ParseRichTextTags(m_Text.data(), m_Text.size(), m_Tags);
    m_MaterialCount = 1;
    for (RichTextTag& tag : m_Tags)
    {
        // Turns tag sizes into pixels: size 10 with scale 2 and ratio 1.5 gives 30. Size 0 stands
        // for the base size, which already contains the ratio. This has to happen before the tags
        // go to the glyph request below.
        if (tag.flags & kRichTextSize)
            tag.size = tag.size == 0 ? Truncate(float(m_PixelSize) * m_Settings.scale)
                                     : Truncate(float(tag.size) * m_Settings.scale * m_Settings.sizeRatio);
        if (tag.flags & (kRichTextMaterial | kRichTextQuad))
        {
            if (tag.material < 0 || tag.material >= kTextMaterialSlots)
            {
                WarningString(FormatString("Only %d materials are allowed per TextMesh.", kTextMaterialSlots));
                tag.material = 0;
            }
            // The count reaches up to the highest slot used, so a lone slot 2 gives 3.
            m_MaterialCount = std::max(m_MaterialCount, tag.material + 1);
        }
    }
    const uint16_t space = ' ';
    const float ppu = m_Settings.pixelsPerUnit;
    // Glyphs are requested before anything is measured, since the width of the space is read right
    // after.
    font.RequestCharactersInTexture(&space, 1, m_PixelSize, ppu, m_Settings.style);
    font.RequestCharactersInTexture(m_Text.data(), int32_t(m_Text.size()), m_PixelSize, ppu, m_Settings.style, &m_Tags);
    m_SpaceAdvance = font.GetCharacterWidth(' ', m_PixelSize, m_Settings.style, ppu);
    if (m_SpaceAdvance == 0.0f)
        m_SpaceAdvance = 4.0f;
    // Tab stops have whole widths: 4 spaces of 4.6 make 18.
    m_TabWidth = float(Truncate(float(m_Settings.tabSize) * m_SpaceAdvance));
    m_PenX = m_PenY = m_MaxY = m_PrevDescent = 0.0f;
    m_MinY = FLT_MAX;
    // One quad is kept back for the closing line break, so 44 vertices leave room for 10
    // characters. The signed arithmetic turns an empty array into -1, with which Generate lays out
    // nothing.
    const int64_t room = (int64_t(m_Vertices.Size()) - 4) / 4;
    m_Limit = int32_t(std::min<int64_t>(int64_t(m_Text.size()), room));
    // Quad indices are 16 bits wide. A text of 16383 characters comes to 65536 here and is cut.
    if (int64_t(m_Text.size()) * 4 + 4 > 65535)
    {
        ErrorString("String too long for TextMeshGenerator. Cutting off characters.");
        m_Limit = std::min(m_Limit, kMaxTextCharacters);
    }
    // The extra entry belongs to the closing line break.
    const size_t entries = m_Limit >= 0 ? size_t(m_Limit) + 1 : 0;
    m_Cursors.assign(entries, Vector2f(0, 0));
    m_Widths.assign(entries, 0.0f);
    m_CharSizes.assign(entries, 0.0f);
    m_Write = 0;
    m_Fits = true;
    return true;
}

// Writes a quad without area and without indices. It draws nothing but keeps the vertices in step
// with the character index.
void TextMeshGenerator::ZeroQuad(float x, float y)
{
    for (int k = 0; k < 4; ++k)
    {
        UIVertex& v = m_Vertices[size_t(m_Write + k)];
        v.position = Vector3f(x, y, 0);
    }
    m_Write += 4;
}

void TextMeshGenerator::AddQuadIndices(int slot)
{
    // The base comes from m_Index, not m_Write, so it relies on one quad per index. Index 3 gives
    // the triangles 13, 14, 12 and 14, 15, 12.
    const uint16_t b = uint16_t(4 * m_Index);
    std::vector<uint16_t>& list = m_Indices[std::clamp(slot, 0, kTextMaterialSlots - 1)];
    list.insert(list.end(), {uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3), b});
}

// The first visible item after white space starts a new word. This must run before the width
// check, because WrapLine carries everything from m_WordStart to the next line.
void TextMeshGenerator::StartWordIfNeeded()
{
    if (m_Whitespace > 0)
    {
        m_WordStart = m_Index;
        m_WordStartX = m_PenX;
        m_Whitespace = 0;
    }
}

// Runs one step past the last character, where a line break is supplied so that the last line is
// finished like the others. Returns false when the layout was cut off or did not fit.
bool TextMeshGenerator::Generate(int32_t& overrideFlags)
{
    m_OverrideFlags = &overrideFlags;
    for (m_Index = 0; m_Index <= m_Limit; ++m_Index)
    {
        if (!ApplyTags())
            return false;
        // Tags may have moved m_Index forward, so the bound is checked again.
        if (m_Index > m_Limit)
            break;
        const uint16_t c = m_Index == m_Limit ? uint16_t('\n') : m_Text[size_t(m_Index)];
        m_Cursors[size_t(m_Index)] = Vector2f(m_PenX, m_PenY - MetricAscent(float(m_Formats.back().size)));
        bool ok = true;
        switch (c)
        {
        case '\t':
            ok = AddTab();
            break;
        case '\n':
            ok = BreakLine();
            break;
        case ' ':
            AddSpace();
            break;
        default:
            ok = AddCharacter(c);
            break;
        }
        if (!ok)
            return false;
    }
    return m_Fits;
}

bool TextMeshGenerator::ApplyTags()
{
    while (m_NextTag < m_Tags.size() && m_Tags[m_NextTag].start <= m_Index)
    {
        const RichTextTag& tag = m_Tags[m_NextTag];
        // The tag's characters are counted from the current index; those that follow a quad are
        // hidden by the loop below.
        const int32_t end = m_Index + tag.length;
        ApplyTagToFormat(m_Formats, tag);
        if ((tag.flags & kRichTextQuad) && !tag.IsClosing() && m_Index < m_Limit)
        {
            const TextFormat& format = m_Formats.back();
            const FontImpl& font = *m_Settings.font;
            float size = RoundToPixel(float(format.size));
            // Without a size the quad takes the font's size, or the ascent if that is 0 too.
            if (size == 0.0f)
                size = RoundToPixel(font.GetFontSize() != 0 ? float(font.GetFontSize()) : font.GetAscent());
            // The width follows the aspect of the quad's texture area: 0.5 by 0.25 at size 20
            // gives 40.
            const float w =
                RoundToPixel(format.quadHeight != 0.0f ? format.quadWidth / format.quadHeight * size : 0.0f);
            const float x = m_PenX, y = m_PenY;
            const Vector2f uv[4] = {{format.quadX, format.quadY + format.quadHeight},
                                    {format.quadX + format.quadWidth, format.quadY + format.quadHeight},
                                    {format.quadX + format.quadWidth, format.quadY},
                                    {format.quadX, format.quadY}};
            const Vector3f positions[4] = {{x, y - size, 0}, {x + w, y - size, 0}, {x + w, y, 0}, {x, y, 0}};
            const ColorRGBA32 color = DeviceColor(format.color, true);
            for (int k = 0; k < 4; ++k)
            {
                UIVertex& v = m_Vertices[size_t(m_Write + k)];
                v.position = positions[k];
                v.uv0 = uv[k];
                v.color = color;
            }
            m_Write += 4;
            AddQuadIndices(format.material);
            m_Cursors[size_t(m_Index)] = Vector2f(x, y);
            m_Widths[size_t(m_Index)] = w;
            m_CharSizes[size_t(m_Index)] = size;
            StartWordIfNeeded();
            if (m_Settings.maxWidth > 0.0f && m_PenX + w > m_Settings.maxWidth && !WrapLine())
                return false;
            m_WordWidth += w;
            m_PenX += w;
            m_LineWidth += w;
            ++m_Index;
            m_PrevChar = 0;
        }
        // Markup characters stay in the arrays with zero width and an empty quad, so the indices
        // still match the source text.
        while (m_Index < end && m_Index < m_Limit)
        {
            m_Cursors[size_t(m_Index)] = Vector2f(m_PenX, m_PenY);
            m_Widths[size_t(m_Index)] = 0.0f;
            m_CharSizes[size_t(m_Index)] = 0.0f;
            ZeroQuad(m_PenX, m_PenY);
            ++m_Index;
        }
        ++m_NextTag;
    }
    if (m_Index <= m_Limit)
        m_CharSizes[size_t(m_Index)] = float(m_Formats.back().size);
    return true;
}

bool TextMeshGenerator::AddCharacter(uint16_t c)
{
    FontImpl& font = *m_Settings.font;
    const TextFormat& format = m_Formats.back();
    const float ppu = m_Settings.pixelsPerUnit;
    Rectf vert, uv;
    bool flipped = false;
    font.GetCharacterRenderInfo(c, format.size, format.style, ppu, vert, uv, flipped, m_OverrideFlags);
    const float advance = RoundToPixel(font.GetCharacterWidth(c, format.size, format.style, ppu, m_OverrideFlags));
    m_Widths[size_t(m_Index)] = advance;
    // A glyph without a width gets a flat quad as wide as its advance.
    if (vert.width == 0.0f)
    {
        vert.width = advance;
        vert.height = 0.0f;
    }
    float left = RoundToPixel(vert.x), right = RoundToPixel(vert.x + vert.width);
    // Glyph rects have y up and the layout has y down. A rect with y 10 and height -10 gives top
    // -10 and bottom 0, so it stands on the baseline.
    float top = RoundToPixel(-vert.y), bottom = RoundToPixel(-(vert.y + vert.height));
    if (!font.GetKerningValues().empty() && m_PrevChar != -1)
        if (const float* amount = FindKerning(font.GetKerningValues(), uint16_t(m_PrevChar), c))
        {
            const float k = RoundToPixel(m_PixelSize != 0 ? *amount * SizeScale(float(format.size)) : *amount);
            // Kerning goes into pen, line and word width alike, so that wrapping later carries
            // over the right widths.
            m_PenX += k;
            m_LineWidth += k;
            m_WordWidth += k;
        }
    // For a font without padding the quad grows by half a pixel on each side and its texture area
    // by half a texel. At texture width 256, uv.x moves by 1/512 and the width grows by 1/256; the
    // signs follow mirrored areas.
    const Texture* texture = font.GetCharacterPadding() == 0 ? font.GetTexture() : nullptr;
    if (texture != nullptr && texture->GetDataWidth() > 0 && texture->GetDataHeight() > 0)
    {
        const float h = 0.5f / ppu;
        left -= h, right += h, top -= h, bottom += h;
        const float du = (uv.width >= 0 ? 1.0f : -1.0f) / float(texture->GetDataWidth());
        const float dv = (uv.height >= 0 ? 1.0f : -1.0f) / float(texture->GetDataHeight());
        uv.x -= du / 2, uv.width += du, uv.y -= dv / 2, uv.height += dv;
    }
    const float x = m_PenX, y = m_PenY;
    const Vector3f positions[4] = {
        {x + left, y + top, 0}, {x + right, y + top, 0}, {x + right, y + bottom, 0}, {x + left, y + bottom, 0}};
    const float u = uv.x, v = uv.y, w = uv.width, hh = uv.height;
    const Vector2f upright[4] = {{u, v + hh}, {u + w, v + hh}, {u + w, v}, {u, v}};
    // Flipped glyphs lie turned in the texture, so the same corners take their coordinates in
    // another order.
    const Vector2f turned[4] = {{u + w, v}, {u + w, v + hh}, {u, v + hh}, {u, v}};
    const ColorRGBA32 color = DeviceColor(format.color, m_Settings.swizzleColors);
    for (int k = 0; k < 4; ++k)
    {
        UIVertex& out = m_Vertices[size_t(m_Write + k)];
        out.position = positions[k];
        out.uv0 = flipped ? turned[k] : upright[k];
        out.color = color;
    }
    m_Write += 4;
    AddQuadIndices(format.material);
    StartWordIfNeeded();
    // The quad is already written, so WrapLine can move it together with its word. A maxWidth of 0
    // or less turns wrapping off.
    if (m_Settings.maxWidth > 0.0f && m_PenX + advance > m_Settings.maxWidth && !WrapLine())
        return false;
    m_WordWidth += advance;
    m_PenX += advance;
    m_LineWidth += advance;
    m_PrevChar = c;
    return true;
}

// Spaces are not checked against the width, so they may run past it; the next visible character
// causes the wrap.
void TextMeshGenerator::AddSpace()
{
    const TextFormat& format = m_Formats.back();
    const float advance =
        RoundToPixel(m_Settings.font->GetCharacterWidth(' ', format.size, format.style, m_Settings.pixelsPerUnit));
    const float xs[4] = {m_PenX, m_PenX + advance, m_PenX + advance, m_PenX};
    for (int k = 0; k < 4; ++k)
        m_Vertices[size_t(m_Write + k)].position = Vector3f(xs[k], m_PenY, 0);
    m_Write += 4;
    m_Widths[size_t(m_Index)] = advance;
    // The first space of a run remembers the character before it, which lets AlignLine leave
    // trailing spaces out of its measurement.
    if (m_Whitespace++ == 0)
        m_LastVisible = m_Index - 1;
    m_LineWidth += advance;
    m_WordWidth = 0.0f;
    m_PenX += advance;
}

bool TextMeshGenerator::AddTab()
{
    if (m_Whitespace++ == 0)
        m_LastVisible = m_Index;
    // Goes to the next stop strictly right of the pen: with tab width 18, a pen at 18 or 20 moves
    // to 36.
    const int32_t stops = m_TabWidth > 0.0f ? int32_t(std::floor(m_PenX / m_TabWidth)) + 1 : 0;
    const float tabX = m_TabWidth > 0.0f ? RoundToPixel(m_TabWidth * float(stops)) : m_PenX;
    m_Widths[size_t(m_Index)] = tabX - m_PenX;
    m_PenX = m_LineWidth = tabX;
    ZeroQuad(m_PenX, m_PenY);
    m_WordWidth = 0.0f;
    if (m_Settings.maxWidth > 0.0f && m_TabWidth * float(stops) > m_Settings.maxWidth)
        return WrapLine();
    return true;
}

bool TextMeshGenerator::BreakLine()
{
    ZeroQuad(m_PenX, m_PenY);
    m_Widths[size_t(m_Index)] = 0.0f;
    // Only the characters before the break are measured, but the break's own cursor moves along
    // with them.
    AlignLine(m_LineStart, m_Index - 1, m_Index);
    m_Widest = std::max(m_Widest, m_LineWidth);
    float offset = 0.0f;
    // The end includes the break itself, so an empty line takes its height from the size in force
    // there.
    if (!FinishLine(m_LineStart, m_Index + 1, offset))
        return false;
    m_LineStart = m_WordStart = m_LastVisible = m_Index + 1;
    m_PenX = m_LineWidth = 0.0f;
    m_Whitespace = 0;
    return true;
}

bool TextMeshGenerator::WrapLine()
{
    // The word fills the line from its start, so it is split before the current character. That
    // counts as not fitting, which makes best fit try a smaller size.
    if (m_WordStart == m_LineStart)
    {
        m_WordStartX = m_PenX;
        m_WordStart = m_Index;
        m_WordWidth = 0.0f;
        m_LastVisible = m_Index - 1;
        m_Fits = false;
    }
    // Measures up to the last visible character but also moves the spaces after it. The carried
    // word is left out.
    AlignLine(m_LineStart, m_LastVisible, m_WordStart - 1);
    m_Widest = std::max(m_Widest, m_WordStartX);
    float offset = 0.0f;
    if (!FinishLine(m_LineStart, m_WordStart, offset))
        return false;
    // The carried word was laid out on the old line. It moves left to x 0 and down by the offset
    // FinishLine reported.
    const int32_t lastVertex = std::min(4 * (m_Index + 1), m_Write);
    for (int32_t k = 4 * m_WordStart; k < lastVertex; ++k)
    {
        m_Vertices[size_t(k)].position.x -= m_WordStartX;
        m_Vertices[size_t(k)].position.y += offset;
    }
    for (int32_t i = m_WordStart; i <= m_Index && i < int32_t(m_Cursors.size()); ++i)
    {
        m_Cursors[size_t(i)].x -= m_WordStartX;
        m_Cursors[size_t(i)].y += offset;
    }
    m_LineWidth = m_WordWidth;
    // A word that started at 50 with the pen at 80 leaves the pen at 30.
    m_PenX -= m_WordStartX;
    m_LineStart = m_LastVisible = m_WordStart;
    m_WordStartX = 0.0f;
    return true;
}

// Places the line whose indices run from first up to, but not including, end, and reports how far
// it moved down. With ascent 10, descent 0 and line spacing 12 the leading is 2, so the first
// baseline is at 10 and the next at 22. The lineSpacing factor applies from the second line on:
// 1.5 would put that one at 28.
bool TextMeshGenerator::FinishLine(int32_t first, int32_t end, float& offset)
{
    float largest = 0.0f;
    for (int32_t i = first; i < end && i < int32_t(m_CharSizes.size()); ++i)
        largest = std::max(largest, m_CharSizes[size_t(i)]);
    const float S = float(Truncate(largest));
    const float ascent = MetricAscent(S), descent = MetricDescent(S), height = MetricLineSpacing(S);
    const float leading = height - (ascent - descent);
    offset = m_Lines.empty() ? RoundToPixel(ascent)
                             : RoundToPixel(((ascent - m_PrevDescent) + leading) * m_Settings.lineSpacing);
    const int32_t lastVertex = std::min(4 * end, m_Write);
    for (int32_t k = 4 * first; k < lastVertex; ++k)
        m_Vertices[size_t(k)].position.y += offset;
    for (int32_t i = first; i < end && i < int32_t(m_Cursors.size()); ++i)
        m_Cursors[size_t(i)].y += offset;
    m_PenY += offset;
    // The descent is subtracted, so negative values reach below the baseline. Unlike maxWidth, a
    // maxHeight of 0 is a real limit; callers pass FLT_MAX for none.
    if (m_PenY - descent > m_Settings.maxHeight)
    {
        m_Fits = false;
        if (!m_Settings.generateOutOfBounds)
        {
            // Drops this line and everything after it, including a word about to be carried over,
            // and stops the layout.
            m_Write = 4 * first;
            m_Cursors.resize(size_t(first));
            m_Widths.resize(size_t(first));
            m_CharSizes.resize(size_t(first));
            return false;
        }
    }
    if (!m_Settings.alignByGeometry)
    {
        m_MinY = std::min(m_MinY, m_PenY - ascent);
        m_MaxY = std::max(m_MaxY, m_PenY - descent);
    }
    else
        for (int32_t k = 4 * first; k < lastVertex; ++k)
        {
            m_MinY = std::min(m_MinY, m_Vertices[size_t(k)].position.y);
            m_MaxY = std::max(m_MaxY, m_Vertices[size_t(k)].position.y);
        }
    m_PrevDescent = descent;
    m_Lines.push_back({first, Truncate(ScaledMetric(m_Settings.font->GetLineSpacing(), S)), m_PenY - ascent, leading});
    return true;
}

// Moves a line so that its left edge, middle or right edge lies at x 0: a line from 0 to 40 shifts
// by 0, -20 or -40. An empty line stays where it is.
void TextMeshGenerator::AlignLine(int32_t first, int32_t lastMeasured, int32_t lastMoved)
{
    if (lastMeasured < first || first >= int32_t(m_Cursors.size()))
        return;
    lastMeasured = std::min(lastMeasured, int32_t(m_Cursors.size()) - 1);
    float leftEdge = m_Cursors[size_t(first)].x;
    float rightEdge = m_Cursors[size_t(lastMeasured)].x + m_Widths[size_t(lastMeasured)];
    if (m_Settings.alignByGeometry && 4 * lastMeasured + 1 < m_Write)
    {
        // Vertex 4*i is the top left corner of character i and 4*i+1 its top right one, so this
        // measures the drawn quads, not the advances.
        leftEdge = m_Vertices[size_t(4 * first)].position.x;
        rightEdge = m_Vertices[size_t(4 * lastMeasured + 1)].position.x;
    }
    const float anchor = m_Settings.alignment == 1   ? (leftEdge + rightEdge) / 2
                         : m_Settings.alignment == 2 ? rightEdge
                                                     : leftEdge;
    const float shift = -RoundToPixel(anchor);
    if (shift == 0.0f)
        return;
    const int32_t lastVertex = std::min(4 * (lastMoved + 1), m_Write);
    for (int32_t k = 4 * first; k < lastVertex; ++k)
        m_Vertices[size_t(k)].position.x += shift;
    for (int32_t i = first; i <= lastMoved && i < int32_t(m_Cursors.size()); ++i)
        m_Cursors[size_t(i)].x += shift;
}

Rectf TextMeshGenerator::GetTextRect() const
{
    // Without a finished line m_MinY still holds FLT_MAX, so the rect gets y 0 and height 0.
    const float y = m_Lines.empty() ? 0.0f : RoundToPixel(m_MinY);
    const float height = m_Lines.empty() ? 0.0f : RoundToPixel(m_MaxY) - y;
    const float w = RoundToPixel(m_Widest);
    switch (m_Settings.alignment)
    {
    case 1:
        // The x matches the shift made by AlignLine. A width of 41 on whole pixels starts at -21,
        // as 20.5 rounds up.
        return Rectf(-RoundToPixel(m_Widest / 2), y, w, height);
    case 2:
        return Rectf(-w, y, std::fabs(w), height);
    default:
        return Rectf(0, y, w, height);
    }
}
