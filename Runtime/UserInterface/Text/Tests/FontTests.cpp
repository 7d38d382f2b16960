// The font asset: its stored layouts and their conversions, creation from
// scripts, names, and the character lookup of static fonts.
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/BlockCacheReader.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/UserInterface/Text/GUIText.h"
#include "Runtime/UserInterface/Text/TextMesh.h"
#include "Runtime/UserInterface/Text/Tests/TextTestSupport.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

namespace
{
// Checks how a Font is read, converted and queried. Old layouts are made by hand as a type tree
// plus matching bytes and go through ReadWithTypeTree, while the current layout makes a round trip
// through ReadBack. In the hand-made layouts the bytes have to follow the tree field by field,
// since the tree is what tells the reader where each value lies. The remaining tests query fonts
// of known advances. This function registers the classes involved and is handed to the type system
// by a static object.
void RegisterTextClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"Behaviour", &Behaviour::RegisterClass},
                                          {"Texture", &Texture::RegisterClass},
                                          {"Texture2D", &Texture2D::RegisterClass},
                                          {"Shader", &Shader::RegisterClass},
                                          {"Material", &Material::RegisterClass},
                                          {"Mesh", &Mesh::RegisterClass},
                                          {"Renderer", &Renderer::RegisterClass},
                                          {"MeshRenderer", &MeshRenderer::RegisterClass},
                                          {"GUIElement", &GUIElement::RegisterClass},
                                          {"Font", &Font::RegisterClass},
                                          {"GUIText", &GUIText::RegisterClass},
                                          {"TextMesh", &TextMesh::RegisterClass}});
}
// Constructed during static initialisation, so the function is handed over before the tests run.
const TypeSystemTestRegistration s_Registration(&RegisterTextClasses);

void ReadWithTypeTree(Font& font, TypeTreeBuilder& tree, const ByteWriter& data)
{
    const TypeTree& stored = tree.Finish();
    // The cache is given a pointer to the writer's bytes, so data has to stay alive and unchanged
    // until the transfer is done.
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemTempAlloc);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    // Fields that the tree does not name are not read from the data. Callers reset the font first,
    // so those fields hold their defaults.
    font.TransferTypeTreeRead(reader);
}

// A stored font of the version with its name, line spacing and size first.
struct OldFont
{
    // Becomes the version of the tree's root, which selects the conversions applied during the
    // read.
    int16_t version;
    float lineSpacing;
    float fontSize;
    float ascent; // stored only from version 2 on here
    float expectedLineSpacing;
    int32_t expectedSize;
    float expectedDescent;
};

class FontTest : public TextTest
{
protected:
    // A new font read back from the font's binary form.
    Font* ReadBack(Font& font)
    {
        DynamicArray<uint8_t> bytes(kMemTempAlloc);
        {
            // The writer's scope ends before the address and size of the buffer are taken, because
            // writing can grow the array and move its storage.
            BinaryWriteTransfer writer(bytes, 0);
            font.TransferBinaryWrite(writer);
        }
        Font* read = Make<Font>();
        BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemTempAlloc);
        read->TransferBinaryRead(reader);
        return read;
    }
};
} // namespace

TEST_F(FontTest, OldLayoutsAreConvertedWhenRead)
{
    // The descent is derived after the spacing has been converted. In the version 1 case the
    // spacing goes from 10 to 11 and the descent is 0 - 11 = -11; in the version 4 case it is 9 -
    // 12 = -3. At version 5 nothing is derived and the descent stays at 0. Sizes are cut toward
    // zero, so 12.7 gives 12 and -3.5 gives -3.
    const OldFont cases[] = {
        {1, 10.0f, 16.0f, 0.0f, 11.0f, 16, -11.0f}, // version 1: one more line of spacing
        {5, 10.0f, 12.7f, 0.0f, 10.0f, 12, 0.0f},   // the float size truncates
        {5, 10.0f, -3.5f, 0.0f, 10.0f, -3, 0.0f},
        {4, 12.0f, 16.0f, 9.0f, 12.0f, 16, -3.0f}, // no stored descent: ascent minus spacing
    };
    for (const OldFont& c : cases)
    {
        TypeTreeBuilder tree("Font");
        tree.Version(c.version).String("m_Name");
        // The order of these fields has to match the order of the writes below.
        tree.Field("m_LineSpacing", "float", 4).Field("m_FontSize", "float", 4).Field("m_Ascent", "float", 4);
        ByteWriter data;
        // The string is padded to the alignment, so the floats after it start where the tree
        // expects them.
        data.WriteAlignedString("Old");
        data.WriteFloat(c.lineSpacing);
        data.WriteFloat(c.fontSize);
        data.WriteFloat(c.ascent);
        Font* font = Make<Font>();
        // The tree has no descent field, so the version 5 cases see the value set here.
        font->Reset();
        ReadWithTypeTree(*font, tree, data);
        EXPECT_EQ(font->GetLineSpacing(), c.expectedLineSpacing) << c.version;
        EXPECT_EQ(font->GetFontSize(), c.expectedSize) << c.fontSize;
        EXPECT_EQ(font->GetDescent(), c.expectedDescent) << c.version;
    }
}

