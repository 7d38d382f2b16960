/*
 * Checks texture copies and conversions from three sides: the returned bool, the destination's
 * pixels in memory and the calls that the logging device records. Textures are filled with one
 * constant byte, so a byte that changes tells which texture it came from. Refused calls are told
 * apart by their exact log messages, which add up over a test. The conversion tests at the end
 * check that a failed conversion leaves no temporary render texture taken.
 */
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Rendering/Camera/GraphicsBlit.h"
#include "Runtime/Rendering/Renderers/Tests/RenderTargetTestSupport.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Rendering/Textures/Texture2DArray.h"
#include "Runtime/Rendering/Textures/TextureCopy.h"
#include "Runtime/Rendering/TextureDrawing/TextureConversion.h"

namespace
{
// Engine objects are ended through DestroyObjectInstance and not with delete, hence the deleter.
// Taking the base type Object lets it serve textures, cubes and arrays alike.
struct ObjectDestroyer
{
    void operator()(Object* object) const { DestroyObjectInstance(object); }
};
template <class T> using Owned = std::unique_ptr<T, ObjectDestroyer>;

Owned<Texture2D> MakeTexture(int size, TextureFormat format, bool mips, uint8_t fill)
{
    Owned<Texture2D> texture(Object::Produce<Texture2D>());
    texture->InitTexture(size, size, format, mips ? Texture2D::kFlagMipChain : 0, 1, -1);
    // GetImageSize spans the image's whole mip chain, so the fill reaches the smaller levels as
    // well as the first.
    TextureImageData* data = texture->GetImageData();
    std::memset(data->GetData(), fill, data->GetImageSize());
    return texture;
}

class TextureCopyTest : public TextureDeviceTest
{
protected:
    LogEntryCapture log;
};
} // namespace

TEST_F(TextureCopyTest, AMipOfALargeTextureCopiesIntoASmallOne)
{
    // 256 halves to 128 and then to 64, so level 2 of this texture has exactly the size of the
    // small one.
    Owned<Texture2D> large = MakeTexture(256, kTexFormatRGBA32, true, 0x11);
    Owned<Texture2D> small = MakeTexture(64, kTexFormatRGBA32, false, 0x22);
    uint8_t* mip2 = large->GetImageData()->GetLevelData(0, 2);
    mip2[0] = 0x77;
    EXPECT_TRUE(CopyTexture_Slice(large.get(), 0, 2, small.get(), 0, 0));
    EXPECT_EQ(0x77, small->GetImageData()->GetData()[0]);
    EXPECT_EQ(0x11, small->GetImageData()->GetData()[64 * 64 * 4 - 1]);
    EXPECT_EQ(1u, device.Lines("CopyTextureElement").size());

    EXPECT_FALSE(CopyTexture_Slice(large.get(), 0, 1, small.get(), 0, 0)); // 128 against 64
    EXPECT_FALSE(CopyTexture_Slice(large.get(), 0, 3, large.get(), 0, 3));
    const std::vector<std::string> messages = log.Messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ("Graphics.CopyTexture called with mismatching sizes (src 128x128 dst 64x64)", messages[0]);
    EXPECT_EQ("Graphics.CopyTexture called with identical source and destination element (srcElement 0, srcMip 3, "
              "dstElement 0, dstMip 3).",
              messages[1]);
}

TEST_F(TextureCopyTest, RegionsMustFitAndCompressedPixelsAreOnlyCopiedOnTheDevice)
{
    Owned<Texture2D> source = MakeTexture(16, kTexFormatRGBA32, false, 0x33);
    Owned<Texture2D> destination = MakeTexture(16, kTexFormatRGBA32, false, 0x00);
    // From (8, 8) a region of 8 x 8 ends at 16, just on the edge, and still fits; the width of 9
    // further down ends at 17 and does not.
    EXPECT_TRUE(CopyTexture_Region(source.get(), 0, 0, 8, 8, 8, 8, destination.get(), 0, 0, 0, 0));
    EXPECT_EQ(0x33, destination->GetImageData()->GetData()[0]);
    EXPECT_FALSE(CopyTexture_Region(source.get(), 0, 0, 8, 8, 9, 8, destination.get(), 0, 0, 0, 0));
    std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Graphics.CopyTexture called with region not fitting in source element (srcX 8, srcY 8, srcWidth 9, "
              "srcHeight 8, srcMip 0)",
              messages[0]);

    Owned<Texture2D> dxtSource = MakeTexture(16, kTexFormatDXT1, false, 0x44);
    Owned<Texture2D> dxtDestination = MakeTexture(16, kTexFormatDXT1, false, 0x55);
    // DXT1 stores blocks of 4 x 4 pixels, so offsets and sizes here are multiples of 4. The call
    // succeeds because the device does the copy, and a warning says that the pixels in memory do
    // not follow.
    EXPECT_TRUE(CopyTexture_Region(dxtSource.get(), 0, 0, 0, 0, 8, 8, dxtDestination.get(), 0, 0, 4, 4));
    EXPECT_EQ(0x55, dxtDestination->GetImageData()->GetData()[0]);
    const std::vector<LogEntryCapture::Entry> entries = log.Entries();
    // Entry 0 is the refused region from above, so this copy added entries 1 and 2.
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (source "
              "texture format 10)",
              entries[1].message);
    EXPECT_EQ(int(kLogTypeWarning), entries[1].type);
    // The RGBA32 and the DXT1 region each reached the device once; the region that did not fit
    // never got there.
    EXPECT_EQ(2u, device.Lines("CopyTextureRegion").size());
}

