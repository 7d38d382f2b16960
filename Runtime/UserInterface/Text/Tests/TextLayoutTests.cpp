// The layout pass, rich-text markup, the script text generator and the
// generated-text cache, over static fonts of known advances.
#include "Runtime/Devices/Tests/DevicesTestSupport.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/UserInterface/Text/TextGenerator.h"
#include "Runtime/UserInterface/Text/TextMeshGenerator.h"
#include "Runtime/UserInterface/Text/Tests/TextTestSupport.h"
#include "Runtime/UserInterface/Text/TextRenderingModule.h"

namespace
{
// One layout of a text with the font: the generator after Generate.
struct Layout
{
    DynamicArray<UIVertex> vertices{kMemTempAlloc};
    // A copy, because the settings keep a pointer to the characters and callers often pass a
    // temporary vector.
    std::vector<uint16_t> text;
    // Held by pointer because it can be made only after the vertices have been sized and the
    // settings filled.
    std::unique_ptr<TextMeshGenerator> generator;
    bool fits = false;

    Layout(Font& font, const std::vector<uint16_t>& characters, bool richText = false, int tabSize = 4)
        : text(characters)
    {
        // Each character takes a quad of four vertices, and one more quad is kept for the end of
        // the text. Empty text therefore needs 4 vertices, and text past the limit needs no more
        // than text at the limit.
        vertices.Resize((std::min<size_t>(text.size(), kMaxTextCharacters) + 1) * 4);
        TextMeshSettings settings;
        settings.text = text.data();
        settings.length = text.size();
        settings.font = &font.GetImpl();
        settings.richText = richText;
        settings.tabSize = tabSize;
        generator = std::make_unique<TextMeshGenerator>(settings, vertices);
        // Prepare has to come before Generate, which then reports whether the text fits.
        generator->Prepare();
        int32_t flags = 0;
        fits = generator->Generate(flags);
    }
    // A quad has no size when its other three corners equal the first exactly. The index may go up
    // to the number of laid-out characters, which is the end quad.
    bool ZeroSize(int character) const
    {
        const Vector3f& a = vertices[size_t(character * 4)].position;
        for (int k = 1; k < 4; ++k)
            if (vertices[size_t(character * 4 + k)].position != a)
                return false;
        return true;
    }
};

class TextLayoutTest : public TextTest
{
protected:
    // Generation settings for the text with the font in the extents.
    static TextGenerationSettings Generating(Font& font, const char* text, const Vector2f& extents)
    {
        // Settings not named here keep their defaults, so a test changes only what it examines.
        TextGenerationSettings settings;
        settings.text = text;
        settings.font = &font.GetImpl();
        settings.extents = extents;
        return settings;
    }
};

} // namespace

TEST_F(TextLayoutTest, AnEmptyTextIsOneLineOfOneCursor)
{
    Font* font = MakeStaticFont({10});
    Layout layout(*font, {});
    EXPECT_TRUE(layout.fits);
    EXPECT_EQ(layout.generator->GetLines().size(), 1u);
    ASSERT_EQ(layout.generator->GetCursorPositions().size(), 1u);
    EXPECT_EQ(layout.generator->GetCursorPositions()[0].x, 0.0f);
    // These four vertices are the end quad. It has no indices, so it is never drawn.
    EXPECT_EQ(layout.generator->GetVertexCount(), 4);
    EXPECT_TRUE(layout.generator->GetIndices(0).empty());
    EXPECT_EQ(layout.generator->GetTextRect().width, 0.0f);
}

TEST_F(TextLayoutTest, ATabMovesToTheNextStopAlways)
{
    // 95 advances from the space on cover the printable ASCII characters up to '~', so the font
    // has a space and the markup characters as well as letters.
    std::vector<float> advances(95, 10.0f);
    Font* font = MakeStaticFont(advances, ' ');
    Layout atZero(*font, UTF16("\t"));
    // Stops lie every 4 spaces of 10, so 40 apart. Cursor 1 is the position after the tab.
    EXPECT_EQ(atZero.generator->GetCursorPositions()[1].x, 40.0f);
    Layout atForty(*font, UTF16("ABCD\t"));
    // "ABCD" already ends on the stop at 40. The tab still moves on to 80, so it never has zero
    // width.
    EXPECT_EQ(atForty.generator->GetCursorPositions()[5].x, 80.0f);
}

