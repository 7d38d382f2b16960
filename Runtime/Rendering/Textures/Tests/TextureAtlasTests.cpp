/*
 * Checks PackTextureAtlas, which places several textures in one atlas and reports where each went
 * as a rectangle in fractions of the atlas. The inputs are filled with one repeated byte, so a
 * test can tell from a single pixel or block whose data landed there. The fixture sets generous
 * device capabilities first, and a test then narrows or widens the one it is about. The fixture
 * also keeps the textures it hands out, inputs and atlases alike, and destroys them after the
 * test.
 */
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Rendering/Textures/TextureAtlas.h"

namespace
{
// The capabilities the null device reports.
class TextureAtlasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The capabilities are global to the process, so the whole structure is saved here and put
        // back in TearDown.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 4096;
        for (bool& supported : GetGraphicsCaps().supportsTextureFormat)
            supported = true;
    }
    void TearDown() override
    {
        GetGraphicsCaps() = m_SavedCaps;
        for (Texture2D* t : m_Textures)
            DestroyObjectInstance(t);
    }

    // Makes an input with its whole buffer, mip levels included, set to one byte. Crunched formats
    // have no buffer after InitTexture, so the fill is skipped for them. A failed check is
    // reported with EXPECT_TRUE because gtest's ASSERT macros can't be used in a function that
    // returns a value.
    Texture2D* Make(int w, int h, TextureFormat format, uint8_t fill, int flags = 0)
    {
        Texture2D* t = Object::Produce<Texture2D>();
        // Recorded before it is initialised, so it is destroyed even if that fails.
        m_Textures.push_back(t);
        EXPECT_TRUE(t->InitTexture(w, h, format, flags, 1, -1));
        if (t->GetImageData() != nullptr && t->GetImageData()->GetData() != nullptr)
            memset(t->GetImageData()->GetData(), fill, t->GetImageData()->GetImageSize());
        return t;
    }
    // The atlas is left uninitialised: packing decides its size and format.
    Texture2D* Atlas()
    {
        Texture2D* t = Object::Produce<Texture2D>();
        m_Textures.push_back(t);
        return t;
    }

    GraphicsCaps m_SavedCaps;
    std::vector<Texture2D*> m_Textures;
};

// Turns a rectangle's corner back into pixels and adds the offset. With x = 0.5 in a 128 wide
// atlas and dx = 63 that is column 127. The factor 4 makes this valid for formats of four bytes a
// pixel only.
const uint8_t* PixelAt(Texture2D& atlas, const Rectf& rect, int dx = 0, int dy = 0)
{
    const int x = int(rect.x * atlas.GetDataWidth()) + dx;
    const int y = int(rect.y * atlas.GetDataHeight()) + dy;
    return atlas.GetImageData()->GetData() + (size_t(y) * atlas.GetDataWidth() + x) * 4;
}
} // namespace

// Four squares of 64 exactly fill one of 128, so any waste in the placing would show as a larger
// atlas. The RGBA32 inputs come out as ARGB32, so their bytes are converted on the way.
TEST_F(TextureAtlasTest, FourTexturesOf64MakeA128Atlas)
{
    Texture2D* inputs[4];
    for (int i = 0; i < 4; ++i)
        inputs[i] = Make(64, 64, kTexFormatRGBA32, uint8_t(10 * (i + 1)));
    Texture2D* atlas = Atlas();
    Rectf rects[4];
    ASSERT_TRUE(PackTextureAtlas(*atlas, 2048, 4, inputs, rects, 0, false, false));
    EXPECT_EQ(128, atlas->GetDataWidth());
    EXPECT_EQ(128, atlas->GetDataHeight());
    EXPECT_EQ(kTexFormatARGB32, atlas->GetTextureFormat());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(0.5f, rects[i].width) << i;
        EXPECT_EQ(0.5f, rects[i].height) << i;
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(rects[i].x == rects[j].x && rects[i].y == rects[j].y);
        // Each texture's pixels fill its own quarter (ARGB32 holds alpha first).
        EXPECT_EQ(10 * (i + 1), PixelAt(*atlas, rects[i], 63, 63)[1]) << i;
    }
}

