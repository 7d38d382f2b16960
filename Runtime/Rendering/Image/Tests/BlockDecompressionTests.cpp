#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/Image/ImageDecompression.h"
#include "Runtime/GfxDevice/Core/GfxImageServices.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

namespace
{
// Writes a 128-bit block from its lowest bit up, field by field.
class BlockWriter
{
public:
    void Put(uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++m_Position)
            if ((value >> i) & 1)
                m_Block[m_Position / 8] |= uint8_t(1 << (m_Position % 8));
    }
    const uint8_t* Data() const { return m_Block; }
    int Position() const { return m_Position; }

private:
    uint8_t m_Block[16] = {};
    int m_Position = 0;
};

struct Rgba
{
    uint8_t r, g, b, a;
};

std::vector<Rgba> Decode(TextureFormat format, const uint8_t* blocks, int width = 4, int height = 4)
{
    std::vector<Rgba> pixels(size_t((width + 3) / 4 * 4) * size_t((height + 3) / 4 * 4), Rgba{1, 2, 3, 4});
    EXPECT_TRUE(DecompressNativeTextureFormat(format, kTexFormatRGBA32, width, height, blocks, (width + 3) / 4 * 4,
                                              height, reinterpret_cast<uint8_t*>(pixels.data())));
    return pixels;
}

void ExpectPixel(const Rgba& p, int r, int g, int b, int a, const std::string& what)
{
    EXPECT_EQ(r, p.r) << what;
    EXPECT_EQ(g, p.g) << what;
    EXPECT_EQ(b, p.b) << what;
    EXPECT_EQ(a, p.a) << what;
}
} // namespace