TEST_F(TextureCopyTest, WholeCopiesCompareKindsAndMirrorEveryCubeFace)
{
    Owned<Texture2D> flat = MakeTexture(4, kTexFormatRGBA32, false, 0x01);
    Owned<Cubemap> cube(Object::Produce<Cubemap>());
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, 1));
    EXPECT_FALSE(CopyTexture_Full(flat.get(), cube.get()));
    EXPECT_EQ("Graphics.CopyTexture called with mismatching texture types (src=2 dst=4)", log.Messages().at(0));

    Owned<Cubemap> other(Object::Produce<Cubemap>());
    ASSERT_TRUE(other->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, 1));
    // For a cube this is the size of one face, 4 x 4 x 4 = 64 bytes; the six faces follow one
    // another, 384 bytes in all.
    const uint32_t imageSize = cube->GetImageData()->GetImageSize();
    std::memset(cube->GetImageData()->GetData(), 0x5A, imageSize * 6);
    EXPECT_TRUE(CopyTexture_Full(cube.get(), other.get()));
    EXPECT_EQ(0x5A, other->GetImageData()->GetLevelData(5, 0)[imageSize - 1]); // the last face follows too

    Owned<Texture2D> copy = MakeTexture(4, kTexFormatRGBA32, false, 0x02);
    EXPECT_TRUE(CopyTexture_Full(flat.get(), copy.get()));
    EXPECT_EQ(0x01, copy->GetImageData()->GetData()[63]);
    // Lines matches prefixes, and a bare CopyTexture would also find CopyTextureElement and
    // CopyTextureRegion. The bracket or space ends the name; the two lines are the cube copy and
    // the flat copy, as the mismatched call never reached the device.
    EXPECT_EQ(2u, device.Lines("CopyTexture(").size() + device.Lines("CopyTexture ").size());
}

TEST_F(TextureCopyTest, ConversionRefusesFormatsWithoutARenderTarget)
{
    Owned<Texture2D> source = MakeTexture(4, kTexFormatRGBA32, false, 0x00);
    Owned<Texture2D> destination = MakeTexture(4, kTexFormatBGRA32, false, 0x00);
    EXPECT_FALSE(ConvertTexture_Full(source.get(), destination.get()));
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Unsupported destination format in Graphics.ConvertTexture (14)", messages[0]);
    EXPECT_EQ(0, TextureFormatToRenderTextureFormat(kTexFormatRGBA32));
    // A number from this mapping does not yet mean that conversion works: BGRA32 gives 24 and was
    // refused above all the same.
    EXPECT_EQ(24, TextureFormatToRenderTextureFormat(kTexFormatBGRA32));
    EXPECT_EQ(12, TextureFormatToRenderTextureFormat(19));
}

