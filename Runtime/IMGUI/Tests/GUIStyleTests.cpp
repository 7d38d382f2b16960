/*
 * Checks how a GUI style measures, places and clips its content, with numbers that can be worked
 * out by hand. The fixture puts a fake text layer into the text seam, so the style functions get
 * fixed sizes from it, add the padding and return the sums the tests expect. Tests that need the
 * case of no text layer install a null one over it for their own scope. The draw rect, layout and
 * content copy tests pass their sizes in directly and use no fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/Tests/GUITestSupport.h"

namespace
{
// A text layer whose every text is 300 units wide and one 16-unit line
// high, wrapped to its wrap width, in a font of size 16.
class FixedWidthText final : public GUITextInterface
{
public:
    bool MeasureText(const GUITextRequest& request, Vector2f& size) override
    {
        // Kept so that a test can see which wrap width the style code asked for.
        lastRequest = request;
        const float width = 300.0f;
        // A wrap width of 150 gives 300 / 150 = 2 lines, so 150 by 32. Zero means unwrapped, and a
        // width of 300 or more changes nothing.
        if (request.wrapWidth > 0.0f && request.wrapWidth < width)
            size = Vector2f(request.wrapWidth, 16.0f * std::ceil(width / request.wrapWidth));
        else
            size = Vector2f(width, 16.0f);
        return true;
    }
    bool GetFontMetrics(int32_t font, float& lineSpacing, int32_t& fontSize) override
    {
        // Metrics exist for the one built-in font only; another id reports failure.
        if (font != kFont)
            return false;
        lineSpacing = 16.0f;
        fontSize = 16;
        return true;
    }
    int32_t GetBuiltinFont() override { return kFont; }
    void DrawText(const GUITextRequest&, const Rectf&) override { ++draws; }
    // Ten units a character, on the rect's first line.
    bool GetCursorPosition(const GUITextRequest&, const Rectf& rect, int32_t index, Vector2f& position) override
    {
        position = Vector2f(rect.x + 10.0f * float(index), rect.y);
        return true;
    }
    bool GetCursorIndex(const GUITextRequest&, const Rectf& rect, const Vector2f& point, int32_t& index) override
    {
        // The inverse of GetCursorPosition on the first line; a point between two characters
        // truncates to the one on its left.
        index = int32_t((point.x - rect.x) / 10.0f);
        return true;
    }
    int32_t CountCharactersThatFit(int32_t font, const std::u16string&, float width, int32_t, int32_t) override
    {
        return font == kFont ? int32_t(width / 10.0f) : 0;
    }

    static constexpr int32_t kFont = 77;
    GUITextRequest lastRequest;
    int draws = 0;
};

class GUIStyleTest : public ::testing::Test
{
protected:
    FixedWidthText m_Text;
    // Declared after m_Text, so it is destroyed first and the seam's scope ends while the text
    // object still exists.
    ScopedSeamInstall<GUITextInterface> m_Install{GUITextSeam(), &m_Text};
    GUIContext m_Context;
    GUIStyleData m_Style;
    GUIContentData m_Content;

    void SetUp() override
    {
        m_Context.shared = &GetGUISharedState();
        m_Content.text = u"some text";
        // Left 4, right 6, top 1, bottom 2: the sums of 10 across and 3 down recur in the expected
        // sizes below.
        m_Style.offsets[2] = RectOffset{4, 6, 1, 2};
    }
};

// The cursor lies in the padded rect moved by the content offset; the index
// at a point undoes that move; the width that characters fit in loses the
// horizontal padding; without a text layer all three are empty.
TEST_F(GUIStyleTest, CursorsAndFittingCharactersAreMeasuredInThePaddedRect)
{
    m_Style.m_ContentOffset = Vector2f(3.0f, 4.0f);
    const Rectf rect(100.0f, 50.0f, 200.0f, 40.0f);
    // x is 100 + 4 padding + 3 offset + 2 characters of 10 = 127; y is 50 + 1 + 4 = 55.
    const Vector2f cursor = GetGUIStyleCursorPixelPosition(m_Context, m_Style, rect, m_Content, 2);
    EXPECT_EQ(cursor.x, 127.0f);
    EXPECT_EQ(cursor.y, 55.0f);
    EXPECT_EQ(GetGUIStyleCursorStringIndex(m_Context, m_Style, rect, m_Content, cursor), 2);
    // The padding leaves 100 - 10 = 90 units, which hold 9 characters of 10.
    EXPECT_EQ(GetGUIStyleCharactersThatFit(m_Style, m_Content.text, 100.0f), 9);
    // Replaces the fixture's text layer until the end of the test, so the same calls now run
    // without one.
    ScopedSeamInstall<GUITextInterface> none(GUITextSeam(), nullptr);
    EXPECT_EQ(GetGUIStyleCursorPixelPosition(m_Context, m_Style, rect, m_Content, 2).x, 0.0f);
    EXPECT_EQ(GetGUIStyleCursorStringIndex(m_Context, m_Style, rect, m_Content, cursor), 0);
    EXPECT_EQ(GetGUIStyleCharactersThatFit(m_Style, m_Content.text, 100.0f), 0);
}

TEST_F(GUIStyleTest, MinMaxWidthWithWordWrapIsThirtyTwoToTheTextWidthPlusPadding)
{
    struct Case
    {
        bool wordWrap;
        Vector2f expected;
    };
    // With word wrap the minimum is 32 + 10 = 42 while the maximum stays 300 + 10 = 310; without
    // it the text cannot get narrower, so both are 310.
    for (const Case& c : {Case{true, Vector2f(42, 310)}, Case{false, Vector2f(310, 310)}})
    {
        m_Style.m_WordWrap = c.wordWrap;
        const Vector2f minMax = CalcGUIStyleMinMaxWidth(m_Context, m_Style, m_Content);
        EXPECT_EQ(minMax.x, c.expected.x) << c.wordWrap;
        EXPECT_EQ(minMax.y, c.expected.y) << c.wordWrap;
        // Even a wrapping style must ask for the unwrapped text here, since the maximum is the
        // width on a single line.
        EXPECT_EQ(m_Text.lastRequest.wrapWidth, 0.0f);
    }
    // A fixed width replaces the result as it is: 50, not 50 plus the padding.
    m_Style.m_FixedWidth = 50;
    EXPECT_EQ(CalcGUIStyleMinMaxWidth(m_Context, m_Style, m_Content).x, 50.0f);
}

TEST_F(GUIStyleTest, AFontSizeAbove500MeasuresLinesAs500)
{
    struct Case
    {
        int32_t fontSize;
        float lineHeight;
    };
    // Size 0 takes the font's own 16-unit line. Other sizes scale it by size / 16, so 32 gives 32,
    // and 1000 is held at 500.
    for (const Case& c : {Case{0, 16}, Case{32, 32}, Case{1000, 500}})
    {
        m_Style.m_FontSize = c.fontSize;
        EXPECT_EQ(GetGUIStyleLineHeight(m_Style), c.lineHeight) << c.fontSize;
    }
}

TEST_F(GUIStyleTest, SizesAddThePaddingAndEmptyContentIsOneLineHigh)
{
    EXPECT_EQ(CalcGUIStyleSize(m_Context, m_Style, m_Content).x, 310.0f);
    EXPECT_EQ(CalcGUIStyleSize(m_Context, m_Style, m_Content).y, 19.0f);
    const GUIContentData empty;
    // Without text only the padding's 10 units remain across, yet the height is still 16 + 3, so
    // an empty control does not collapse.
    EXPECT_EQ(CalcGUIStyleSize(m_Context, m_Style, empty).x, 10.0f);
    EXPECT_EQ(CalcGUIStyleSize(m_Context, m_Style, empty).y, 19.0f);
    m_Style.m_WordWrap = true;
    // The text wraps at 160 - 10 = 150 units, giving two lines of 16 plus 3 of padding.
    EXPECT_EQ(CalcGUIStyleHeight(m_Context, m_Style, m_Content, 160.0f), 16.0f * 2 + 3);
    m_Style.m_FixedWidth = 80;
    // Wrapping at the fixed width would leave 70 units, five lines and a height of 83; 35 shows
    // that the width passed in decides.
    EXPECT_EQ(CalcGUIStyleHeight(m_Context, m_Style, m_Content, 160.0f), 35.0f); // the height still measured
}

TEST_F(GUIStyleTest, WithoutATextLayerNothingMeasures)
{
    ScopedSeamInstall<GUITextInterface> none(GUITextSeam(), nullptr);
    EXPECT_EQ(GetGUIStyleLineHeight(m_Style), 0.0f);
    // The text adds nothing, so the padding alone is left.
    EXPECT_EQ(CalcGUIStyleMinMaxWidth(m_Context, m_Style, m_Content).y, 10.0f);
}

// The 300-unit text overflows a 100-unit box: a clipping style whose clip
// offset moves the cut wholly out of the visible 400 by 300 draws nothing,
// an overflowing style or a cut still on screen draws the text.
TEST_F(GUIStyleTest, OverflowingTextInAClippingStyleIsCutAtItsBox)
{
    InputEventRecord event = MakeGUIEvent(7) /* repaint */;
    m_Context.event = &event;
    // The clip stack needs its root entry from BeginOnGUI before a push, and the pop and EndOnGUI
    // below balance both.
    m_Context.clip.BeginOnGUI(event);
    m_Context.clip.Push(event, Rectf(0, 0, 400, 300), Vector2f(0, 0), Vector2f(0, 0), false);
    struct Case
    {
        int32_t clipping;
        float clipOffsetX;
        int draws;
    };
    // Style 0 ignores the clip offset and draws. In style 1 an offset of -1000 puts the cut far
    // left of the screen, while -50 still leaves part of it visible.
    for (const Case& c : {Case{0, -1000.0f, 1}, Case{1, -1000.0f, 0}, Case{1, -50.0f, 1}, Case{1, 0.0f, 1}})
    {
        m_Style.m_TextClipping = c.clipping;
        m_Style.clipOffset = Vector2f(c.clipOffsetX, 0.0f);
        m_Text.draws = 0;
        DrawGUIStyle(m_Context, m_Style, Rectf(10, 10, 100, 20), m_Content, false, false, false, false);
        EXPECT_EQ(m_Text.draws, c.draws) << c.clipping << " " << c.clipOffsetX;
    }
    m_Context.clip.Pop(event);
    m_Context.clip.EndOnGUI(event);
}