namespace
{
// A version 3 grid font of the given cells, without texture.
Font* ReadGridFont(TextTest& test, int32_t countX, int32_t countY, Font* font)
{
    (void)test;
    TypeTreeBuilder tree("Font");
    tree.Version(3).String("m_Name").Field("m_LineSpacing", "float", 4);
    // The one-byte bool is followed by an alignment, matched by Align after WriteU8 below; without
    // it the two counts would be read from shifted bytes.
    tree.Field("m_FontRenderingMode", "int", 4).Field("m_GridFont", "bool", 1).Align();
    tree.Field("m_FontCountX", "int", 4).Field("m_FontCountY", "int", 4);
    tree.BeginArray("m_PerCharacterKerning").Begin("data", "pair").Field("first", "int", 4).Field("second", "float", 4);
    // The first End closes the pair and the second closes the array.
    tree.End().End();
    ByteWriter data;
    data.WriteAlignedString("Grid");
    data.WriteFloat(2.0f);
    data.WriteI32(0);
    data.WriteU8(1);
    data.Align();
    // The counts are written as given, so a test can store a grid that the conversion refuses.
    data.WriteI32(countX);
    data.WriteI32(countY);
    data.WriteI32(1); // one kerning pair: cell 5 advances 0.5
    data.WriteI32(5);
    data.WriteFloat(0.5f);
    font->Reset();
    ReadWithTypeTree(*font, tree, data);
    // Runs the load step once all fields are in place, as for a font that comes from a stored
    // asset.
    font->OnCreatedOrLoaded(kAwakeModeLoaded);
    return font;
}
} // namespace

TEST_F(FontTest, AGridFontBecomesOneCharacterPerCellFromTheTopLeft)
{
    Font* font = ReadGridFont(*this, 16, 16, Make<Font>());
    const DynamicArray<CharacterInfo> chars = font->GetImpl().GetCharacterInfos();
    ASSERT_EQ(chars.Size(), 256u);
    // A cell is 1/16 = 0.0625 wide and high, and v runs upward, so the top row starts at 1 -
    // 0.0625 = 0.9375. Cell 17 is column 1 of row 1: u is 0.0625 and v is 1 - 2 * 0.0625 = 0.875.
    EXPECT_EQ(chars[0].uv, Rectf(0, 0.9375f, 0.0625f, 0.0625f));
    EXPECT_EQ(chars[17].uv, Rectf(0.0625f, 0.875f, 0.0625f, 0.0625f));
    // Without a texture the pixel scale is 1: unit quads, advances kept.
    EXPECT_EQ(font->GetImpl().GetPixelScale(), 1.0f);
    // The negative height makes the quad run from its top edge at 0 downward.
    EXPECT_EQ(chars[0].vert, Rectf(0, 0, 1, -1));
    EXPECT_EQ(chars[0].advance, 1.0f);
    // The stored kerning pair for cell 5 replaces the default advance of 1.
    EXPECT_EQ(chars[5].advance, 0.5f);
    // The stored spacing of 2 is kept: version 3 does not get the extra line that version 1 does.
    EXPECT_EQ(font->GetLineSpacing(), 2.0f);
}

TEST_F(FontTest, AGridOfMoreThan256ColumnsIsNotConverted)
{
    LogCapture log;
    Font* font = ReadGridFont(*this, 300, 2, Make<Font>());
    // A refused grid leaves the font without characters; it is not converted in part.
    EXPECT_EQ(font->GetImpl().GetCharacterInfos().Size(), 0u);
    EXPECT_EQ(log.Count("Grid font Grid has 300 x 2 cells; the grid is not converted."), 1u);
}

TEST_F(FontTest, ADynamicFontKeepsNoStoredCharactersAndWritesNone)
{
    Font* font = MakeStaticFont({10, 10});
    // This value of the case conversion field is what marks a font as dynamic, so setting it turns
    // the static font into one that still holds two characters.
    font->GetImpl().m_ConvertCase = kDynamicFontConvertCase;
    Font* read = ReadBack(*font);
    EXPECT_TRUE(read->IsDynamic());
    EXPECT_EQ(read->GetImpl().m_CharacterRects.Size(), 0u);
    // Only the characters are dropped; the font size survives the round trip.
    EXPECT_EQ(read->GetFontSize(), 10);
}

