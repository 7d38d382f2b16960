// Faces over FreeType, glyph rendering, the glyph atlas and the installed
// fonts, with the DejaVu fonts.
#include <filesystem>
#include <set>

#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"
#include "Runtime/UserInterface/Text/OSFonts.h"
#include "Runtime/UserInterface/Text/Tests/TextTestSupport.h"

namespace
{
// Builds dynamic fonts over real DejaVu files and checks the path from face lookup through glyph
// rendering to the character atlas, then the table of installed fonts. The glyph and atlas tests
// make a font with MakeDynamicFont and drive its FontImpl directly. The installed-font tests first
// redirect the XDG folders through ScopedFontFolders, because that table is shared by the whole
// process and would otherwise carry fonts from one test to the next.
class FontFaceTest : public TextTest
{
};

// Points the installed-font folders at a folder for a test and forgets the
// table before and after, with the environment put back.
class ScopedFontFolders
{
public:
    // The members are initialised before the body runs, so the environment already points at the
    // test folder when the lists are created again.
    explicit ScopedFontFolders(const std::string& folder)
        : m_Home("XDG_DATA_HOME", folder + "/home"), m_Dirs("XDG_DATA_DIRS", folder + "/system")
    {
        DestroyOSFontTable();
        CreateOSFontLists();
    }
    // The body runs before the members are destroyed, so the table is dropped while the variables
    // still name the test folder, and the environment comes back only afterwards.
    ~ScopedFontFolders()
    {
        DestroyOSFontTable();
        CreateOSFontLists();
    }

private:
    ScopedEnvironment m_Home, m_Dirs;
};
} // namespace

TEST_F(FontFaceTest, TheEmbeddedFaceNamesTheFontAndGivesItsMetrics)
{
    // The family name read from the face comes first and the requested name follows it as a
    // fallback.
    Font* font = MakeDynamicFont(kDejaVuSans, {String("Bar")}, 16);
    const std::vector<String>& names = font->GetImpl().GetFontNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0].CStr(), "DejaVu Sans");
    EXPECT_STREQ(names[1].CStr(), "Bar");
    // Metrics keep their fractions instead of being rounded to whole pixels. Both expected values
    // are exact in binary, so they can be compared with EXPECT_EQ.
    EXPECT_EQ(font->GetAscent(), 14.8515625f);
    EXPECT_EQ(font->GetLineSpacing(), 18.625f);
}

TEST_F(FontFaceTest, ABoldEmbeddedFaceAlsoServesThePlainStyle)
{
    Font* font = MakeDynamicFont(kDejaVuSansBold, {String("Bar")}, 16);
    EXPECT_TRUE(font->GetImpl().HasCachedFace(FontKey{String("DejaVu Sans"), 1}));
    // The bold file is cached under style 1 and again under style 0, so a plain request for the
    // family finds this face. The size of 2 shows that no further key was added.
    EXPECT_TRUE(font->GetImpl().HasCachedFace(FontKey{String("DejaVu Sans"), 0}));
    EXPECT_EQ(font->GetImpl().GetFaceCacheSize(), 2u);
}

TEST_F(FontFaceTest, ASpaceHasAnAdvanceAndNoPixels)
{
    Font* font = MakeDynamicFont(kDejaVuSans, {}, 10);
    FontImpl::RenderedGlyph glyph;
    // Size 0 stands for the font's own size, 10 here; the later call passes 16 and gets the wider
    // advance. Rendering succeeds although there is no bitmap, so callers have to test the pixels
    // before copying them.
    ASSERT_TRUE(font->GetImpl().RenderGlyph(' ', 0, 1.0f, 0, glyph));
    EXPECT_EQ(glyph.pixels, nullptr);
    EXPECT_EQ(glyph.advance, 3.0f);
    ASSERT_TRUE(font->GetImpl().RenderGlyph(' ', 16, 1.0f, 0, glyph));
    EXPECT_EQ(glyph.advance, 5.0f);
}