TEST(GUIStyleDrawRect, RoundsTheEdgesNotTheSize)
{
    GUIStyleData style;
    // The right edge 10.4 + 20.2 = 30.6 rounds to 31 and the left to 10, so the width is 21;
    // rounding the size alone would give 20. Down the other axis, 0.6 and 5.6 become 1 and 6.
    const Rectf d = GetGUIStyleDrawRect(style, Rectf(10.4f, 0.6f, 20.2f, 5.0f));
    EXPECT_EQ(d, Rectf(10, 1, 21, 5));
    style.m_FixedWidth = 7;
    EXPECT_EQ(GetGUIStyleDrawRect(style, Rectf(10.4f, 0, 20.2f, 5)).width, 7.0f);
}

TEST(GUIContentLayout, AnImageLeftOfTheTextShrinksToTheHeightWithTheTextOneUnitRight)
{
    const GUIContentLayout layout =
        LayOutGUIContent(Rectf(0, 0, 200, 20), Vector2f(64, 64), Vector2f(50, 16), 0, 0, Vector2f(0, 0));
    // The 64 by 64 image scales to the 20-unit height and keeps its shape. The text starts one
    // unit past it and is centred at (20 - 16) / 2 = 2.
    EXPECT_EQ(layout.imageRect, Rectf(0, 0, 20, 20));
    EXPECT_EQ(layout.textRect, Rectf(21, 2, 50, 16));
    // 20 + 50: the one-unit gap is not part of the content size.
    EXPECT_EQ(layout.contentSize.x, 70.0f);
}