TEST_F(TextureAtlasTest, NullAndRepeatedInputs)
{
    Texture2D* a = Make(32, 32, kTexFormatRGBA32, 1);
    Texture2D* b = Make(16, 16, kTexFormatRGBA32, 2);
    Texture2D* inputs[4] = {a, nullptr, b, a};
    Rectf rects[4];
    // A value packing would never produce, to show that the entry of a null input is overwritten
    // with an empty rectangle and not skipped.
    rects[1] = Rectf(9, 9, 9, 9);
    Texture2D* atlas = Atlas();
    ASSERT_TRUE(PackTextureAtlas(*atlas, 2048, 4, inputs, rects, 2, false, false));
    EXPECT_EQ(Rectf(0, 0, 0, 0), rects[1]);
    // The same texture given twice is placed once and both entries get its rectangle.
    EXPECT_EQ(rects[0], rects[3]);
    EXPECT_NE(rects[0], rects[2]);

    Texture2D* none[2] = {nullptr, nullptr};
    // Nothing to pack counts as success. The first entry still held a real rectangle from the call
    // above, so the empty one was written by this call.
    EXPECT_TRUE(PackTextureAtlas(*Atlas(), 2048, 2, none, rects, 0, false, false));
    EXPECT_EQ(Rectf(0, 0, 0, 0), rects[0]);
}

TEST_F(TextureAtlasTest, AtlasFormatFollowsTheInputs)
{
    struct Case
    {
        std::vector<TextureFormat> formats;
        TextureFormat atlasFormat;
    };
    // Inputs that are all DXT1 stay DXT1, and one DXT5 among them raises the atlas to DXT5. A
    // single uncompressed input turns the whole atlas into ARGB32, but 16-bit inputs alone keep it
    // at 16 bits.
    const Case cases[] = {{{kTexFormatDXT1, kTexFormatDXT1}, kTexFormatDXT1},
                          {{kTexFormatDXT1, kTexFormatDXT5}, kTexFormatDXT5},
                          {{kTexFormatDXT1, kTexFormatDXT5, kTexFormatARGB32}, kTexFormatARGB32},
                          {{kTexFormatRGBA4444, kTexFormatARGB4444}, kTexFormatARGB4444}};
    for (const Case& c : cases)
    {
        std::vector<Texture2D*> inputs;
        for (TextureFormat f : c.formats)
            inputs.push_back(Make(16, 16, f, 0x11));
        std::vector<Rectf> rects(inputs.size());
        Texture2D* atlas = Atlas();
        ASSERT_TRUE(PackTextureAtlas(*atlas, 2048, int(inputs.size()), inputs.data(), rects.data(), 0, false, false));
        EXPECT_EQ(c.atlasFormat, atlas->GetTextureFormat()) << c.formats.size();
    }

    // When the device can't use ARGB4444, the atlas falls back to the other 16-bit layout and does
    // not grow to 32 bits.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatARGB4444] = false;
    Texture2D* sixteen[1] = {Make(8, 8, kTexFormatARGB4444, 0)};
    Rectf rect;
    Texture2D* atlas = Atlas();
    ASSERT_TRUE(PackTextureAtlas(*atlas, 2048, 1, sixteen, &rect, 0, false, false));
    EXPECT_EQ(kTexFormatRGBA4444, atlas->GetTextureFormat());
}

TEST_F(TextureAtlasTest, CompressedBlocksAreCopiedIntoPlace)
{
    // A DXT1 texture next to a DXT5 one: the atlas is DXT5 and the DXT1 blocks gain opaque alpha.
    Texture2D* dxt1 = Make(16, 16, kTexFormatDXT1, 0x21);
    Texture2D* dxt5 = Make(16, 16, kTexFormatDXT5, 0x35);
    Texture2D* inputs[2] = {dxt1, dxt5};
    Rectf rects[2];
    Texture2D* atlas = Atlas();
    ASSERT_TRUE(PackTextureAtlas(*atlas, 2048, 2, inputs, rects, 0, false, false));
    ASSERT_EQ(kTexFormatDXT5, atlas->GetTextureFormat());
    // Finds the block at a rectangle's corner: pixels divided by 4 give the block column and row,
    // and a DXT5 block takes 16 bytes.
    auto block = [&](const Rectf& r)
    {
        const int bx = int(r.x * atlas->GetDataWidth()) / 4, by = int(r.y * atlas->GetDataHeight()) / 4;
        return atlas->GetImageData()->GetData() + (size_t(by) * (atlas->GetDataWidth() / 4) + bx) * 16;
    };
    // A DXT5 block is 8 bytes of alpha followed by 8 of colour. The DXT1 block has the colour half
    // alone, so its 0x21 bytes start at offset 8 and the alpha half begins with 0xFF.
    const uint8_t* expanded = block(rects[0]);
    EXPECT_EQ(0xFF, expanded[0]);
    EXPECT_EQ(0x21, expanded[8]);
    EXPECT_EQ(0x35, block(rects[1])[0]);
}