TEST_F(FontTest, CreatedDynamicFontsAreCappedAtSize500)
{
    Font* font = Font::CreateDynamicFont({String("DejaVu Sans")}, 800);
    // The font was not made through Make, so the test adds it, its material and its texture to the
    // fixture's object list itself.
    m_Objects.push_back(font->GetMaterial());
    m_Objects.push_back(font->GetTexture());
    m_Objects.push_back(font);
    EXPECT_EQ(font->GetFontSize(), 500);
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_STREQ(font->GetName(), "DejaVu Sans");
    EXPECT_NE(font->GetTexture(), nullptr);
}

TEST_F(FontTest, NamesCanOnlyBeSetOnDynamicFonts)
{
    LogCapture log;
    Font* font = MakeStaticFont({10});
    font->SetFontNames({String("Other")});
    EXPECT_EQ(log.Count("Font.names can only be set for dynamic fonts."), 1u);
    // The refused call leaves the list as it was, here empty.
    EXPECT_TRUE(font->GetImpl().GetFontNames().empty());
}

TEST_F(FontTest, CountCharactersThatFitNeedsTheSumToExceedTheWidth)
{
    Font* font = MakeStaticFont({10, 10, 10});
    const std::vector<uint16_t> text = UTF16("ABC");
    FontImpl& impl = font->GetImpl();
    // The sums are 10, 20 and 30. At width 25 the third character goes over, giving 2; at width 30
    // the sum equals the width and does not exceed it, so all 3 fit.
    EXPECT_EQ(impl.CountCharactersThatFit(text.data(), 3, 25, 0, 0), 2);
    EXPECT_EQ(impl.CountCharactersThatFit(text.data(), 3, 30, 0, 0), 3);
    EXPECT_EQ(impl.CountCharactersThatFit(text.data(), 0, 30, 0, 0), 0);
    const std::vector<uint16_t> missing = UTF16("AZ");
    // The font has no 'Z', so the whole count is -1, even though 'A' alone would fit.
    EXPECT_EQ(impl.CountCharactersThatFit(missing.data(), 2, 100, 0, 0), -1);
}

TEST_F(FontTest, StaticFontsIgnoreOtherSizesAndStylesAndSayWhich)
{
    Font* font = MakeStaticFont({10});
    FontImpl& impl = font->GetImpl();
    struct Case
    {
        // Bit 1 reports another size and bit 2 another style. Size 20 gives no width at all, while
        // a different style still gives the plain width of 10. Size 10 is the font's own size, so
        // that case reports only the style.
        int32_t size, style;
        float width;
        int32_t flags;
    } cases[] = {{20, 0, 0.0f, 1}, {0, 1, 10.0f, 2}, {10, 1, 10.0f, 2}, {0, 0, 10.0f, 0}};
    for (const Case& c : cases)
    {
        int32_t flags = 0;
        EXPECT_EQ(impl.GetCharacterWidth('A', c.size, c.style, 1.0f, &flags), c.width) << c.size << " " << c.style;
        EXPECT_EQ(flags, c.flags) << c.size << " " << c.style;
    }
    impl.m_Tracking = 1.5f;
    // Tracking multiplies the advance: 10 * 1.5 = 15.
    EXPECT_EQ(impl.GetCharacterWidth('A', 0, 0, 1.0f), 15.0f);
    impl.m_ConvertCase = 1;
    // The font holds only 'A', so the lower-case letter gets a width only because it is converted
    // to upper case before the lookup.
    EXPECT_EQ(impl.GetCharacterWidth('a', 0, 0, 1.0f), 15.0f);
}

// Stored atlas padding and spacing are clamped when read, so the padded
// glyph sizes of the atlas packer cannot overflow.
TEST_F(FontTest, StoredPaddingAndSpacingAreClampedWhenRead)
{
    struct Case
    {
        int32_t stored, expected;
    };
    // A value above the range becomes the maximum, a negative one becomes 0 and one within the
    // range passes unchanged. Padding and spacing share the same limits.
    for (const Case& c : {Case{0x7FFFFFFF, kMaxCharacterPadding}, Case{INT32_MIN, 0}, Case{3, 3}})
    {
        Font* font = MakeStaticFont({10, 10});
        // The fields are set directly, so the out-of-range values go into the round trip as they
        // are.
        font->GetImpl().m_CharacterPadding = c.stored;
        font->GetImpl().m_CharacterSpacing = c.stored;
        Font* read = ReadBack(*font);
        EXPECT_EQ(read->GetImpl().GetCharacterPadding(), c.expected) << c.stored;
        EXPECT_EQ(read->GetImpl().m_CharacterSpacing, c.expected) << c.stored;
    }
}
