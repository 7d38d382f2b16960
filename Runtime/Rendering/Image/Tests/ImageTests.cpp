/*
 * Exercises the image views, owned images, pixel access, format conversion, resampling and block
 * helpers declared for images. Expected values are mostly literal bytes or short sums, so a change
 * in rounding, channel order or row layout shows up directly. Refused input is checked through
 * LogCapture, which collects the messages logged while it is in scope; tests that compare the
 * number or order of messages therefore depend on where the capture is declared. Buffers are often
 * prefilled with a marker value so that a missing write, or an unwanted one, can be seen.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Rendering/Image/Image.h"

// A view over a compressed format, a format without a plain pixel layout or an empty size drops
// the pointer it was given, so callers can test GetData() for null instead of checking the format.
TEST(ImageTest, ViewsKeepDataOnlyForImageFormatsAndClampSubViews)
{
    uint8_t pixels[8 * 8 * 4] = {};
    EXPECT_EQ(nullptr, ImageView(8, 8, 32, kTexFormatDXT3, pixels).GetData());
    EXPECT_EQ(nullptr, ImageView(8, 8, 32, kTexFormat9, pixels).GetData());
    EXPECT_EQ(nullptr, ImageView(0, 8, 32, kTexFormatRGBA32, pixels).GetData());
    const ImageView view(8, 8, 32, kTexFormatRGBA32, pixels);
    // The start is clamped to column 0, and the size is cut to the 8x8 parent, so the sub-view
    // covers the whole view.
    const ImageView sub = view.SubView(-2, 0, 10, 10);
    EXPECT_EQ(pixels, sub.GetData());
    EXPECT_EQ(8, sub.GetWidth());
    const ImageView corner = view.SubView(6, 7, 5, 5);
    // A sub-view shares the parent's pixels and row pitch: 6 columns of 4 bytes plus 7 rows of 32
    // bytes is offset 248. From column 6 and row 7, a 5x5 request has room for 2 x 1 pixels.
    EXPECT_EQ(pixels + 6 * 4 + 7 * 32, corner.GetData());
    EXPECT_EQ(2, corner.GetWidth());
    EXPECT_EQ(1, corner.GetHeight());
    EXPECT_EQ(nullptr, ImageView().SubView(0, 0, 1, 1).GetData());
}

// Every reformatted image holds its packed rows plus a zeroed 16-byte tail: a
// kept buffer has its tail cleared, and one too small for rows plus tail is
// replaced (7 x 1 RGBAFloat is 112 + 16 bytes; 15 x 1 RGBAHalf needs 120 + 16,
// so a kept buffer would show the old bytes 120 to 127 in its tail).
TEST(ImageTest, ReformattedImagesHoldTheirRowsAndAZeroedTail)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        int newWidth, newHeight;
        TextureFormat newFormat;
    };
    const Case cases[] = {
        {2, 2, kTexFormatRGBA32, 1, 1, kTexFormatRGBA32},
        {7, 1, kTexFormatRGBAFloat, 15, 1, kTexFormatRGBAHalf},
        {4, 4, kTexFormatAlpha8, 3, 3, kTexFormatAlpha8},
    };
    for (const Case& c : cases)
    {
        Image image(c.width, c.height, c.format);
        ASSERT_NE(nullptr, image.GetData());
        const size_t oldBytes = size_t(image.GetRowBytes()) * size_t(c.height);
        // Marks the old rows and tail with a nonzero byte, so that a tail left uncleared by
        // Reformat shows up below.
        memset(image.GetData(), 0xA5, oldBytes + 16);
        image.Reformat(c.newWidth, c.newHeight, c.newFormat);
        ASSERT_NE(nullptr, image.GetData());
        const size_t bytes = size_t(image.GetRowBytes()) * size_t(c.newHeight);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(0, image.GetData()[bytes + size_t(i)]) << c.newWidth << " x " << c.newHeight << " byte " << i;
        memset(image.GetData(), 0x5A, bytes + 16); // every byte of rows and tail is the image's
    }
}

TEST(ImageTest, ImagesOwnPackedBuffersAndReformat)
{
    Image image(4, 4, kTexFormatRGBA32);
    ASSERT_NE(nullptr, image.GetData());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0, image.GetData()[64 + i]); // the zeroed tail
    // A 2x2 image needs less room than the 4x4 buffer offers, so Reformat without exactSize keeps
    // the allocation and changes the layout to 2 x 4 = 8 bytes per row.
    uint8_t* buffer = image.GetData();
    image.Reformat(2, 2, kTexFormatRGBA32);
    EXPECT_EQ(buffer, image.GetData());
    EXPECT_EQ(8, image.GetRowBytes());
    image.Reformat(2, 2, kTexFormatRGBA32, true);
    image.Reformat(1, 1, kTexFormatRGBA32, true); // a different size with exactSize: replaced
    EXPECT_EQ(4, image.GetRowBytes());
    EXPECT_EQ(nullptr, Image(4, 4, kTexFormatDXT1).GetData());

    // A packed copy converted on the way in, then resized with conversion.
    const uint8_t rgb[2 * 3 + 2] = {10, 20, 30, 40, 50, 60}; // row pitch 8
    // The source pitch of 8 includes two padding bytes after the six bytes of the row. The image
    // is compared as packed bytes afterwards, so the padding must not be taken for pixels.
    Image copy(2, 1, 8, kTexFormatRGB24, rgb);
    Image converted;
    converted.CopyFrom(copy);
    EXPECT_EQ(kTexFormatRGB24, converted.GetFormat());
    EXPECT_EQ(0, memcmp(rgb, converted.GetData(), 6));
    // Unlike a plain Reformat, this carries the pixels over. RGB24 has no alpha, so 255 is filled
    // in, and it comes first in ARGB32.
    converted.ReformatAndConvert(2, 1, kTexFormatARGB32, kImageBlitConvert);
    const uint8_t argb[8] = {255, 10, 20, 30, 255, 40, 50, 60};
    EXPECT_EQ(0, memcmp(argb, converted.GetData(), 8));
    uint8_t* before = converted.GetData();
    // Size and format already match, so the buffer must stay where it is and pointers into it
    // remain usable.
    converted.ReformatIfChanged(2, 1, kTexFormatARGB32, kImageBlitConvert);
    EXPECT_EQ(before, converted.GetData());

    uint8_t row[3] = {};
    // Colour is matched by channel and not by byte position: 255, 10, 20, 30 in ARGB order becomes
    // 30, 20, 10 in BGR order, and the alpha is dropped.
    ConvertPixelRow(1, kTexFormatARGB32, argb, kTexFormatBGR24, row);
    EXPECT_EQ(30, row[0]);
    EXPECT_EQ(10, row[2]);
}

// The byte count has to be computed in more than 32 bits. 16384 rows of 262144 bytes make exactly
// 2^32, which a 32-bit product would turn into 0 and so accept. A refused image still reports its
// row bytes when they fit an int, and 0 when they do not.
TEST(ImageTest, ImagesLargerThan2GBGetNoPixels)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        int rowBytes;
    };
    const Case refused[] = {
        {16384, 16384, kTexFormatRGBAFloat, 16384 * 16}, // exactly 4 GB
        {1 << 28, 1, kTexFormatRGBAFloat, 0},            // row bytes past 32 bits
        {65536, 32768, kTexFormatAlpha8, 65536},         // one byte past the limit
        {1 << 30, 1 << 30, kTexFormatRGB24, 0},
    };
    for (const Case& c : refused)
    {
        // A fresh capture for each case, so the count of 1 cannot include the message of an
        // earlier case.
        LogCapture log;
        Image image(c.width, c.height, c.format);
        EXPECT_EQ(nullptr, image.GetData()) << c.width << " x " << c.height;
        EXPECT_EQ(c.rowBytes, image.GetRowBytes()) << c.width << " x " << c.height;
        EXPECT_EQ(1u, log.Count(FormatString("Image of %d x %d pixels in format %d is larger than 2147483647 bytes "
                                             "and gets no pixels",
                                             c.width, c.height, int(c.format))
                                    .CStr()));
    }

    // Reformatting a held image to a refused size drops its buffer.
    Image image(4, 4, kTexFormatRGBA32);
    LogCapture log;
    image.Reformat(1 << 28, 1, kTexFormatRGBAFloat);
    EXPECT_EQ(nullptr, image.GetData());
    EXPECT_EQ(0, image.GetRowBytes());
    // A refusal is not permanent: the same object gets pixels again once a size fits.
    image.Reformat(4, 4, kTexFormatRGBA32);
    ASSERT_NE(nullptr, image.GetData());
    image.ReformatAndConvert(16384, 16384, kTexFormatRGBAFloat, kImageBlitConvert);
    EXPECT_EQ(nullptr, image.GetData());
    // One message for each of the two refused sizes; the 4x4 reformat between them logs nothing.
    EXPECT_EQ(2u, log.Messages().size());
}

TEST(ImageTest, BlockCopiesAndOpaqueAlphaExpansion)
{
    const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t expanded[32] = {};
    // The 8-byte colour block becomes the second half of a 16-byte block. The eight 0xFF bytes in
    // front decode as fully opaque alpha in both DXT3 and DXT5.
    EXPECT_EQ(32, ExpandColorBlocksWithOpaqueAlpha(block, 4, 4, expanded, 8));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(0xFF, expanded[i]);
    EXPECT_EQ(0, memcmp(expanded + 8, block, 8));

    // A 4x8 DXT1 image (two block rows) into an 8x12 one at pitch 16, padding zeroed.
    const uint8_t source[16] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2};
    // Two blocks across at 8 bytes each give the pitch of 16, and three block rows give 48 bytes.
    // Offset 8 is the padding right of the first source block, 16 the start of the second block
    // row and 40 the padding in the third. The 0xEE fill makes padding that was not zeroed
    // visible.
    uint8_t destination[48];
    memset(destination, 0xEE, sizeof(destination));
    CopyBlockCompressedImage(kTexFormatDXT1, source, 4, 8, destination, 8, 12, true);
    EXPECT_EQ(1, destination[0]);
    EXPECT_EQ(0, destination[8]);
    EXPECT_EQ(2, destination[16]);
    EXPECT_EQ(0, destination[40]);
    EXPECT_TRUE(IsDXTOrBCFormat(27));
    EXPECT_FALSE(IsDXTOrBCFormat(28));
}

// Truncation drops the low mantissa bits, so 65535 stays at the largest finite half, 0x7BFF, and
// infinity starts at 65536. Near zero, the smallest step is 2^-24, about 5.96e-8: 6.0e-8 gives 1
// and 1e-8 gives a zero that keeps its sign. 6.1e-5 is about 1023.4 steps and is cut to 0x03FF,
// the largest subnormal.
TEST(ImageTest, FloatToHalfTruncates)
{
    struct Case
    {
        float value;
        uint16_t half;
    };
    const Case cases[] = {{65504.0f, 0x7BFF}, {70000.0f, 0x7C00}, {-0.0f, 0x8000},   {65535.0f, 0x7BFF},
                          {65536.0f, 0x7C00}, {1.0f, 0x3C00},     {-2.0f, 0xC000},   {0.3333333f, 0x3555},
                          {1e-8f, 0x0000},    {-1e-8f, 0x8000},   {6.0e-8f, 0x0001}, {6.1e-5f, 0x03FF},
                          {INFINITY, 0x7C00}};
    for (const Case& c : cases)
        EXPECT_EQ(c.half, FloatToHalf(c.value)) << c.value;
    // A NaN must keep all exponent bits and the top mantissa bit set, or it would read as infinity
    // or a number. Its sign and remaining bits are left open.
    EXPECT_EQ(0x7E00, FloatToHalf(NAN) & 0x7E00);

    // The rounding form: mantissa + 0x1000, then shifted.
    const Case rounded[] = {{0.2f, 0x3266},     {1.0f + 1.0f / 2048.0f, 0x3C01},
                            {65519.0f, 0x7BFF}, {65520.0f, 0x7C00},
                            {-0.0f, 0x8000},    {3.0e-8f, 0x0001},
                            {2.0e-8f, 0x0000},  {6.1033e-5f, 0x0400},
                            {INFINITY, 0x7C00}};
    for (const Case& c : rounded)
        EXPECT_EQ(c.half, FloatToHalfRounded(c.value)) << c.value;
    EXPECT_EQ(65504.0f, HalfToFloat(0x7BFF));
}

TEST(ImageTest, SinglePixelsInEveryFormat)
{
    // The values separate rounding from truncation: 0.5 x 255 = 127.5 is stored as 128, 0.25 x 15
    // = 3.75 as 4 and 0.5 x 63 = 31.5 as 32. Alpha is 0 because channels a format lacks read back
    // as 1, so a missing alpha differs from a stored one.
    const ColorRGBA colour(1.0f, 0.5f, 0.25f, 0.0f);
    struct Case
    {
        TextureFormat format;
        ColorRGBA back;
    };
    const Case cases[] = {
        {kTexFormatAlpha8, ColorRGBA(1, 1, 1, 0)},
        {kTexFormatRGB24, ColorRGBA(1, 128 / 255.0f, 64 / 255.0f, 1)},
        {kTexFormatARGB32, ColorRGBA(1, 128 / 255.0f, 64 / 255.0f, 0)},
        {kTexFormatBGRA32, ColorRGBA(1, 128 / 255.0f, 64 / 255.0f, 0)},
        {kTexFormatARGB4444, ColorRGBA(1, 8 / 15.0f, 4 / 15.0f, 0)},
        {kTexFormatRGBA4444, ColorRGBA(1, 8 / 15.0f, 4 / 15.0f, 0)},
        {kTexFormatRGB565, ColorRGBA(1, 32 / 63.0f, 8 / 31.0f, 1)},
        {kTexFormatRHalf, ColorRGBA(1, 1, 1, 1)},
        {kTexFormatRGBAHalf, colour},
        {kTexFormatRGFloat, ColorRGBA(1, 0.5f, 1, 1)},
        {kTexFormatRGBFloat, ColorRGBA(1, 0.5f, 0.25f, 1)},
        {kTexFormatARGBFloat, colour},
        {kTexFormat22, ColorRGBA(1, 0.5f, 0.25f, 1)},
    };
    for (const Case& c : cases)
    {
        // Sixteen bytes hold the largest pixel in the table, four floats.
        uint8_t pixel[16] = {};
        SetImagePixel(pixel, colour, c.format);
        const ColorRGBA back = GetImagePixel(pixel, c.format);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c.back[i], back[i], 1e-6f) << c.format << " channel " << i;
    }
    uint8_t bytes[4];
    SetImagePixelBytes(bytes, ColorRGBA32(1, 2, 3, 4), kTexFormatABGR32);
    EXPECT_EQ(0, memcmp(bytes, "\x04\x03\x02\x01", 4));
    // Red and blue have all five bits set and green none, and full fields must expand to exactly
    // 255.
    const uint16_t rgb565 = 0xF81F;
    EXPECT_EQ(ColorRGBA32(255, 0, 255, 255), GetImagePixelBytes(reinterpret_cast<const uint8_t*>(&rgb565), 7));
    // Byte reads clamp float channels to 0..1 first: 2.0 gives 255 and -1.0 gives 0, while 0.5
    // rounds up to 128.
    const float big[4] = {2.0f, -1.0f, 0.5f, 1.0f};
    EXPECT_EQ(ColorRGBA32(255, 0, 128, 255),
              GetImagePixelBytes(reinterpret_cast<const uint8_t*>(big), kTexFormatRGBAFloat));

    // The write and the read each log one message for a format they cannot handle, instead of
    // failing silently.
    LogCapture log;
    SetImagePixel(bytes, colour, kTexFormatDXT1);
    GetImagePixel(bytes, kTexFormat21);
    EXPECT_EQ(2u, log.Messages().size());
}

TEST(ImageTest, RectangleChecksAndTheirMessages)
{
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    std::vector<ColorRGBA> colours(16);
    {
        LogCapture log;
        EXPECT_FALSE(GetImagePixels(pixels.data(), 4, 4, kTexFormatRGBA32, -1, -1, 2, 2, colours.data()));
        EXPECT_EQ((std::vector<std::string>{"Texture rectangle is out of bounds (-1 < 0)"}), log.Messages());
    }
    {
        LogCapture log;
        // Both directions overflow here, 3 + 2 and 0 + 9 against 4, yet a single message is
        // logged, and it names the vertical one.
        EXPECT_FALSE(GetImagePixels(pixels.data(), 4, 4, kTexFormatRGBA32, 3, 0, 2, 9, colours.data()));
        EXPECT_EQ((std::vector<std::string>{"Texture rectangle is out of bounds (0 + 9 > 4)"}), log.Messages());
    }
    {
        LogCapture log;
        EXPECT_FALSE(GetImagePixels(pixels.data(), 4, 4, kTexFormatRGBA32, 0, 0, 0, 2, colours.data()));
        EXPECT_FALSE(GetImagePixels(pixels.data(), 4, 4, kTexFormatRGB565 + 1, 0, 0, 1, 1, colours.data()));
        // The size and the array length are zero too, but the format message is the one expected,
        // so the format is checked before them.
        EXPECT_FALSE(SetImagePixels(pixels.data(), 4, 4, kTexFormatDXT5, 0, 0, 0, 0, 0, colours.data()));
        EXPECT_FALSE(SetImagePixels(pixels.data(), 4, 4, kTexFormatRGBA32, 0, 0, 0, 1, 16, colours.data()));
        EXPECT_FALSE(SetImagePixels(pixels.data(), 4, 4, kTexFormatRGBA32, 0, 0, 4, 4, 15, colours.data()));
        // 0x7FFFFFFF + 2 does not fit an int. The bounds check must reject this start without
        // relying on a wrapped sum, which would be negative and seem to lie inside.
        EXPECT_FALSE(SetImagePixels(pixels.data(), 4, 4, kTexFormatRGBA32, 0x7FFFFFFF, 0, 2, 1, 16, colours.data()));
        // Rectangle writes refuse BGRA32, although rectangle reads name it as supported and
        // SetImagePixel writes it.
        EXPECT_FALSE(SetImagePixels(pixels.data(), 4, 4, kTexFormatBGRA32, 0, 0, 1, 1, 16, colours.data()));
        const std::string unsupportedRead = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, "
                                            "Alpha8, RGBAFloat, RGBAHalf or one of supported compressed formats.";
        const std::string unsupportedWrite =
            "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
        // The messages are compared in call order, one per refused call, so adding or moving a
        // call above means changing this list as well.
        EXPECT_EQ(
            (std::vector<std::string>{"Width and height must be positive", unsupportedRead, unsupportedWrite,
                                      "Width and height must be positive", "Array size must be at least width*height",
                                      "Texture rectangle is out of bounds", unsupportedWrite}),
            log.Messages());
    }
    for (int i = 0; i < 4; ++i)
        colours[size_t(i)] = ColorRGBA(i / 4.0f, 0, 0, 1);
    // The colours fill the rectangle row by row from column 1, row 2. The fourth one, red 0.75,
    // therefore lands at column 2, row 3, and is stored as 191 from 191.25.
    ASSERT_TRUE(SetImagePixels(pixels.data(), 4, 4, kTexFormatRGBA32, 1, 2, 2, 2, 4, colours.data()));
    std::vector<ColorRGBA32> bytes(4);
    ASSERT_TRUE(GetImagePixels32(pixels.data(), 4, 4, kTexFormatRGBA32, 1, 2, 2, 2, bytes.data()));
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 255), bytes[0]);
    EXPECT_EQ(ColorRGBA32(191, 0, 0, 255), bytes[3]);
    EXPECT_EQ(191, pixels[(3 * 4 + 2) * 4]);
}

TEST(ImageTest, CompressedPixelsAreReadThroughTheirBlocks)
{
    // An 8x4 DXT1 image: a red block, then a blue one.
    const uint8_t blocks[16] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0x00, 0, 0, 0, 0};
    std::vector<ColorRGBA32> colours(4);
    // Columns 3 and 4 lie in different blocks, so the rectangle has to be assembled from both. The
    // output is row by row: red, blue, red, blue.
    ASSERT_TRUE(GetImagePixels32(blocks, 8, 4, kTexFormatDXT1, 3, 1, 2, 2, colours.data()));
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), colours[0]);
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), colours[1]);
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), colours[3]);
    // With the clamp flag false, column -1 repeats to column 7, inside the blue block.
    const ColorRGBA wrapped = GetImagePixelWrapped(blocks, 8, 4, kTexFormatDXT1, false, -1, 0);
    EXPECT_EQ(ColorRGBA(0, 0, 1, 1), wrapped);
    // Half-way between the two blocks.
    const ColorRGBA mixed = GetImagePixelBilinear(blocks, 8, 4, kTexFormatDXT1, true, 3.5f / 8.0f, 0.25f);
    EXPECT_FLOAT_EQ(0.5f, mixed.r);
    EXPECT_FLOAT_EQ(0.5f, mixed.b);

    LogCapture log;
    // Formats these readers do not decode give opaque white and one message per call.
    EXPECT_EQ(ColorRGBA(1, 1, 1, 1), GetImagePixelWrapped(blocks, 4, 4, kTexFormatETC1RGB, true, 0, 0));
    EXPECT_EQ(ColorRGBA(1, 1, 1, 1), GetImagePixelBilinear(blocks, 4, 4, kTexFormatASTCRGB4x4, true, 0, 0));
    EXPECT_EQ(2u, log.Messages().size());
}

TEST(ImageTest, BilinearSamplingWrapsOrClamps)
{
    const uint8_t row[4] = {0, 100, 200, 250};
    // u = 1: x0 = 4, which clamps to the last column or repeats to column 0.
    EXPECT_FLOAT_EQ(250 / 255.0f, GetImagePixelBilinear(row, 4, 1, kTexFormatAlpha8, true, 1.0f, 0.0f).a);
    EXPECT_FLOAT_EQ(0.0f, GetImagePixelBilinear(row, 4, 1, kTexFormatAlpha8, false, 1.0f, 0.0f).a);
    // 0.375 x 4 = 1.5, halfway between the 100 of column 1 and the 200 of column 2.
    EXPECT_FLOAT_EQ(150 / 255.0f, GetImagePixelBilinear(row, 4, 1, kTexFormatAlpha8, true, 0.375f, 0.0f).a);
    // Repeating takes column -2 to 2 and row 5 to 0, the single row. Clamping, on the next line,
    // takes the column to 0.
    EXPECT_FLOAT_EQ(200 / 255.0f, GetImagePixelWrapped(row, 4, 1, kTexFormatAlpha8, false, -2, 5).a);
    EXPECT_FLOAT_EQ(0.0f, GetImagePixelWrapped(row, 4, 1, kTexFormatAlpha8, true, -2, 5).a);

    uint8_t target[4] = {};
    // Writes wrap in the same way: column 5 of 4 is column 1.
    SetImagePixelWrapped(ImageView(4, 1, 4, kTexFormatAlpha8, target), 5, 0, ColorRGBA(0, 0, 0, 1), false);
    EXPECT_EQ(255, target[1]);
}

TEST(ImageTest, RescalingChoosesAnIntermediateTheResamplerServes)
{
    EXPECT_EQ(kTexFormatARGB32, ChooseIntermediateFormat(kTexFormatARGB4444, kTexFormatRGBA4444));
    EXPECT_EQ(kTexFormatRGBA32, ChooseIntermediateFormat(kTexFormatRGBA4444, kTexFormatRGB565));
    EXPECT_EQ(kTexFormatRGB24, ChooseIntermediateFormat(kTexFormatRGB565, kTexFormatRGB565));
    // The destination counts only when it keeps the source's alpha.
    EXPECT_EQ(kTexFormatARGB32, ChooseIntermediateFormat(kTexFormatARGB32, kTexFormatRGB24));
    EXPECT_EQ(kTexFormatRGB24, ChooseIntermediateFormat(kTexFormatRGB565, kTexFormatRGB24));
    // No intermediate format serves this pair, so the blit below has to return false and leave the
    // destination as it was.
    EXPECT_EQ(kTexFormatNone, ChooseIntermediateFormat(kTexFormatRHalf, kTexFormatRGHalf));
    std::vector<uint16_t> halves(4, 0x3C00), others(2, 0);
    EXPECT_FALSE(ImageView(1, 1, 4, kTexFormatRGHalf, others.data())
                     .BlitImage(ImageView(2, 2, 4, kTexFormatRHalf, halves.data()), kImageBlitRescale));
    EXPECT_EQ(0, others[0]);

    // Alpha8 is resampled as its single (alpha) channel.
    std::vector<uint8_t> alpha(8 * 8, 200), half(4 * 4, 0);
    ImageView destination(4, 4, 4, kTexFormatAlpha8, half.data());
    EXPECT_TRUE(destination.BlitImage(ImageView(8, 8, 8, kTexFormatAlpha8, alpha.data()), kImageBlitRescale));
    for (uint8_t v : half)
        EXPECT_EQ(200, v);

    // Float images reduce with the non-negative filter: no ringing below 0 at a hard edge.
    std::vector<float> edge(8 * 1 * 4, 0.0f), reduced(3 * 4, -1.0f);
    for (int x = 4; x < 8; ++x)
        edge[size_t(x) * 4] = 100.0f;
    ASSERT_TRUE(ResampleImage(ImageView(8, 1, 8 * 16, kTexFormatRGBAFloat, edge.data()),
                              ImageView(3, 1, 3 * 16, kTexFormatRGBAFloat, reduced.data()), false));
    for (int x = 0; x < 3; ++x)
        EXPECT_GE(reduced[size_t(x) * 4], 0.0f) << x;
    EXPECT_LT(reduced[0], reduced[4]);
    EXPECT_LT(reduced[4], reduced[8]);

    // 2 <-> 13 goes through ARGB32; a flat colour survives the round trip.
    std::vector<uint16_t> from(4 * 4, 0xF8C4), to(2 * 2, 0);
    ImageView(2, 2, 4, kTexFormatRGBA4444, to.data())
        .BlitImage(ImageView(4, 4, 8, kTexFormatARGB4444, from.data()), kImageBlitRescale);
    EXPECT_EQ(0x8C4F, to[0]);
}

// The flag asks for linear values: encoding 7 then gets 2 converted from gamma, and encoding 5
// gets 5^2.2 with 2.2 in the second component. Encoding 3 gives the neutral vector (1, 1, 0, 0).
TEST(ImageTest, HDRDecodeVectors)
{
    EXPECT_EQ(Vector4f(2, 1, 0, 0), GetTextureHDRDecodeValues(1, false));
    EXPECT_EQ(Vector4f(GammaToLinearSpace(2.0f), 1, 0, 0), GetTextureHDRDecodeValues(7, true));
    EXPECT_EQ(Vector4f(5, 1, 0, 1), GetTextureHDRDecodeValues(2, false));
    EXPECT_EQ(Vector4f(std::pow(5.0f, 2.2f), 2.2f, 0, 1), GetTextureHDRDecodeValues(5, true));
    EXPECT_EQ(Vector4f(2, 1, -1, 0), GetTextureHDRDecodeValues(4, true));
    EXPECT_EQ(Vector4f(1, 1, 0, 0), GetTextureHDRDecodeValues(3, false));

    // Intensity scales the first component, for example 2 x 1.5 = 3 and 5 x 0.5 = 2.5. In the
    // linear cases it is converted from gamma first. Encoding 9 ignores it.
    EXPECT_EQ(Vector4f(GammaToLinearSpace(0.5f), 1, 0, 0), GetTextureHDRDecodeValuesWithIntensity(0, true, 1, 0.5f));
    EXPECT_EQ(Vector4f(0.5f, 1, 0, 0), GetTextureHDRDecodeValuesWithIntensity(0, false, 0, 0.5f));
    EXPECT_EQ(Vector4f(3, 1, 0, 0), GetTextureHDRDecodeValuesWithIntensity(1, false, 0, 1.5f));
    EXPECT_EQ(Vector4f(2.5f, 1, 0, 1), GetTextureHDRDecodeValuesWithIntensity(2, false, 0, 0.5f));
    EXPECT_EQ(Vector4f(std::pow(5.0f, 2.2f) * GammaToLinearSpace(0.5f), 2.2f, 0, 1),
              GetTextureHDRDecodeValuesWithIntensity(5, true, 1, 0.5f));
    EXPECT_EQ(Vector4f(1, 1, 0, 0), GetTextureHDRDecodeValuesWithIntensity(9, true, 1, 0.5f));
}

TEST(ImageTest, FixedPurposePasses)
{
    // RGBM with range 5: m = 5 x alpha, each channel m x c / 510, at most 255.
    uint8_t rgbm[8] = {110, 20, 0, 255, 100, 20, 0, 51};
    ConvertRGBMToDoubleLDR(2, 1, rgbm, 8, kTexFormatRGBA32, 5);
    EXPECT_EQ(0, memcmp(rgbm, "\xFF\x32\x00\xFF\x32\x0A\x00\xFF", 8));

    // Normal map: x from the fourth byte, y from the second; z rebuilt.
    uint8_t normals[8] = {0, 128, 0, 128, 9, 255, 9, 255};
    ReconstructNormalMapBlue(ImageView(2, 1, 8, kTexFormatRGBA32, normals));
    EXPECT_EQ(128, normals[0]);
    EXPECT_EQ(128, normals[1]);
    // x and y of 128 are just above zero, so z is just under 1 and is stored as 254, not 255.
    EXPECT_EQ(254, normals[2]);
    EXPECT_EQ(255, normals[3]);
    EXPECT_EQ(255, normals[6]); // x = y = 1: outside the sphere

    // Edge replication of a 2x1 filled corner of a 3x2 image.
    uint8_t padded[6] = {1, 2, 0, 0, 0, 0};
    PadImageEdges(ImageView(3, 2, 3, kTexFormatAlpha8, padded), 2, 1);
    // The last filled column is repeated to the right, and the completed row is then repeated
    // downwards, so the corner outside both filled ranges gets a value too.
    EXPECT_EQ(0, memcmp(padded, "\x01\x02\x02\x01\x02\x02", 6));
}
