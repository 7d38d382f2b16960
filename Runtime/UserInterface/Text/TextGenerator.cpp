/*
 * Lays out a text through TextMeshGenerator and turns the result into placed vertices, characters
 * and lines with y up. Populate converts the settings to pixels, runs one layout, or a binary
 * search over font sizes for best fit, and shifts the last layout by anchor and pivot. The layout
 * has y down and its lines aligned around x 0, so placement and the flip come after it.
 * m_Populated turns true only at the end; without a font it stays false.
 */
#include "Runtime/UserInterface/Text/TextGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "Runtime/Foundation/Strings/UTF8.h"
#include "Runtime/UserInterface/Text/Font.h"

namespace
{
int32_t FloorToInt(float v)
{
    // NaN is unequal to itself and gives 0; the clamp keeps huge values inside what the cast to
    // int32_t can hold.
    if (!(v == v))
        return 0;
    return int32_t(std::clamp(std::floor(v), -2147483520.0f, 2147483520.0f));
}

float Round(float v)
{
    return std::floor(v + 0.5f);
}
} // namespace

void TextGenerator::Populate(const TextGenerationSettings& s, int32_t& error)
{
    error = 0;
    m_Populated = false;
    if (s.font == nullptr)
    {
        error = kTextGeneratorNoFont;
        return;
    }
    FontImpl& font = *s.font;
    const int32_t maxRequested = std::max(s.maxSize, s.minSize);
    // The anchor's column; anchors outside 0..8 are left.
    const int32_t column = s.anchor >= 0 && s.anchor <= 8 ? s.anchor % 3 : 0;
    const int32_t alignment = column;
    // The small slack keeps a text that exactly fills the extents from wrapping through float
    // error. It also keeps a zero width above 0, since the layout takes a maxWidth of 0 as no
    // limit.
    const float width = s.extents.x * s.scaleFactor + 0.0001f;
    const float height = s.extents.y * s.scaleFactor + 0.0001f;
    const float layoutWidth = s.horizontalOverflow == 1 ? FLT_MAX : width;
    const float layoutHeight = s.verticalOverflow == 1 ? FLT_MAX : height;
    // With both directions overflowing nothing can fail to fit, so there is nothing to search for.
    const bool bestFit = s.resizeForBestFit && !(s.horizontalOverflow == 1 && s.verticalOverflow == 1);
    int32_t fontSize = s.fontSize;
    if (fontSize == 0 && font.IsDynamic())
        fontSize = font.GetFontSize();
    const int32_t size = std::min(FloorToInt(float(fontSize) * s.scaleFactor), kMaxFontSize);
    const int32_t lo0 = std::min(FloorToInt(float(s.minSize) * s.scaleFactor), kMaxFontSize);
    const int32_t hi0 = std::min(FloorToInt(float(maxRequested) * s.scaleFactor), kMaxFontSize);
    const int32_t start = bestFit ? std::min(std::max(size, lo0), hi0) : size;
    DynamicArray<uint16_t> text{kMemUTF16String};
    ConvertUTF8StringToUTF16(s.text, text);
    int32_t trial = start, lo = lo0, hi = hi0;
    std::unique_ptr<TextMeshGenerator> generator;
    // Binary search for the largest fitting size. With lo 10, hi 40 and start 20, a fit tries 30;
    // if that fails, hi becomes 29 and 25 is next. Rounding up keeps the trial above lo while lo <
    // hi, so the range shrinks. The last pass lays out at the final size, which is lo even when lo
    // itself did not fit.
    for (;;)
    {
        const size_t characters = std::min<size_t>(s.text.Length(), size_t(kMaxTextCharacters));
        m_Vertices.Clear();
        // One quad for each character plus one for the line break that closes the text. The UTF-8
        // length is never below the UTF-16 length, so it is large enough.
        m_Vertices.Resize((characters + 1) * 4, UIVertex());
        TextMeshSettings settings;
        settings.text = text.Data();
        settings.length = text.Size();
        settings.font = &font;
        settings.color = s.color;
        // The size stays at start and the ratio carries the trial, so sizes in rich text tags
        // scale along: start 20 and trial 30 give 1.5.
        settings.size = start;
        settings.scale = s.scaleFactor;
        settings.maxWidth = layoutWidth;
        settings.maxHeight = layoutHeight;
        settings.richText = s.richText;
        settings.style = s.fontStyle;
        settings.lineSpacing = s.lineSpacing;
        settings.alignment = alignment;
        settings.tabSize = 4;
        settings.pixelRounding = true;
        settings.pixelsPerUnit = 1.0f;
        settings.sizeRatio = start != 0 ? float(trial) / float(start) : 1.0f;
        settings.swizzleColors = s.swizzleColors;
        settings.generateOutOfBounds = s.generateOutOfBounds;
        settings.alignByGeometry = s.alignByGeometry;
        generator = std::make_unique<TextMeshGenerator>(settings, m_Vertices);
        generator->Prepare();
        const bool ok = generator->Generate(error);
        if (!bestFit || lo >= hi)
            break;
        if (ok)
            lo = trial;
        else
            hi = trial - 1;
        trial = (lo + hi + 1) / 2;
    }
    m_FontSizeUsedForBestFit = trial;
    const Rectf rect = generator->GetTextRect();
    m_Extents.x = s.horizontalOverflow == 1 && s.updateBounds ? rect.width : width;
    m_Extents.y = s.verticalOverflow == 1 && s.updateBounds ? rect.height : height;
    const int32_t row = s.anchor / 3;
    float x = column == 0 ? 0.0f : column == 1 ? m_Extents.x / 2 : m_Extents.x;
    // With extents 100 high and a rect at y 2 of height 20, the rows give -2, 38 and 78.
    float y = s.anchor > 8 ? 0.0f
              : row == 0   ? -rect.y
              : row == 1   ? (m_Extents.y - rect.height) / 2 - rect.y
                           : m_Extents.y - (rect.height + rect.y);
    x = Round(x - m_Extents.x * s.pivot.x);
    // The pivot counts from the bottom while y still points down here, hence 1 - pivot.y.
    y = Round(y - (1.0f - s.pivot.y) * m_Extents.y);
    for (UIVertex& v : m_Vertices)
    {
        v.position.x += x;
        v.position.y = -(v.position.y + y);
    }
    const std::vector<Vector2f>& cursors = generator->GetCursorPositions();
    m_Characters.Resize(cursors.size());
    for (size_t i = 0; i < cursors.size(); ++i)
        m_Characters[i] = UICharInfo{Vector2f(cursors[i].x + x, -(cursors[i].y + y)), generator->GetWidths()[i]};
    const std::vector<UILineInfo>& lines = generator->GetLines();
    m_Lines.Resize(lines.size());
    for (size_t j = 0; j < lines.size(); ++j)
        m_Lines[j] = UILineInfo{lines[j].startCharIdx, lines[j].height, -(lines[j].topY + y), lines[j].leading};
    m_VertexCount = generator->GetVertexCount();
    m_Vertices.Resize(size_t(m_VertexCount));
    m_Populated = true;
}