TEST_F(TextLayoutTest, TextsPastTheLimitAreCutWithAMessage)
{
    Font* font = MakeStaticFont({10});
    LogCapture log;
    // One character more than the limit of 16382, the smallest text that is cut.
    Layout layout(*font, std::vector<uint16_t>(16383, 'A'));
    EXPECT_EQ(log.Count("String too long for TextMeshGenerator. Cutting off characters."), 1u);
    EXPECT_EQ(layout.generator->GetCharacterLimit(), 16382);
    EXPECT_EQ(layout.generator->GetVertexCount(), 16383 * 4);
    // Six indices, or two triangles, for each kept character. The vertex count is one quad higher
    // because of the end quad.
    EXPECT_EQ(layout.generator->GetIndices(0).size(), 16382u * 6);
}

TEST_F(TextLayoutTest, MarkupCharactersAreZeroSizeQuadsOfTheirOwn)
{
    std::vector<float> advances(95, 10.0f);
    Font* font = MakeStaticFont(advances, ' ');
    const std::vector<uint16_t> text = UTF16("<b>word</b>");
    Layout layout(*font, text, true);
    ASSERT_EQ(layout.generator->GetTags().size(), 2u);
    // Of the eleven characters, 0 to 2 are the opening tag, 3 to 6 the word and 7 to 10 the
    // closing tag.
    for (int i : {0, 1, 2, 7, 8, 9, 10})
        EXPECT_TRUE(layout.ZeroSize(i)) << i;
    for (int i = 3; i < 7; ++i)
        EXPECT_FALSE(layout.ZeroSize(i)) << i;
    // One cursor for each of the 11 characters, markup included, and one for the end, so cursor
    // indices still match positions in the source text.
    EXPECT_EQ(layout.generator->GetCursorPositions().size(), 12u);
    // The word follows the tag at once: markup has no width.
    EXPECT_EQ(layout.generator->GetCursorPositions()[3].x, 0.0f);
}

TEST_F(TextLayoutTest, MarkupThatDoesNotNestRendersLiterally)
{
    struct Case
    {
        // One fault drops every tag: closing in the wrong order, a missing closing tag or a
        // missing opening one. "bold" is not taken as "b" because the name has to end there. The
        // quad gives two tags although it is written as one, since a closing tag is added for it.
        const char* text;
        size_t tags;
    } cases[] = {{"<b><i>x</b></i>", 0},
                 {"<b>x", 0},
                 {"x</b>", 0},
                 {"<b><i>x</i></b>", 4},
                 {"<color=#f00>x</color>", 2},
                 {"</color=red>x", 0},
                 {"<bold>x</bold>", 0},
                 {"<quad size=20 x=0.5 y=0 width=0.5 height=1>", 2}};
    for (const Case& c : cases)
    {
        const std::vector<uint16_t> text = UTF16(c.text);
        std::vector<RichTextTag> tags;
        ParseRichTextTags(text.data(), text.size(), tags);
        EXPECT_EQ(tags.size(), c.tags) << c.text;
    }
    const std::vector<uint16_t> colored = UTF16("<color='red'>x</color><color=RED>y</color><color=#f00>z</color>");
    std::vector<RichTextTag> tags;
    ParseRichTextTags(colored.data(), colored.size(), tags);
    ASSERT_EQ(tags.size(), 6u);
    // Opening tags are at the even indices. A quoted name, an upper-case name and the three-digit
    // hex form all give the same red.
    for (size_t i : {0u, 2u, 4u})
        EXPECT_EQ(tags[i].color, ColorRGBA32(255, 0, 0, 255)) << i;
    const std::vector<uint16_t> quad = UTF16("<quad size=20 x=0.5 y=0 width=0.5 height=1>");
    // The list can be used again because parsing clears it first.
    ParseRichTextTags(quad.data(), quad.size(), tags);
    EXPECT_EQ(tags[0].size, 20);
    EXPECT_EQ(tags[0].quadX, 0.5f);
    EXPECT_EQ(tags[0].quadWidth, 0.5f);
    // The added closing tag covers no characters of the text, hence length 0.
    EXPECT_EQ(tags[1].length, 0);
}