TEST(GUIContentLayout, AnchorsPlaceTheContentAndRoundOddLeftoversUp)
{
    struct Case
    {
        int32_t alignment;
        Rectf text;
    };
    // The leftover is 101 - 10 = 91 on each axis. Half of it, 45.5, rounds up to 46, and the far
    // anchors get all 91. The alignment 42 lies outside 0 to 8 and is placed like 0.
    const Case cases[] = {
        {0, Rectf(0, 0, 10, 10)},  {4, Rectf(46, 46, 10, 10)}, {8, Rectf(91, 91, 10, 10)},
        {2, Rectf(91, 0, 10, 10)}, {6, Rectf(0, 91, 10, 10)},  {42, Rectf(0, 0, 10, 10)},
    };
    for (const Case& c : cases)
    {
        const GUIContentLayout layout =
            LayOutGUIContent(Rectf(0, 0, 101, 101), Vector2f(0, 0), Vector2f(10, 10), 3, c.alignment, Vector2f(0, 0));
        EXPECT_EQ(layout.textRect, c.text) << c.alignment;
    }
}

TEST(GUIContentLayout, ImageAboveAndImageOnly)
{
    GUIContentLayout above =
        LayOutGUIContent(Rectf(0, 0, 100, 100), Vector2f(20, 20), Vector2f(40, 10), 1, 0, Vector2f(0, 0));
    // The content is as wide as its widest part, 40, so the image is centred at (40 - 20) / 2 = 10
    // and the text follows below at 20.
    EXPECT_EQ(above.imageRect, Rectf(10, 0, 20, 20));
    EXPECT_EQ(above.textRect, Rectf(0, 20, 40, 10));
    GUIContentLayout only =
        LayOutGUIContent(Rectf(0, 0, 10, 100), Vector2f(20, 20), Vector2f(40, 10), 2, 0, Vector2f(0, 0));
    // The 20-unit image shrinks to the 10-unit width. The text gets an empty rect although a text
    // size was passed.
    EXPECT_EQ(only.imageRect, Rectf(0, 0, 10, 10));
    EXPECT_EQ(only.textRect, Rectf());
}

TEST(GUIContentCopy, ANullContentWarnsAndIsEmpty)
{
    LogEntryCapture log;
    // The last argument marks the content as null; the strings passed beside it must then be
    // dropped.
    const GUIContentData content = MakeGUIContent(u"text", u"tip", true);
    EXPECT_TRUE(content.text.empty());
    EXPECT_TRUE(content.tooltip.empty());
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_NE(log.Messages()[0].find("GUIContent is null. Use GUIContent.none."), std::string::npos);
    EXPECT_EQ(MakeGUIContent(u"text", u"tip", false).tooltip, u"tip");
}
} // namespace