TEST_F(FontFaceTest, MonochromeRenderingGivesOnlyFullAndEmptyPixels)
{
    Font* font = MakeDynamicFont(kDejaVuSans, {}, 16);
    font->GetImpl().m_FontRenderingMode = 2;
    FontImpl::RenderedGlyph glyph;
    ASSERT_TRUE(font->GetImpl().RenderGlyph('g', 0, 1.0f, 0, glyph));
    ASSERT_NE(glyph.pixels, nullptr);
    std::set<int> values;
    // Rows are pitch bytes apart but only width bytes of each are read, so padding at the end of a
    // row cannot add a value to the set.
    for (int j = 0; j < glyph.rows; ++j)
        for (int i = 0; i < glyph.width; ++i)
            values.insert(glyph.pixels[j * glyph.pitch + i]);
    // Both values have to occur: 'g' leaves part of its box empty and fills the rest.
    EXPECT_EQ(values, (std::set<int>{0, 255}));
    // The default mode smooths.
    font->GetImpl().m_FontRenderingMode = 0;
    ASSERT_TRUE(font->GetImpl().RenderGlyph('g', 0, 1.0f, 0, glyph));
    std::set<int> smooth;
    for (int j = 0; j < glyph.rows; ++j)
        for (int i = 0; i < glyph.width; ++i)
            smooth.insert(glyph.pixels[j * glyph.pitch + i]);
    // More than two distinct values means that grey levels between empty and full are present.
    EXPECT_GT(smooth.size(), 2u);
}

TEST_F(FontFaceTest, RequestedCharactersAreRenderedOnce)
{
    Font* font = MakeDynamicFont(kDejaVuSans, {}, 16);
    FontImpl& impl = font->GetImpl();
    const std::vector<uint16_t> text = UTF16("AAA\t");
    // The count of 4 includes the tab. The request still succeeds, so a character that is never
    // placed does not count as a failure.
    ASSERT_TRUE(impl.RequestCharactersInTexture(text.data(), 4, 0, 1.0f, 0));
    EXPECT_EQ(impl.m_CharacterRects.Size(), 1u); // the tab is never placed
    // The same characters at the same size and style find their existing entry, so the list does
    // not grow.
    ASSERT_TRUE(impl.RequestCharactersInTexture(text.data(), 4, 0, 1.0f, 0));
    EXPECT_EQ(impl.m_CharacterRects.Size(), 1u);
    const CharacterInfo& a = impl.m_CharacterRects[0];
    // The request passed size 0, but the entry records the resolved size of 16.
    EXPECT_EQ(a.size, 16);
    EXPECT_GT(a.advance, 0.0f);
    // Padding 1 on each side: the quad is the glyph plus two pixels.
    EXPECT_LT(a.uv.height, 0.0f);
    // The atlas is 256 wide, so the uv width times 256 is the width in texels; at scale 1 it
    // equals the quad's width in pixels.
    EXPECT_EQ(a.uv.width * 256.0f, a.vert.width);
}

TEST_F(FontFaceTest, TheAtlasGrowsOneSideAtATime)
{
    Font* font = MakeDynamicFont(kDejaVuSans, {}, 16);
    FontImpl& impl = font->GetImpl();
    std::vector<std::pair<uint32_t, uint32_t>> sizes = {{impl.GetAtlasWidth(), impl.GetAtlasHeight()}};
    // Height doubles while the atlas is square, and width catches up on the next call: 256 x 256,
    // 256 x 512, 512 x 512, 512 x 1024.
    for (int i = 0; i < 3; ++i)
    {
        impl.GrowTexture(16);
        sizes.push_back({impl.GetAtlasWidth(), impl.GetAtlasHeight()});
    }
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{256, 256}, {256, 512}, {512, 512}, {512, 1024}};
    EXPECT_EQ(sizes, expected);
    EXPECT_EQ(impl.GetTileSize(), 128); // 8 x 16 from the rebuild, 4 x 16 does not raise it
}