TEST_F(TextLayoutTest, AQuadTakesThePlaceOfItsTag)
{
    std::vector<float> advances(95, 10.0f);
    Font* font = MakeStaticFont(advances, ' ');
    Layout layout(*font, UTF16("<quad size=20 x=0.5 y=0 width=0.5 height=1>A"), true);
    const DynamicArray<UIVertex>& v = layout.vertices;
    // The quad's sides are its size times its width and height: 20 * 0.5 = 10 and 20 * 1 = 20.
    EXPECT_EQ(v[1].position.x - v[0].position.x, 10.0f);
    EXPECT_EQ(v[2].position.y - v[1].position.y, 20.0f);
    // The first corner has the quad's x of 0.5 and, for v, its y plus its height: 0 + 1 = 1.
    EXPECT_EQ(v[0].uv0, Vector2f(0.5f, 1.0f));
    // The image advances by its width of 10 and 'A' adds 10; the markup characters add nothing.
    EXPECT_EQ(layout.generator->GetCursorPositions().back().x, 20.0f); // after the image and 'A'
}

TEST_F(TextLayoutTest, MaterialsPastTheEighthWarnAndUseTheFirst)
{
    Font* font = MakeStaticFont({10});
    LogCapture log;
    Layout layout(*font, UTF16("<material=9>A</material>"), true);
    EXPECT_EQ(log.Count("Only 8 materials are allowed per TextMesh."), 1u);
    // The refused index opens no further material, so the letter's six indices end up in the first
    // list. Markup quads add none.
    EXPECT_EQ(layout.generator->GetMaterialCount(), 1);
    EXPECT_EQ(layout.generator->GetIndices(0).size(), 6u);
}

TEST_F(TextLayoutTest, BestFitStoresTheLargestSizeThatFits)
{
    // Ascent 10 and descent 0 at size 10: one line of size s is s tall.
    Font* font = MakeStaticFont({10});
    TextGenerator generator;
    TextGenerationSettings settings;
    settings.text = "A";
    settings.font = &font->GetImpl();
    settings.resizeForBestFit = true;
    settings.minSize = 10;
    settings.maxSize = 40;
    settings.fontSize = 14;
    // The width never limits the size here. At height 26.5 a line of size 26 fits and one of 27
    // does not, so 26 is the answer although fontSize asks for 14.
    settings.extents = Vector2f(1000, 26.5f);
    int32_t error = 0;
    generator.Populate(settings, error);
    EXPECT_TRUE(generator.IsPopulated());
    EXPECT_EQ(generator.GetFontSizeUsedForBestFit(), 26);
    // With both limits at 12 that is the only candidate, although 26 would still fit.
    settings.minSize = settings.maxSize = 12;
    generator.Populate(settings, error);
    EXPECT_EQ(generator.GetFontSizeUsedForBestFit(), 12);
}

// The column of the anchor places the text: 1, 4, 7 centre, 2, 5, 8 right,
// any other anchor (none, or out of range) left.
TEST_F(TextLayoutTest, AnchorsOutsideTheGridPlaceTheTextLeft)
{
    TextGenerator generator;
    TextGenerationSettings settings = Generating(*MakeStaticFont({10}), "A", Vector2f(100, 100));
    int32_t error = 0;
    // Each call changes only the anchor and fills the same generator again, so a changed anchor
    // has to lead to a new layout.
    const auto firstX = [&](int32_t anchor)
    {
        settings.anchor = anchor;
        generator.Populate(settings, error);
        EXPECT_EQ(error, 0);
        return generator.GetCharacters()[0].cursorPos.x;
    };
    const float left = firstX(0), centre = firstX(1), right = firstX(2);
    EXPECT_LT(left, centre);
    EXPECT_LT(centre, right);
    // 3 and 6 are the left column of the grid and the others lie outside it. Negative anchors
    // matter because the remainder of a negative number is negative or zero in C++: -2 % 3 is -2,
    // not 1.
    for (const int32_t anchor : {3, 6, 9, 10, 11, -1, -2, 100})
        EXPECT_EQ(firstX(anchor), left) << anchor;
    for (const int32_t anchor : {4, 7})
        EXPECT_EQ(firstX(anchor), centre) << anchor;
    for (const int32_t anchor : {5, 8})
        EXPECT_EQ(firstX(anchor), right) << anchor;
}

