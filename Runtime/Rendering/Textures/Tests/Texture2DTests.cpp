/*
 * Checks how a Texture2D holds its pixels in main memory: the layout of images and mip levels, the
 * checks made at initialisation, copying on write, and reading back with conversion. A texture
 * starts without pixels, InitTexture gives it a buffer, and the tests then fill that buffer
 * directly and compare what comes out. No graphics device takes part, so uploads leave the memory
 * copy as the only one. Tests that need certain formats change the global GraphicsCaps and put the
 * saved copy back at the end.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Rendering/Image/Image.h"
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

// Textures are made by Object::Produce and have to go back through DestroyObjectInstance, so the
// unique_ptr must not use plain delete.
struct TextureDeleter
{
    void operator()(Texture2D* texture) const { DestroyObjectInstance(texture); }
};
using TexturePtr = std::unique_ptr<Texture2D, TextureDeleter>;

TexturePtr NewTexture()
{
    return TexturePtr(Object::Produce<Texture2D>());
}
} // namespace

// The address of an image is the start of the buffer plus its index times the size of one image.
// Here that size is 32 x 32 x 4 = 4,096 bytes, so image 2 starts at 8,192.
TEST(Texture2DTest, ImageAddressesStepByTheImageSize)
{
    TexturePtr empty = NewTexture();
    EXPECT_EQ(nullptr, empty->GetImageAddress(0)); // no CPU pixels

    // Three 32 x 32 RGBA32 images of 4,096 bytes each.
    TexturePtr array = NewTexture();
    ASSERT_TRUE(array->InitTexture(32, 32, kTexFormatRGBA32, 0, 3, -1));
    const uint8_t* data = array->GetImageData()->GetData();
    EXPECT_EQ(data, array->GetImageAddress(0));
    EXPECT_EQ(data + 8192, array->GetImageAddress(2));
    EXPECT_EQ(3, array->GetImageCount());
}

// The two textures differ in the mip chain flag alone, so it is the flag that decides the answer.
TEST(Texture2DTest, MipUpdateIsNeededWithMipmaps)
{
    TexturePtr plain = NewTexture();
    ASSERT_TRUE(plain->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, -1));
    EXPECT_FALSE(Texture2DNeedsMipUpdate(*plain));
    TexturePtr mipmapped = NewTexture();
    ASSERT_TRUE(mipmapped->InitTexture(16, 16, kTexFormatRGBA32, Texture2D::kFlagMipChain, 1, -1));
    EXPECT_TRUE(Texture2DNeedsMipUpdate(*mipmapped));
}

TEST(Texture2DTest, InitTextureChecksSizesFormatsAndMipCounts)
{
    LogEntryCapture log;
    TexturePtr texture = NewTexture();
    // A side of 16,385 is one above the largest accepted, 16,384.
    EXPECT_FALSE(texture->InitTexture(16385, 4, kTexFormatRGBA32, 0, 1, -1));
    EXPECT_FALSE(texture->InitTexture(-1, 4, kTexFormatRGBA32, 0, 1, -1));
    EXPECT_FALSE(texture->InitTexture(4, 4, 37, 0, 1, -1));
    // A width of zero is accepted and logs nothing, which is why four calls leave three messages.
    EXPECT_TRUE(texture->InitTexture(0, 4, kTexFormatRGBA32, 0, 1, -1));
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(3u, messages.size());
    EXPECT_EQ("Texture has out of range width / height", messages[0]);
    EXPECT_EQ("TextureFormat is invalid!", messages[2]);

    // A 64 x 64 chain has 7 levels: 64, 32, 16, 8, 4, 2, 1. A count within the chain is taken as
    // given and -1 asks for all of it, but a count beyond it falls back to a single level instead
    // of being cut to 7.
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, Texture2D::kFlagMipChain, 1, 20));
    EXPECT_EQ(1, texture->GetMipmapCount()); // 20 exceeds the chain of 7
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, Texture2D::kFlagMipChain, 1, 3));
    EXPECT_EQ(3, texture->GetMipmapCount());
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, Texture2D::kFlagMipChain, 1, -1));
    EXPECT_EQ(7, texture->CountMipmaps());
    EXPECT_EQ(CalculateMipChainSize(64, 64, kTexFormatRGBA32, 7), texture->GetImageData()->GetImageSize());
    EXPECT_EQ(0xCD, texture->GetImageData()->GetData()[0]); // a new buffer is filled

    // A crunched texture is initialised with an image data object that holds no bytes, so callers
    // can't take a non-null object to mean that there are pixels.
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatCrunchedDXT1, 0, 1, -1));
    EXPECT_EQ(0u, texture->GetImageData()->GetImageSize());
    EXPECT_EQ(kTexFormatARGB32, NewTexture()->GetTextureFormat()); // unset reads as 5
    EXPECT_EQ(-1, NewTexture()->GetStoredFormat());                // while the raw value stays unset
    EXPECT_EQ(kTexFormatCrunchedDXT1, texture->GetStoredFormat());
}

// Image data is reference counted. When someone else holds a reference, asking for a writable view
// first gives the texture its own copy, so the other holder keeps seeing the old pixels.
TEST(Texture2DTest, WritingPixelsUnsharesTheImageData)
{
    TexturePtr texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, -1));
    TextureImageData* shared = texture->GetImageData();
    shared->AddRef(); // an upload still holds the old pixels
    memset(shared->GetData(), 7, 16);

    ImageView view;
    ASSERT_TRUE(texture->GetWriteImageReference(view, 0, 0));
    view.GetData()[0] = 99;
    EXPECT_NE(shared, texture->GetImageData());
    // The old buffer keeps its 7, while the new one has the written 99 followed by the copied 7,
    // so the contents were carried over and not just reallocated.
    EXPECT_EQ(7, shared->GetData()[0]);
    EXPECT_EQ(99, texture->GetImageData()->GetData()[0]);
    EXPECT_EQ(7, texture->GetImageData()->GetData()[1]);
    // Gives back the reference taken above. The texture has already let go of this data, so the
    // pointer must not be used afterwards.
    shared->Release();

    TexturePtr compressed = NewTexture();
    ASSERT_TRUE(compressed->InitTexture(8, 8, kTexFormatDXT1, 0, 1, -1));
    // Compressed data has no single pixels to write to, so no view is given out.
    EXPECT_FALSE(compressed->GetWriteImageReference(view, 0, 0));
}

// Being unreadable allows the memory copy to be given up once a device has the pixels. Without a
// device that copy is the only one, so neither the upload nor the load callback may drop it.
TEST(Texture2DTest, UnreadableTextureKeepsItsPixelsWithoutADevice)
{
    TexturePtr texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1));
    memset(texture->GetImageData()->GetData(), 42, 64);
    texture->SetIsReadable(false);
    texture->UploadTexture(); // no device takes the pixels
    texture->OnCreatedOrLoaded(kAwakeModeDefault);
    texture->OnCreatedOrLoaded(0x20); // bit 0x20: no upload
    ASSERT_NE(nullptr, texture->GetImageData());
    ASSERT_NE(nullptr, texture->GetImageData()->GetData());
    // Byte 63 is the last of the 4 x 4 x 4 bytes, so the whole buffer is still there.
    EXPECT_EQ(42, texture->GetImageData()->GetData()[63]);

    // The kept pixels still read back.
    Image destination(4, 4, kTexFormatRGBA32);
    EXPECT_TRUE(texture->ExtractImage(destination, 0, false, 0));
    EXPECT_EQ(42, destination.GetData()[0]);
    // An image or level the data does not hold is refused, not read past the buffer.
    EXPECT_FALSE(texture->ExtractImage(destination, 0, false, 1));
    ImageView view;
    EXPECT_FALSE(texture->GetImageData()->GetImageReference(view, 0, 1));
    EXPECT_FALSE(texture->GetImageData()->GetImageReference(view, -1, 0));
}

TEST(Texture2DTest, UploadAndExtractWithoutPixelsFailWithAMessage)
{
    LogEntryCapture log;
    TexturePtr texture = NewTexture();
    texture->UploadTexture();
    ImageView destination;
    EXPECT_FALSE(texture->ExtractImage(destination, 0, false, 0));
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ("No texture data available to upload", messages[0]);
    EXPECT_EQ("Texture is not accessible.", messages[1]);
}

TEST(Texture2DTest, HalfFloatAndCompressedTexturesExtractConverted)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;
    // InitTexture and the conversion should not depend on which float formats the test environment
    // happens to report.
    caps.supportsTextureFormat[kTexFormatRGBAHalf] = true;
    caps.supportsTextureFormat[kTexFormatRHalf] = true;

    TexturePtr half = NewTexture();
    ASSERT_TRUE(half->InitTexture(2, 1, kTexFormatRGBAHalf, 0, 1, -1));
    // Two pixels of half floats: 0.5, 1, 0, 1 and 2, -1, 0.25, 1. As bytes 0.5 rounds to 0x80 and
    // 0.25 to 0x40, while 2 and -1 are clamped to 0xFF and 0.
    const uint16_t pixels[8] = {0x3800, 0x3C00, 0x0000, 0x3C00, 0x4000, 0xBC00, 0x3400, 0x3C00};
    memcpy(half->GetImageData()->GetData(), pixels, sizeof(pixels));
    Image converted(2, 1, kTexFormatRGBA32);
    // The filler appears nowhere in the expected result, so a byte the conversion fails to write
    // is noticed.
    memset(converted.GetData(), 0xEE, 8);
    ASSERT_TRUE(half->ExtractImage(converted, 0, false, 0));
    EXPECT_EQ(0, memcmp(converted.GetData(), "\x80\xFF\x00\xFF\xFF\x00\x40\xFF", 8));

    // A scaled blit between two different float layouts writes nothing and says so.
    TexturePtr red = NewTexture();
    ASSERT_TRUE(red->InitTexture(4, 4, kTexFormatRHalf, 0, 1, -1));
    Image floats(2, 2, kTexFormatRFloat);
    {
        // The inner scope keeps the capture to this one call, so the count of one is its message
        // alone.
        LogEntryCapture log;
        EXPECT_FALSE(red->ExtractImage(floats, 2, false, 0));
        EXPECT_EQ(1u, log.Count());
    }

    // DXT1 blocks are decoded: red, then blue for the second block.
    TexturePtr dxt = NewTexture();
    ASSERT_TRUE(dxt->InitTexture(6, 4, kTexFormatDXT1, 0, 1, -1));
    // Six pixels across need two blocks of 8 bytes. Each starts with its first colour in 5-6-5
    // bits, low byte first: 0xF800 is red and 0x001F blue. The zero indices pick that colour for
    // the whole block.
    const uint8_t blocks[16] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0x00, 0, 0, 0, 0};
    memcpy(dxt->GetImageData()->GetData(), blocks, sizeof(blocks));
    Image decoded(6, 4, kTexFormatARGB32);
    ASSERT_TRUE(dxt->ExtractImage(decoded, 0, false, 0));
    EXPECT_EQ(0, memcmp(decoded.GetData(), "\xFF\xFF\x00\x00", 4));
    // Pixel 5 lies in the second block, of which just two columns belong to the image. ARGB32 puts
    // alpha first, so blue reads FF 00 00 FF.
    EXPECT_EQ(0, memcmp(decoded.GetData() + 5 * 4, "\xFF\x00\x00\xFF", 4));
    caps = saved;
}

TEST(Texture2DTest, ImageSizesAboveTheLimitAreRefused)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;
    caps.supportsTextureFormat[kTexFormatRGBAFloat] = true;
    TexturePtr texture = NewTexture();
    // 16384 x 16384 x 16 bytes no longer wraps to an empty image.
    EXPECT_FALSE(texture->InitTexture(16384, 16384, kTexFormatRGBAFloat, 0, 1, -1));
    EXPECT_EQ(nullptr, texture->GetImageData());
    caps = saved;
}