TEST_F(FontFaceTest, AnAtlasPastTheLargestTextureFailsWithOneMessage)
{
    Font* font = MakeDynamicFont(kDejaVuSans, {}, 16);
    FontImpl& impl = font->GetImpl();
    // Growth alternates between the sides, so the loop ends at 4096 x 8192, the first size with a
    // side past the limit.
    while (impl.GetAtlasHeight() <= 4096)
        impl.GrowTexture(16);
    // Capturing starts after the loop, so only messages from the update are counted.
    LogCapture log;
    EXPECT_FALSE(impl.UpdateDynamicFontTexture());
    const std::string message = "Failed to update dynamic font () texture; all the needed characters do not fit onto "
                                "a single texture (max size 4096). Try using less text or a smaller font size.";
    EXPECT_EQ(log.Count(message), 1u);
    // The failed update leaves the atlas size at the limit on both sides, not at the 8192 the loop
    // had reached.
    EXPECT_EQ(impl.GetAtlasWidth(), 4096u);
    EXPECT_EQ(impl.GetAtlasHeight(), 4096u);
    // Until a rebuild succeeds nothing is placed in the old texture.
    EXPECT_FALSE(impl.AddCharacterToTexture('A', 16, 1.0f, 0));
}

TEST_F(FontFaceTest, InstalledFontsAreFoundByTheirExtensionInLowerCase)
{
    TemporaryFolder folder("installed-fonts");
    const std::filesystem::path fonts = std::filesystem::path(folder.Path()) / "system" / "fonts";
    std::filesystem::create_directories(fonts / "nested");
    // The upper-case extension and the extra folder level show that the scan ignores case and
    // descends into subfolders.
    std::filesystem::copy_file(kDejaVuSans, fonts / "nested" / "A.TTF");
    // Only the last extension counts, here "bak". As this is the bold face, the style 1 lookup
    // below has to come back empty.
    std::filesystem::copy_file(kDejaVuSansBold, fonts / "B.ttf.bak");
    ScopedFontFolders scoped(folder.Path());
    const std::vector<String> files = ListOSFontFiles();
    ASSERT_EQ(files.size(), 1u);
    // Lower case is used for the comparison only; the listed path keeps its spelling.
    EXPECT_EQ(std::string(files[0].CStr()), (fonts / "nested" / "A.TTF").string());
    const OSFontEntry entry = GetOSFontEntry(FontKey{String("DejaVu Sans"), 0});
    EXPECT_STREQ(entry.path.CStr(), files[0].CStr());
    // An unknown key gives an entry with an empty path.
    EXPECT_EQ(GetOSFontEntry(FontKey{String("DejaVu Sans"), 1}).path.Length(), 0u);
    const std::vector<String> names = GetOSInstalledFontNames();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names[0].CStr(), "DejaVu Sans");
}

TEST_F(FontFaceTest, ACanonicalStyleNameReplacesAnotherVariant)
{
    const FontKey key{String("Family"), 0};
    ScopedFontFolders scoped("/nonexistent-font-folder");
    GetOSInstalledFontNames(); // the scan of nothing
    // Three variants compete for one key. "Book" is kept when "Light" arrives, so among other
    // names the first wins, but "Regular" replaces it although it comes last.
    AddOSFont(key, String("Book"), OSFontEntry{String("/a.ttf"), 0});
    AddOSFont(key, String("Light"), OSFontEntry{String("/b.ttf"), 0});
    EXPECT_STREQ(GetOSFontEntry(key).path.CStr(), "/a.ttf");
    AddOSFont(key, String("Regular"), OSFontEntry{String("/c.ttf"), 0});
    EXPECT_STREQ(GetOSFontEntry(key).path.CStr(), "/c.ttf");
}