TEST_F(TextureAtlasTest, OversizeTexturesAreHalvedAndForceThePixelCopy)
{
    // Blocks of 0x21: c0 = c1 = 0x2121, every index naming the colour (33, 36, 8).
    Texture2D* big = Make(256, 128, kTexFormatDXT1, 0x21);
    Texture2D* inputs[1] = {big};
    Rectf rect;
    Texture2D* atlas = Atlas();
    // Two halvings take the width of 256 through 128 to 64. Compressed blocks can't simply be
    // copied at a smaller size, so the atlas becomes ARGB32 although the input is DXT1.
    ASSERT_TRUE(PackTextureAtlas(*atlas, 64, 1, inputs, &rect, 0, false, false));
    EXPECT_EQ(64, atlas->GetDataWidth());
    EXPECT_EQ(kTexFormatARGB32, atlas->GetTextureFormat());
    EXPECT_EQ(Rectf(0, 0, 1, 1), rect);
    // The blocks are decoded into the pixel copy.
    EXPECT_EQ(0, memcmp(PixelAt(*atlas, rect, 5, 7), "\xFF\x21\x24\x08", 4));

    // The rectangle is 64 wide in a 64-wide atlas, the device limit capping the asked size.
    GetGraphicsCaps().maxTextureSize = 32;
    // The same atlas object is packed again and takes on the new size: the limit is the smaller of
    // 2048 and the device's 32.
    ASSERT_TRUE(PackTextureAtlas(*atlas, 2048, 1, inputs, &rect, 0, false, false));
    EXPECT_EQ(32, atlas->GetDataWidth());
}

TEST_F(TextureAtlasTest, FailuresAndMissingPixels)
{
    LogCapture log;
    // A device that claims 32768 texels: two crunched 16384² textures (which keep no pixels up
    // front) ask for an atlas wider than a texture can be.
    GetGraphicsCaps().maxTextureSize = 32768;
    Texture2D* pair[2] = {Make(16384, 16384, kTexFormatCrunchedDXT1, 0), Make(16384, 16384, kTexFormatCrunchedDXT1, 0)};
    // Marker values, to show that a failed packing leaves the caller's rectangles as they were.
    Rectf rects[2] = {Rectf(7, 7, 7, 7), Rectf(7, 7, 7, 7)};
    EXPECT_FALSE(PackTextureAtlas(*Atlas(), 32768, 2, pair, rects, 0, false, false));
    EXPECT_EQ(Rectf(7, 7, 7, 7), rects[0]);
    EXPECT_EQ(1u, log.Count("Unable to init atlas texture"));

    // A compressed texture without pixels leaves its area clear; packing still succeeds.
    GetGraphicsCaps().maxTextureSize = 4096;
    Texture2D* gone = Atlas();
    // An image count of 0 gives an image data object whose data pointer is null, the case of a
    // texture that has lost its pixels.
    ASSERT_TRUE(gone->InitTexture(8, 8, kTexFormatDXT1, 0, 0, -1)); // no image: no pixels
    gone->SetName("Gone");
    ASSERT_EQ(nullptr, gone->GetImageData()->GetData());
    Texture2D* inputs[2] = {gone, Make(8, 8, kTexFormatDXT1, 0x55)};
    Texture2D* atlas = Atlas();
    // Unlike the failure above, this one costs a single input its contents. The message names that
    // texture and appears once.
    EXPECT_TRUE(PackTextureAtlas(*atlas, 2048, 2, inputs, rects, 0, false, false));
    EXPECT_EQ(1u, log.Count("Could not read texture data for texture 'Gone'. Make sure that Read/Write access is "
                            "enabled in the texture importer advanced settings\n"));
}

TEST_F(TextureAtlasTest, ApplyRebuildsMipsAndCanMarkTheAtlasUnreadable)
{
    Texture2D* inputs[1] = {Make(8, 8, kTexFormatRGBA32, 200, Texture2D::kFlagMipChain)};
    Rectf rect;
    Texture2D* atlas = Atlas();
    ASSERT_TRUE(PackTextureAtlas(*atlas, 2048, 1, inputs, &rect, 0, true, false));
    ASSERT_TRUE(atlas->HasMipMap());
    const uint8_t* levelOne = atlas->GetImageData()->GetLevelData(0, 1);
    // Averaging pixels that are all 200 gives 200 again at any level. The filler of a new buffer,
    // 0xCD, is 205, so the value can't be left over from it.
    EXPECT_EQ(200, levelOne[1]);

    ASSERT_TRUE(PackTextureAtlas(*atlas, 2048, 1, inputs, &rect, 0, true, true));
    EXPECT_FALSE(atlas->IsReadable());
    // Nothing was uploaded, so the atlas keeps the only copy of its pixels.
    ASSERT_NE(nullptr, atlas->GetImageData());
    // The level's address is asked for again, since the second packing may have replaced the
    // buffer that levelOne points into.
    EXPECT_EQ(200, atlas->GetImageData()->GetLevelData(0, 1)[1]);
}