TEST_F(TextureCopyTest, ASliceOfATextureCopiesIntoAnArraySlice)
{
    // The reference reaches the shared capabilities, and the fixture does not restore these two
    // values, so the test saves them and puts them back itself.
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool saved = caps.supports2DArrayTextures;
    const int savedSlices = caps.maxTextureArraySlices;
    caps.supports2DArrayTextures = true;
    caps.maxTextureArraySlices = 16;
    Owned<Texture2D> flat = MakeTexture(4, kTexFormatRGBA32, false, 0x66);
    Owned<Texture2DArray> array(Object::Produce<Texture2DArray>());
    ASSERT_TRUE(array->Create(4, 4, 4, kTexFormatRGBA32, false));
    EXPECT_TRUE(CopyTexture_Slice(flat.get(), 0, 0, array.get(), 3, 0));
    // A slice takes 4 x 4 x 4 = 64 bytes, so slice 3 starts at byte 192.
    EXPECT_EQ(0x66, array->GetRawData()[3 * 64]);
    // Slice 2 still shows the 0xFF of a newly created array, so the copy did not spill into its
    // neighbour.
    EXPECT_EQ(0xFF, array->GetRawData()[2 * 64]);
    caps.supports2DArrayTextures = saved;
    caps.maxTextureArraySlices = savedSlices;
}

TEST_F(TextureCopyTest, CubeConversionNeedsItsShaderAndMakesItsMaterialOnce)
{
    // No shader map holds "Hidden/ConvertTexture" yet.
    EXPECT_EQ(nullptr, GetBuiltinConvertMaterial());
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Unable to use Blit. Shader is not yet initialized!", messages[0]);

    // The lookup goes by name through the mapper in the global slot, so shader, name and mapper
    // are in place before the material is asked for again.
    Shader* shader = Object::Produce<Shader>();
    shader->SetName("Hidden/ConvertTexture");
    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    GlobalManagerSlots::SetManager(kScriptMapperSlot, mapper);
    mapper->AddShader(*shader);
    Material* material = GetBuiltinConvertMaterial();
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(61u, material->GetHideFlags());
    EXPECT_EQ(material, GetBuiltinConvertMaterial());
    DestroyObjectInstance(material);
    // The slot is emptied before the mapper is destroyed, so that global lookups cannot reach a
    // dead object.
    GlobalManagerSlots::SetManager(kScriptMapperSlot, nullptr);
    DestroyObjectInstance(mapper);
    DestroyObjectInstance(shader);
}

namespace
{
// Conversion with the engine's pool of temporary render textures on the
// logging device.
class TextureConversionTest : public RenderTargetTest
{
protected:
    void SetUp() override
    {
        // The pool is built on top of the base fixture's environment and is therefore taken down
        // first in TearDown.
        RenderTargetTest::SetUp();
        CreateRenderTexturePool();
    }
    void TearDown() override
    {
        DestroyRenderTexturePool();
        RenderTargetTest::TearDown();
    }
    // Temporaries handed out and not yet given back; anything but 0 after a conversion is a leak.
    static size_t Taken() { return GetTemporaryRenderTexturePool()->GetTakenCount(); }
};
} // namespace

TEST_F(TextureConversionTest, ATextureOfTheDestinationsSizeConvertsOnlyThroughADrawnBlit)
{
    Owned<Texture2D> source = MakeTexture(4, kTexFormatRGBA32, false, 0x10);
    Owned<Texture2D> destination = MakeTexture(4, kTexFormatARGB32, false, 0x00);
    device.ClearLog();
    // The blit into the temporary draws with "Hidden/BlitCopy", which cannot
    // be used here (no shader system): nothing is copied and the temporary
    // goes back.
    EXPECT_FALSE(ConvertTexture_Full(source.get(), destination.get()));
    EXPECT_EQ(0u, Lines("CopyTexture(").size());
    EXPECT_EQ(0u, Taken());
}

TEST_F(TextureConversionTest, FailedDrawsFailTheConversionAndReturnTheTemporary)
{
    Owned<Texture2D> large = MakeTexture(8, kTexFormatRGBA32, false, 0x10);
    Owned<Texture2D> small = MakeTexture(4, kTexFormatRGBA32, false, 0x00);
    EXPECT_FALSE(ConvertTexture_Full(large.get(), small.get())); // a scaled blit
    EXPECT_EQ(0u, Taken());

    Owned<Cubemap> cube(Object::Produce<Cubemap>());
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, 1));
    Owned<Cubemap> otherCube(Object::Produce<Cubemap>());
    ASSERT_TRUE(otherCube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, 1));
    EXPECT_FALSE(ConvertTexture_Full(cube.get(), otherCube.get()));
    EXPECT_EQ(1u, log.Count("Unable to use Blit. Shader is not yet initialized!"));
    EXPECT_FALSE(ConvertTexture_Slice(cube.get(), 0, small.get(), 0));
    EXPECT_EQ(1u, log.Count("Graphics.ConvertTexture called with unsupported source and destination texture types "
                            "(src=4 dst=2)"));
    EXPECT_EQ(0u, Taken());
}