TEST_F(TextLayoutTest, AnEmptyGeneratedTextIsOnePointOnTheBaseline)
{
    Font* font = MakeStaticFont({10});
    TextGenerator generator;
    TextGenerationSettings settings;
    settings.font = &font->GetImpl();
    settings.extents = Vector2f(100, 100);
    int32_t error = 0;
    generator.Populate(settings, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(generator.GetVertexCount(), 4);
    // The single character is the end entry, whose cursor marks where typed text would start.
    EXPECT_EQ(generator.GetCharacters().Size(), 1u);
    EXPECT_EQ(generator.GetLines().Size(), 1u);
    TextGenerationSettings none;
    // The same generator was filled just before. A failed request has to clear that state, so old
    // results are not taken for new ones.
    generator.Populate(none, error);
    EXPECT_EQ(error, kTextGeneratorNoFont);
    EXPECT_FALSE(generator.IsPopulated());
}

namespace
{
GeneratedTextKey KeyFor(Font& font, const std::vector<uint16_t>& text, int32_t anchor, int32_t alignment)
{
    GeneratedTextKey key;
    // The key only points at the characters, so the vector has to outlive each lookup made with
    // the key.
    key.text = text.data();
    key.length = text.size();
    key.font = &font.GetImpl();
    key.anchor = anchor;
    key.alignment = alignment;
    return key;
}
} // namespace

TEST_F(TextLayoutTest, EqualRequestsShareOneRecord)
{
    Font* font = MakeStaticFont({10, 10});
    const std::vector<uint16_t> text = UTF16("AB");
    GeneratedText* first = GetGeneratedText(KeyFor(*font, text, 4, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetGeneratedText(KeyFor(*font, text, 4, 0)), first);
    // The alignment differs from the stored record too, yet anchor 9 still finds it. The earlier
    // request matters here: there has to be a record to match.
    EXPECT_EQ(GetGeneratedText(KeyFor(*font, text, 9, 2)), first); // anchor 9 matches any
    // Alignment 3 takes the anchor's column: 5 is right aligned.
    GeneratedText* right = GetGeneratedText(KeyFor(*font, text, 5, 2));
    EXPECT_EQ(GetGeneratedText(KeyFor(*font, text, 5, 3)), right);
    EXPECT_NE(right, first);
    EXPECT_EQ(GetGeneratedTextCount(), 2u);
    // Two letters and the end quad make 3 * 4 = 12 vertices.
    EXPECT_EQ(first->GetMesh()->GetVertexCount(), 12u);
    EXPECT_EQ(first->GetWidth(), 20.0f);
}

TEST_F(TextLayoutTest, SizeOverridesOfStaticFontsWarnOnceWhenTheRecordIsMade)
{
    Font* font = MakeStaticFont({10});
    const std::vector<uint16_t> text = UTF16("A");
    GeneratedTextKey key = KeyFor(*font, text, 0, 0);
    key.fontSize = 30;
    LogCapture log;
    GetGeneratedText(key);
    // The second request finds the record made by the first, so no new layout runs and the warning
    // is not repeated.
    GetGeneratedText(key);
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 1u);
}

namespace
{
void RegisterTimeManagerClass(TypeRegistry& registry)
{
    TimeManager::RegisterClass(registry);
}
// Hands over the time manager's class, which the purge test below puts into its slot.
const TypeSystemTestRegistration s_TimeManagerClass(&RegisterTimeManagerClass);
} // namespace

TEST_F(TextLayoutTest, RecordsUnusedForSixFramesArePurged)
{
    // The purge counts the time manager's rendered frames.
    ManualClock clock;
    // Declared after the clock, so it is destroyed first and never outlives the clock it reads.
    ManagerInSlot<TimeManager> time{kTimeManagerSlot};
    time->SetClock(clock.Get());
    Font* font = MakeStaticFont({10});
    const std::vector<uint16_t> old = UTF16("A"), kept = UTF16("AA");
    const int32_t first = time->GetRenderedFrameCount();
    GeneratedText* unused = GetGeneratedText(KeyFor(*font, old, 0, 0));
    // The ID is taken while the record exists; after the purge the pointer must not be used, but
    // the ID can still be looked up.
    const int32_t meshID = unused->GetMesh()->GetInstanceID();
    for (int f = 0; f <= 6; ++f)
    {
        ASSERT_EQ(time->GetRenderedFrameCount(), first + f);
        // This request marks the second record as used in every frame, so only the first one ages.
        GetGeneratedText(KeyFor(*font, kept, 0, 0));
        PurgeUnusedGeneratedTexts();
        // The first record was last used at f = 0. It survives while its age is 1 to 5 frames and
        // goes when the age reaches 6.
        EXPECT_EQ(GetGeneratedTextCount(), f == 6 ? 1u : 2u) << f;
        clock.now += 0.02;
        // Each update counts one rendered frame, which the assertion at the top of the loop relies
        // on.
        time->Update();
    }
    // The purge destroys the mesh together with its record.
    EXPECT_EQ(Object::FindByInstanceID(meshID), nullptr);
}

TEST_F(TextLayoutTest, CursorIndicesOfPointsBesideALine)
{
    Font* font = MakeStaticFont({10, 10, 10});
    // Cursors 0 to 2 belong to the first line, with 2 at the line break; 3 is before 'C' and 4 is
    // the end of the text.
    const std::vector<uint16_t> text = UTF16("AB\nC");
    GeneratedText* record = GetGeneratedText(KeyFor(*font, text, 0, 0));
    const Rectf rect(0, 0, 100, 100);
    EXPECT_EQ(record->GetCursorIndex(rect, Vector2f(-50, 5)), 0);
    // A point right of the first line gives the cursor at its line break, not 3, which would
    // already be on the next line. Lines are 10 tall, so y = 15 falls on the second one.
    EXPECT_EQ(record->GetCursorIndex(rect, Vector2f(500, 5)), 2);
    EXPECT_EQ(record->GetCursorIndex(rect, Vector2f(500, 15)), 4);
    // An index past the end is treated as the last cursor, 4.
    EXPECT_EQ(record->GetCursorPosition(rect, 99).x, record->GetCursorPosition(rect, 4).x);
}

TEST_F(TextLayoutTest, WithoutAnyFontARequestIsRefusedWithOneMessage)
{
    // No built-in resources here: the default font cannot be found.
    const std::vector<uint16_t> text = UTF16("A");
    GeneratedTextKey key;
    key.text = text.data();
    key.length = text.size();
    LogCapture log;
    EXPECT_EQ(GetGeneratedText(key), nullptr);
    EXPECT_EQ(GetGeneratedText(key), nullptr);
    // Two refusals may log one message at most. The bound also accepts none, so the test holds
    // when the message was logged before the capture began.
    EXPECT_LE(log.Messages().size(), 1u);
    // A refused request leaves no record behind.
    EXPECT_EQ(GetGeneratedTextCount(), 0u);
}

TEST(TextCharactersTest, PrintableCharactersStartAtTheSpace)
{
    const struct
    {
        // The boundary lies between 31 and the space at 32, and there is no upper limit, so 0x7F
        // counts as printable. The largest value needs an unsigned comparison: as a signed number
        // it would be -1 and fall below the space.
        uint32_t code;
        bool printable;
    } cases[] = {{0, false},  {'\n', false}, {31, false},     {' ', true},
                 {'A', true}, {0x7F, true},  {0x1F600, true}, {0xFFFFFFFFu, true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsPrintableCharacter(c.code), c.printable) << c.code;
}