TEST(BlockDecompressionTest, DXTColourBlocksInFourAndThreeColourModes)
{
    const uint8_t fourColours[8] = {0x00, 0xF8, 0x1F, 0x00, 0xAA, 0xAA, 0xAA, 0xAA};
    for (const Rgba& p : Decode(kTexFormatDXT1, fourColours))
        ExpectPixel(p, 170, 0, 85, 255, "index 2 of red and blue");

    // c0 = c1: index 2 is the shared colour, index 3 transparent black.
    const uint8_t equal[8] = {0x00, 0xF8, 0x00, 0xF8, 0xFA, 0xFA, 0xFA, 0xFA};
    const std::vector<Rgba> pixels = Decode(kTexFormatDXT1, equal);
    ExpectPixel(pixels[0], 255, 0, 0, 255, "index 2");
    ExpectPixel(pixels[1], 255, 0, 0, 255, "index 2");
    ExpectPixel(pixels[2], 0, 0, 0, 0, "index 3");
    ExpectPixel(pixels[3], 0, 0, 0, 0, "index 3");

    // DXT5 keeps the three-colour mode for its colour half: index 3 is black,
    // with the alpha of the alpha block (a0 = a1 = 77, index 0).
    uint8_t dxt5[16] = {77, 77, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF};
    for (const Rgba& p : Decode(kTexFormatDXT5, dxt5))
        ExpectPixel(p, 0, 0, 0, 77, "DXT5 index 3");

    // DXT3: one nibble per pixel, times 17.
    uint8_t dxt3[16] = {0x10, 0x32, 0, 0, 0, 0, 0, 0xF0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    const std::vector<Rgba> explicitAlpha = Decode(kTexFormatDXT3, dxt3);
    ExpectPixel(explicitAlpha[0], 255, 0, 0, 0, "nibble 0");
    ExpectPixel(explicitAlpha[3], 255, 0, 0, 51, "nibble 3");
    ExpectPixel(explicitAlpha[15], 255, 0, 0, 255, "nibble 15");
}

TEST(BlockDecompressionTest, BC4AndBC5PlaceTheirChannels)
{
    // a0 255, a1 0, every 3-bit index 2: (6 * 255 + 3) / 7 = 219.
    uint8_t bc4[8] = {255, 0};
    uint64_t indices = 0;
    for (int i = 0; i < 16; ++i)
        indices |= uint64_t(2) << (3 * i);
    memcpy(bc4 + 2, &indices, 6);
    for (const Rgba& p : Decode(kTexFormatBC4, bc4))
        ExpectPixel(p, 219, 0, 0, 0, "BC4");

    // Second half: a0 10 <= a1 20 selects the six-value palette; index 7 is 255, index 6 is 0.
    uint8_t bc5[16] = {255, 0};
    memcpy(bc5 + 2, &indices, 6);
    bc5[8] = 10;
    bc5[9] = 20;
    bc5[10] = 7 | (6 << 3);
    const std::vector<Rgba> pixels = Decode(kTexFormatBC5, bc5);
    ExpectPixel(pixels[0], 219, 255, 0, 0, "BC5 index 7");
    ExpectPixel(pixels[1], 219, 0, 0, 0, "BC5 index 6");
    ExpectPixel(pixels[2], 219, 10, 0, 0, "BC5 index 0");
}

TEST(BlockDecompressionTest, BC7BlocksBuiltFromTheFormatDefinition)
{
    const uint8_t noMode[16] = {};
    for (const Rgba& p : Decode(kTexFormatBC7, noMode))
        ExpectPixel(p, 0, 0, 0, 0, "no mode bit");

    // Mode 6: 7-bit RGBA endpoints with one p-bit each, 4-bit indices.
    BlockWriter w;
    w.Put(1 << 6, 7);
    const uint32_t e0[4] = {127, 0, 0, 127}, e1[4] = {0, 0, 0, 0};
    for (int c = 0; c < 4; ++c)
    {
        w.Put(e0[c], 7);
        w.Put(e1[c], 7);
    }
    w.Put(1, 1); // p-bit of endpoint 0: (127 << 1) | 1 = 255, (0 << 1) | 1 = 1
    w.Put(0, 1);
    w.Put(0, 3);  // pixel 0 (anchor, 3 bits): weight 0
    w.Put(15, 4); // pixel 1: weight 64
    w.Put(8, 4);  // pixel 2: weight 34
    ASSERT_EQ(7 + 8 * 7 + 2 + 3 + 4 + 4, w.Position());
    const std::vector<Rgba> pixels = Decode(kTexFormatBC7, w.Data());
    ExpectPixel(pixels[0], 255, 1, 1, 255, "endpoint 0");
    ExpectPixel(pixels[1], 0, 0, 0, 0, "endpoint 1");
    // ((64 - 34) * 255 + 34 * 0 + 32) >> 6 = 120, ((64 - 34) * 1 + 32) >> 6 = 0.
    ExpectPixel(pixels[2], 120, 0, 0, 120, "weight 34");

    // The float form holds byte / 255, which converts back to the same byte.
    float floats[16][4];
    DecodeBC7Block(w.Data(), floats);
    EXPECT_EQ(120.0f / 255.0f, floats[2][0]);
    EXPECT_EQ(1.0f, floats[0][3]);
}

TEST(BlockDecompressionTest, BC6HBlocksBuiltFromTheFormatDefinition)
{
    // Reserved mode 10011: opaque black.
    const uint8_t reserved[16] = {0x13};
    for (const Rgba& p : Decode(kTexFormatBC6H, reserved))
        ExpectPixel(p, 0, 0, 0, 255, "reserved mode");

    // Mode 00011: one region of raw 10-bit endpoints, 4-bit indices.
    BlockWriter w;
    w.Put(3, 5);
    w.Put(1023, 10); // red: unquantised 0xFFFF, scaled to half 0x7BFF (65504)
    w.Put(0, 10);
    w.Put(512, 10); // blue: ((512 << 16) + 0x8000) >> 10 = 0x8020, scaled to half 0x3E0F
    w.Put(0, 10);
    w.Put(0, 10);
    w.Put(0, 10);
    ASSERT_EQ(65, w.Position()); // indices all 0: every pixel is endpoint 0

    for (const Rgba& p : Decode(kTexFormatBC6H, w.Data()))
        ExpectPixel(p, 255, 0, 255, 255, "values above 1 saturate");
    float floats[16][4];
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatBC6H, kTexFormatRGBAFloat, 4, 4, w.Data(), 4, 4,
                                              reinterpret_cast<uint8_t*>(floats)));
    EXPECT_EQ(65504.0f, floats[5][0]);
    EXPECT_EQ(0.0f, floats[5][1]);
    EXPECT_EQ(1.0f + 527.0f / 1024.0f, floats[5][2]);
    EXPECT_EQ(1.0f, floats[5][3]);
    uint16_t halves[16][4];
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatBC6H, kTexFormatRGBAHalf, 4, 4, w.Data(), 4, 4,
                                              reinterpret_cast<uint8_t*>(halves)));
    EXPECT_EQ(0x7BFF, halves[0][0]);
    EXPECT_EQ(0x3E0F, halves[0][2]);
    EXPECT_EQ(0x3C00, halves[0][3]);

    // Pixel reads of BC6H data keep the range in floats and saturate bytes.
    ColorRGBA colour;
    ASSERT_TRUE(GetImagePixels(w.Data(), 4, 4, kTexFormatBC6H, 2, 3, 1, 1, &colour));
    EXPECT_EQ(65504.0f, colour.r);
    ColorRGBA32 bytes;
    ASSERT_TRUE(GetImagePixels32(w.Data(), 4, 4, kTexFormatBC6H, 2, 3, 1, 1, &bytes));
    EXPECT_EQ(ColorRGBA32(255, 0, 255, 255), bytes);
}

