/*
 * Checks the textures CreateGITexture makes: a table gives the expected name, format and sampling
 * for each kind, and a second test reads the starting pixels. Device support for RGB9e5 is a
 * global flag that the first test overrides for each row, because it decides the format of kind 3.
 * Textures are engine objects, so the unique_ptr destroys them through the engine and not with
 * delete.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/GI/Realtime/GITextures.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
void RegisterTextureClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry,
                               {{"Texture", &Texture::RegisterClass}, {"Texture2D", &Texture2D::RegisterClass}});
}
const TypeSystemTestRegistration s_Registration(&RegisterTextureClasses);

struct TextureDeleter
{
    void operator()(Texture2D* texture) const { DestroyObjectInstance(texture); }
};
using TexturePtr = std::unique_ptr<Texture2D, TextureDeleter>;

// Sets whether the device takes RGB9e5 and puts the old answer back.
class RGB9e5Support
{
public:
    explicit RGB9e5Support(bool supported) : m_Previous(GetGraphicsCaps().supportsTextureFormat[22])
    {
        GetGraphicsCaps().supportsTextureFormat[22] = supported;
    }
    // Runs also when an ASSERT leaves the test early, so the override never outlasts its row.
    ~RGB9e5Support() { GetGraphicsCaps().supportsTextureFormat[22] = m_Previous; }

private:
    bool m_Previous;
};

struct KindCase
{
    int kind;
    bool rgb9e5;
    const char* suffix;
    int format;
    int lightmapFormat;
    int colorSpace;
    int filterMode;
};
} // namespace

TEST(GITextures, EachKindHasItsNameFormatAndSampling)
{
    // Kind 3 appears twice: with RGB9e5 it gets format 22 and usage mode 0, without it format 4
    // and usage mode 2. Kinds 8 and -1 lie outside 0 to 7 and must still yield a texture.
    const KindCase cases[] = {
        {0, true, " Charting", 4, 0, 1, 0},
        {1, true, " Albedo", 4, 0, 1, 0},
        {2, true, " Emissive RGBM", 4, 2, 0, 0},
        {3, true, " Irradiance RGB9e5", 22, 0, 0, 1},
        {3, false, " Irradiance RGBM", 4, 2, 0, 1},
        {4, true, " Directionality RGBM", 4, 2, 0, 1},
        {5, true, " Baked", 4, 0, 1, 1},
        {6, true, " Baked Dir", 4, 0, 1, 1},
        {7, true, " Input Workspace", 4, 0, 1, 0},
        {8, true, "", 4, 0, 1, 1},
        {-1, true, "", 4, 0, 1, 1},
    };
    for (const KindCase& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // Must come before the creation, whose format depends on the flag.
        RGB9e5Support support(c.rgb9e5);
        TexturePtr texture(CreateGITexture(8, 4, c.kind));
        ASSERT_NE(texture, nullptr);
        // The sides are unequal, so a swapped width and height would show in the name.
        EXPECT_EQ(std::string(texture->GetName()), std::string("Sorvi GI (8x4)") + c.suffix);
        EXPECT_EQ(int(texture->GetTextureFormat()), c.format);
        EXPECT_EQ(texture->GetUsageMode(), c.lightmapFormat);
        EXPECT_EQ(texture->GetStoredColorSpace(), c.colorSpace);
        EXPECT_EQ(texture->GetSettings().m_FilterMode, c.filterMode);
        EXPECT_EQ(texture->GetHideFlags(), 61u);
        EXPECT_EQ(texture->CountMipmaps(), 1);
        EXPECT_EQ(texture->GetImageCount(), 1);
    }
}

TEST(GITextures, PixelsStartBlack)
{
    TexturePtr texture(CreateGITexture(16, 16, kGITextureDirectionality));
    ASSERT_NE(texture->GetImageData(), nullptr);
    const uint8_t* pixels = texture->GetImageData()->GetData();
    const uint32_t size = texture->GetImageData()->GetImageSize();
    // One image of four bytes per pixel makes 1024 bytes; the zero check covers alpha too.
    ASSERT_EQ(size, 16u * 16u * 4u);
    for (uint32_t i = 0; i < size; ++i)
        ASSERT_EQ(pixels[i], 0) << i;
}
