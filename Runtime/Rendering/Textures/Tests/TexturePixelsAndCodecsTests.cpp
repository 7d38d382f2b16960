/*
 * Checks reading and writing texture pixels, and image files decoded into textures and encoded
 * from them. The input files are made in the tests, one through libpng and others through the
 * engine's encoders, and some are then cut or altered to reach the failure paths. Results are read
 * from the texture's pixels in memory, from captured log messages and, where a load is also
 * applied, from the uploads recorded by the device. The device and the set behind once-only
 * messages come fresh from the fixture for each test.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <png.h>
#include <unistd.h>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Rendering/Image/DXTCompression.h"
#include "Runtime/Rendering/Image/ImageCodecs.h"
#include "Runtime/Rendering/Textures/ImageLoading.h"
#include "Runtime/Rendering/Textures/Tests/TextureTestSupport.h"

namespace
{
using TexturePixelTest = TextureDeviceTest;
using ImageLoadingTest = TextureDeviceTest;

// A grey 8-bit PNG of 2 x 1 pixels whose tRNS chunk makes grey 40 transparent,
// written with libpng directly.
std::vector<uint8_t> GreyPngWithTransparency()
{
    std::vector<uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng takes plain function pointers, so the lambda captures nothing and finds the vector
    // through the io pointer set here.
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, png_size_t n)
        {
            auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            out->insert(out->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, 2, 1, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color_16 transparent = {};
    transparent.gray = 40;
    // The key has to be set before png_write_info, which writes the chunks that precede the image
    // data. For a grey image it is a single colour, hence no palette alphas.
    png_set_tRNS(png, info, nullptr, 0, &transparent);
    png_write_info(png, info);
    png_byte row[2] = {40, 200};
    png_write_row(png, row);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

std::vector<uint8_t> ToVector(const DynamicArray<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.Data(), bytes.Data() + bytes.Size());
}

// A 16 x 16 RGB24 image with a gradient, as JPEG.
std::vector<uint8_t> GradientJpeg()
{
    Image image(16, 16, kTexFormatRGB24);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            uint8_t* p = image.GetRowPtr(y) + x * 3;
            p[0] = uint8_t(x * 16);
            p[1] = uint8_t(y * 16);
            p[2] = 128;
        }
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    // EXPECT and not ASSERT, since a gtest ASSERT returns without a value and cannot stand in a
    // function that returns one.
    EXPECT_TRUE(EncodeImageToJPG(image, bytes, 90));
    return ToVector(bytes);
}
} // namespace

TEST_F(TexturePixelTest, NonReadableTexturesReadWhiteAndSayWhyOnce)
{
    TextureHandle texture = NewTexture();
    texture->SetName("Sky");
    texture->SetIsReadable(false);
    LogEntryCapture log;
    // Each read answers white, but the message passes through the once-only set that the fixture
    // renews, so three reads leave one entry.
    for (int i = 0; i < 3; ++i)
    {
        const ColorRGBA colour = texture->GetPixel(0, 1, 1);
        EXPECT_EQ(1.0f, colour.r);
        EXPECT_EQ(1.0f, colour.a);
    }
    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ("Texture 'Sky' is not readable, the texture memory can not be accessed from scripts. You can make the "
              "texture readable in the Texture Import Settings.",
              log.Messages()[0]);
}

TEST_F(TexturePixelTest, PixelsAreWrittenAndReadThroughTheLevels)
{
    TextureHandle texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kFlagMipChain, 1, -1));
    texture->SetPixel(0, 1, 2, ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(1.0f, texture->GetPixel(0, 1, 2).r);
    // 5 and 6 lie outside the width of 4 and wrap to 1 and 2, the pixel written above.
    EXPECT_EQ(1.0f, texture->GetPixel(0, 5, 6).r); // repeat wrap

    LogEntryCapture log;
    const ColorRGBA colours[4] = {};
    // A 4 x 4 chain has the levels 0 to 2 (4, 2 and 1 pixels wide), so 3 is the first invalid one.
    texture->SetPixels(0, 0, 2, 2, 4, colours, 3, 0);
    EXPECT_EQ((std::vector<std::string>{"Invalid mip level"}), log.Messages());

    // A wrong count changes nothing and reports nothing.
    ColorRGBA32 all[16];
    for (ColorRGBA32& c : all)
        c = ColorRGBA32(9, 8, 7, 6);
    texture->SetAllPixels32(0, all, 15);
    // The message about the mip level is already counted, so subtracting it leaves what the short
    // call reported.
    EXPECT_EQ(0u, log.Count() - 1);
    ColorRGBA32 read[16];
    ASSERT_TRUE(texture->GetPixels32(0, read, 16));
    EXPECT_EQ(255, read[9].r); // (1, 2) still red
    texture->SetAllPixels32(0, all, 16);
    ASSERT_TRUE(texture->GetPixels32(0, read, 16));
    EXPECT_EQ(9, read[9].r);
    EXPECT_FALSE(texture->GetPixels32(0, read, 15));
}

TEST_F(TexturePixelTest, GetPixels32OfASmallBlockLevelDecodesThroughARoundedImage)
{
    // A 6 x 6 DXT1 level: 2 x 2 blocks of one colour each.
    TextureHandle texture = NewTexture();
    // Blocks are whole, so 6 x 6 takes the storage of 8 x 8 pixels: four DXT1 blocks of 8 bytes,
    // 32 bytes in all. That is why the source below is compressed as 8 x 8.
    ASSERT_TRUE(texture->InitTexture(6, 6, kTexFormatDXT1, 0, 1, -1));
    uint8_t source[8 * 8 * 4];
    for (int i = 0; i < 8 * 8; ++i)
    {
        source[i * 4] = 250;
        source[i * 4 + 1] = 0;
        source[i * 4 + 2] = 0;
        source[i * 4 + 3] = 255;
    }
    CompressImageDXT(8, 8, source, texture->GetImageData()->GetData(), false, false);
    std::vector<ColorRGBA32> colours(36);
    EXPECT_FALSE(texture->GetPixels32(0, colours.data(), 35));
    ASSERT_TRUE(texture->GetPixels32(0, colours.data(), 36));
    for (const ColorRGBA32& c : colours)
    {
        // DXT1 keeps red in 5 bits, so 250 does not come back exactly: the nearest step, 30 of 31,
        // expands to 247. Zero green survives unchanged.
        EXPECT_GT(c.r, 240);
        EXPECT_EQ(0, c.g);
    }
}

TEST_F(TexturePixelTest, ResizeAndApplyFollowTheReadableRules)
{
    LogEntryCapture log;
    TextureHandle texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1));
    EXPECT_FALSE(texture->Resize(8, 8, kTexFormatDXT5, false));
    EXPECT_TRUE(texture->Resize(8, 2));
    EXPECT_EQ(8, texture->GetDataWidth());
    // The second argument gives up readability: the pixels go to the device once and are then
    // dropped, after which a further Resize is refused.
    texture->Apply(false, true);
    EXPECT_EQ(nullptr, texture->GetImageData()); // freed after the upload
    EXPECT_EQ(1u, device.uploads.size());
    EXPECT_FALSE(texture->Resize(4, 4));
    EXPECT_EQ((std::vector<std::string>{"Can't resize to a compressed texture format", "Texture is not readable."}),
              log.Messages());
}

TEST_F(TexturePixelTest, ReadPixelsClipsAtTheRightEdge)
{
    TextureHandle texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, -1));
    device.ClearLog();
    // The rectangle is 20 wide but lands at x = 2 in a texture of 8, so 8 - 2 = 6 columns remain.
    // Its height of 4 from y = 1 ends at 5 and stays whole.
    texture->ReadPixels(0, 0, 0, 20, 4, 2, 1, false, false);
    const std::vector<std::string> lines = device.Lines("ReadbackImage");
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find(", 0, 0, 6, 4, 2, 1)")) << lines[0];

    LogEntryCapture log;
    // At x = 8 no column is left, which is an error and not an empty read; a negative width has
    // its own message.
    texture->ReadPixels(0, 0, 0, 4, 4, 8, 0, false, false);
    texture->ReadPixels(0, 0, 0, -1, 4, 0, 0, false, false);
    EXPECT_EQ((std::vector<std::string>{"Trying to read pixels out of bounds", "Negative read pixels rectangle width"}),
              log.Messages());
}

// Bytes that do not decode load the question mark and answer false.
TEST_F(ImageLoadingTest, UndecodableBytesLoadTheQuestionMarkAndAnswerFalse)
{
    // Half of it still begins with the PNG signature, so that case fails for the missing rest and
    // not for an unknown header.
    const std::vector<uint8_t> png = GreyPngWithTransparency();
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a GIF header", {'G', 'I', 'F', '8', '9', 'a'}},
        {"eight junk bytes", {0x13, 0x37, 0x00, 0xFF, 0x42, 0x42, 0x7E, 0x01}},
        {"half a PNG", std::vector<uint8_t>(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2))},
    };
    for (const auto& c : cases)
    {
        LogEntryCapture log;
        TextureHandle texture = NewTexture();
        EXPECT_FALSE(LoadImageIntoTexture(*texture, c.bytes.data(), c.bytes.size(), 0, false)) << c.name;
        EXPECT_EQ(8, texture->GetDataWidth()) << c.name;
        EXPECT_EQ(8, texture->GetDataHeight()) << c.name;
        EXPECT_EQ(kTexFormatRGB24, texture->GetTextureFormat()) << c.name;
        EXPECT_FALSE(texture->HasMipMap()) << c.name;
        const ColorRGBA red = texture->GetPixel(0, 3, 0);
        EXPECT_EQ(1.0f, red.r) << c.name;
        EXPECT_EQ(0.0f, red.g) << c.name;
        EXPECT_EQ(1.0f, texture->GetPixel(0, 0, 0).g) << c.name; // white
        ASSERT_EQ(1u, log.Count()) << c.name;
        EXPECT_EQ(int(kLogTypeWarning), log.Entries()[0].type) << c.name;
    }
    // Applied, the placeholder is uploaded all the same.
    TextureHandle applied = NewTexture();
    device.uploads.clear();
    EXPECT_FALSE(LoadImageAndApply(*applied, png.data(), 8, 0, false));
    ASSERT_EQ(1u, device.uploads.size());
    EXPECT_EQ(8, device.uploads[0].width);
}

TEST_F(ImageLoadingTest, GreyPngWithTransparencyLoadsAsARGB32WithThatAlpha)
{
    const std::vector<uint8_t> png = GreyPngWithTransparency();
    TextureHandle texture = NewTexture();
    ASSERT_TRUE(LoadImageIntoTexture(*texture, png.data(), png.size(), 0, false));
    EXPECT_EQ(kTexFormatARGB32, texture->GetTextureFormat());
    ASSERT_EQ(2, texture->GetDataWidth());
    const uint8_t* pixels = texture->GetImageData()->GetData();
    // The bytes run alpha, red, green, blue: grey 40 matches the key and gets alpha 0, grey 200
    // gets 255. The grey value of the transparent pixel is kept.
    EXPECT_EQ((std::vector<uint8_t>{0, 40, 40, 40, 255, 200, 200, 200}), std::vector<uint8_t>(pixels, pixels + 8));
}

TEST_F(ImageLoadingTest, PngWithABadChecksumStillLoads)
{
    Image image(3, 2, kTexFormatRGBA32);
    memset(image.GetData(), 77, 3 * 2 * 4);
    DynamicArray<uint8_t> encoded(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(image, encoded));
    // A chunk ends with its 4-byte CRC, so 13 bytes from the end is the last CRC byte of the image
    // data. The pixels themselves stay intact, and the decoder is expected to go on despite the
    // mismatch.
    std::vector<uint8_t> png = ToVector(encoded);
    // The CRC of the IDAT chunk lies just before the 12-byte IEND chunk.
    png[png.size() - 13] ^= 0xFF;
    TextureHandle texture = NewTexture();
    ASSERT_TRUE(LoadImageIntoTexture(*texture, png.data(), png.size(), 0, false));
    EXPECT_EQ(3, texture->GetDataWidth());
    EXPECT_EQ(77, texture->GetImageData()->GetData()[1]);
}

TEST_F(ImageLoadingTest, TruncatedJpegDecodesWholly)
{
    std::vector<uint8_t> jpeg = GradientJpeg();
    // Cut halfway through the scan data that follows the start-of-scan marker.
    size_t scan = 0;
    // A JPEG starts with FF D8, so the marker cannot sit at index 0 and 0 can mean not found.
    for (size_t i = 0; i + 1 < jpeg.size() && scan == 0; ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            scan = i;
    ASSERT_NE(0u, scan);
    // Keeps the headers and half of what follows the marker; the load must still give the full 16
    // x 16 size.
    jpeg.resize(scan + (jpeg.size() - scan) / 2);
    TextureHandle texture = NewTexture();
    ASSERT_TRUE(LoadImageIntoTexture(*texture, jpeg.data(), jpeg.size(), 0, false));
    EXPECT_EQ(16, texture->GetDataWidth());
    EXPECT_EQ(16, texture->GetDataHeight());
    EXPECT_EQ(kTexFormatRGB24, texture->GetTextureFormat());
}

TEST_F(ImageLoadingTest, CompressedLoadsEndInDXT5)
{
    const std::vector<uint8_t> jpeg = GradientJpeg();
    TextureHandle texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatDXT1, 0, 1, -1));
    ASSERT_TRUE(LoadImageIntoTexture(*texture, jpeg.data(), jpeg.size(), 2, false));
    EXPECT_EQ(kTexFormatDXT5, texture->GetTextureFormat());
    EXPECT_EQ(16, texture->GetDataWidth());
    // Without DXT5 support the pixels stay uncompressed.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatDXT5] = false;
    ASSERT_TRUE(LoadImageIntoTexture(*texture, jpeg.data(), jpeg.size(), 2, false));
    EXPECT_EQ(kTexFormatRGB24, texture->GetTextureFormat());
}

// Loaded and applied: uncompressed pixels get their mip chain rebuilt before
// the one upload; DXT pixels are uploaded as they are.
TEST_F(ImageLoadingTest, LoadAndApplyRebuildsMipsUnlessCompressed)
{
    Image image(2, 2, kTexFormatRGBA32);
    uint8_t* pixels = image.GetData();
    for (int i = 0; i < 4; ++i)
    {
        memset(pixels + 4 * i, i % 2 == 0 ? 0 : 255, 3); // black and white columns
        pixels[4 * i + 3] = 255;
    }
    DynamicArray<uint8_t> encoded(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(image, encoded));
    TextureHandle texture = NewTexture();
    // The load shrinks 4 x 4 to 2 x 2 but keeps the wish for mips, so two levels are expected
    // below.
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kFlagMipChain, 1, -1));
    device.uploads.clear();
    ASSERT_TRUE(LoadImageAndApply(*texture, encoded.Data(), encoded.Size(), 0, false));
    ASSERT_EQ(device.uploads.size(), 1u);
    const CapturedUpload& upload = device.uploads[0];
    EXPECT_EQ(upload.width, 2);
    EXPECT_EQ(upload.mipCount, 2);
    // 2 x 2 x 4 = 16 bytes for the first level and 4 for the 1 x 1 level, which starts at byte 16.
    ASSERT_EQ(upload.bytes.size(), 20u);
    for (size_t i = 16; i < 20; ++i) // the 1 x 1 mip: grey 127.5, opaque
        EXPECT_TRUE(upload.bytes[i] == 255 || upload.bytes[i] == 127 || upload.bytes[i] == 128) << int(upload.bytes[i]);

    const std::vector<uint8_t> jpeg = GradientJpeg();
    TextureHandle compressed = NewTexture();
    device.uploads.clear();
    ASSERT_TRUE(LoadImageAndApply(*compressed, jpeg.data(), jpeg.size(), 2, false));
    EXPECT_EQ(kTexFormatDXT5, compressed->GetTextureFormat());
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].format, kTexFormatDXT5);
}

TEST_F(ImageLoadingTest, EncodeToPNGWritesTheColourTypeAndTheLastRowFirst)
{
    struct Case
    {
        TextureFormat format;
        int colourType;
    };
    for (const Case& c : {Case{kTexFormatRGB24, 2}, Case{kTexFormatRGBA32, 6}})
    {
        TextureHandle texture = NewTexture();
        ASSERT_TRUE(texture->InitTexture(2, 3, c.format, 0, 1, -1));
        for (int y = 0; y < 3; ++y)
            texture->SetPixel(0, 0, y, ColorRGBA(float(y) / 2.0f, 0.0f, 0.0f, 1.0f));
        DynamicArray<uint8_t> png(kMemTempAlloc);
        ASSERT_TRUE(texture->EncodeToPNG(png));
        ASSERT_GT(png.Size(), 26u);
        // The signature takes 8 bytes, chunk length and type 8 more, width and height another 8,
        // and the bit depth is byte 24; the colour type follows at 25. PNG uses 2 for RGB and 6
        // for RGB with alpha.
        EXPECT_EQ(c.colourType, png[25]) << c.format; // IHDR colour type
        // Read back without flipping: the file's first row is the last stored row.
        PngImageReader reader;
        MemoryReadSource source{png.Data(), png.Size()};
        reader.SetSource(&source, &MemoryReadSource::Read);
        uint8_t rows[3 * 2 * 4] = {};
        reader.Decode(rows, 8, false, kTexFormatRGBA32);
        ASSERT_FALSE(reader.Failed());
        // With a stride of 8 bytes, byte 0 is the file's first row and byte 16 its third: red 255
        // comes from stored row 2, red 0 from stored row 0.
        EXPECT_EQ(255, rows[0]);
        EXPECT_EQ(0, rows[16]);
    }
}

// The file is judged by code that shares nothing with the writer. Inflated, it must hold 4 rows of
// one filter byte and 5 x 4 pixel bytes, 84 bytes in all.
TEST_F(ImageLoadingTest, WrittenPngChunksPassAnIndependentCheck)
{
    Image image(5, 4, kTexFormatRGBA32);
    for (int i = 0; i < 5 * 4 * 4; ++i)
        image.GetData()[i] = uint8_t(i * 3);
    char path[] = "/tmp/sorvi-png-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(WriteImageToPNGFile(image, path));
    // Python's zlib checks every chunk's CRC and inflates the image data.
    const std::string script = "import sys,zlib,struct\n"
                               "d=open(sys.argv[1],'rb').read()\n"
                               "assert d[:8]==b'\\x89PNG\\r\\n\\x1a\\n'\n"
                               "p=8;idat=b''\n"
                               "while p<len(d):\n"
                               " n,=struct.unpack('>I',d[p:p+4]);t=d[p+4:p+8];c=d[p+8:p+8+n]\n"
                               " assert struct.unpack('>I',d[p+8+n:p+12+n])[0]==zlib.crc32(t+c)\n"
                               " idat+=c if t==b'IDAT' else b'';p+=12+n\n"
                               "raw=zlib.decompress(idat)\n"
                               "assert len(raw)==4*(1+5*4)\n";
    // The script is passed inside double quotes, where the shell still interprets these four
    // characters. The backslash in \x89 is doubled here and reaches Python as a single one.
    std::string escaped;
    for (char ch : script)
    {
        if (ch == '"' || ch == '\\' || ch == '$' || ch == '`')
            escaped += '\\';
        escaped += ch;
    }
    const int status = std::system(("python3 -c \"" + escaped + "\" " + path).c_str());
    unlink(path);
    EXPECT_EQ(0, status);
}

TEST_F(ImageLoadingTest, EncodersReportFailuresAndFormats)
{
    LogEntryCapture log;
    TextureHandle compressed = NewTexture();
    ASSERT_TRUE(compressed->InitTexture(4, 4, kTexFormatDXT1, 0, 1, -1));
    DynamicArray<uint8_t> out(kMemTempAlloc);
    EXPECT_FALSE(compressed->EncodeToPNG(out));
    TextureHandle plain = NewTexture();
    ASSERT_TRUE(plain->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1));
    EXPECT_FALSE(plain->EncodeToEXR(out, 0));
    EXPECT_EQ(2u, log.Count());

    TextureHandle hdr = NewTexture();
    ASSERT_TRUE(hdr->InitTexture(4, 4, kTexFormatRGBAFloat, 0, 1, -1));
    EXPECT_TRUE(hdr->EncodeToEXR(out, 6));
    ASSERT_GT(out.Size(), 4u);
    EXPECT_EQ(0x76, out[0]);                    // the OpenEXR magic number
    EXPECT_EQ(3, GetEXRCompressionForFlags(6)); // ZIP wins over RLE
    // Emptied so that the first byte checked next comes from the JPEG, which begins with FF.
    out.Clear();
    EXPECT_TRUE(plain->EncodeToJPG(out, 75));
    EXPECT_EQ(0xFF, out[0]);
}