TEST(BlockDecompressionTest, PartialBlocksWriteWholeBlocksAndOnlyThem)
{
    // A 5x3 DXT1 image is two blocks; it writes an 8x4 area of a 10-pixel pitch.
    uint8_t blocks[16] = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0, 0, 0, 0};
    std::vector<uint32_t> pixels(10 * 6, 0xDEADBEEF);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT1, kTexFormatRGBA32, 5, 3, blocks, 10, 3,
                                              reinterpret_cast<uint8_t*>(pixels.data())));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(x < 8 && y < 4, pixels[size_t(y) * 10 + x] != 0xDEADBEEF) << x << ", " << y;
    EXPECT_EQ(0xFF0000FFu, pixels[0]);      // red
    EXPECT_EQ(0xFFFF0000u, pixels[4 + 30]); // blue, index 0 of the second block
}

TEST(BlockDecompressionTest, FamiliesWithoutDecoderWarnAndRefuse)
{
    struct Case
    {
        TextureFormat format;
        const char* family;
    };
    const Case cases[] = {{10, "DXT"},  {31, "PVRTC"}, {34, "ETC"},    {36, "ATC"},     {44, "EAC"},
                          {46, "ETC2"}, {55, "ASTC"},  {28, "Crunch"}, {27, "BC4/BC5"}, {25, "BC6H/BC7"}};
    for (const Case& c : cases)
    {
        testing::internal::CaptureStdout();
        PrintDecompressionWarning(c.format);
        EXPECT_EQ(std::string("WARNING: ") + c.family + " texture format is not supported, decompressing texture\n",
                  testing::internal::GetCapturedStdout());
    }
    testing::internal::CaptureStdout();
    PrintDecompressionWarning(60);
    EXPECT_EQ("WARNING: Compressed texture format (60) is not supported, decompressing texture\n",
              testing::internal::GetCapturedStdout());

    uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t destination[64];
    memset(destination, 0xAB, sizeof(destination));
    for (TextureFormat format : {34, 30, 35, 41, 45, 48, 28, 4})
        EXPECT_FALSE(DecompressNativeTextureFormat(format, kTexFormatRGBA32, 4, 4, source, 4, 4, destination))
            << format;
    for (uint8_t b : destination)
        ASSERT_EQ(0xAB, b);
}

TEST(BlockDecompressionTest, DecompressionIsNeededForUnsupportedCompressedFormatsOnly)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;
    caps.supportsTextureFormat[kTexFormatDXT5] = true;
    caps.supportsTextureFormat[kTexFormatBC7] = false;
    caps.supportsTextureFormat[kTexFormatRGBA32] = false;
    EXPECT_FALSE(TextureFormatNeedsDecompression(kTexFormatDXT5));
    EXPECT_TRUE(TextureFormatNeedsDecompression(kTexFormatBC7));
    EXPECT_FALSE(TextureFormatNeedsDecompression(kTexFormatRGBA32));
    EXPECT_FALSE(TextureFormatNeedsDecompression(-1));
    caps = saved;
}

// The devices' decompression service hands back tightly packed rows, also for
// sizes that are not whole blocks.
TEST(BlockDecompressionTest, DeviceServiceWritesTightRows)
{
    GfxImageServicesInterface& services = GfxImageServicesSeam().Get();
    ASSERT_TRUE(services.CanDecompress());
    // Four DXT1 blocks of a 6 x 6 image: red, green, blue and white.
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    uint8_t blocks[4 * 8] = {};
    for (int b = 0; b < 4; ++b)
    {
        memcpy(blocks + 8 * b, &colours[b], 2);
        memcpy(blocks + 8 * b + 2, &colours[b], 2);
    }
    std::vector<uint8_t> pixels(6 * 6 * 4 + 4, 0xEE);
    ASSERT_TRUE(services.Decompress(kTexFormatDXT1, kTexFormatRGBA32, 6, 6, blocks, pixels.data()));
    const uint8_t expected[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(0, memcmp(&pixels[size_t(y * 6 + x) * 4], expected[(y / 4) * 2 + x / 4], 4)) << x << "," << y;
    EXPECT_EQ(pixels[6 * 6 * 4], 0xEE) << "nothing past the image";
    EXPECT_FALSE(services.Decompress(kTexFormatDXT1, kTexFormatRGBA32, 0, 6, blocks, pixels.data()));
}
