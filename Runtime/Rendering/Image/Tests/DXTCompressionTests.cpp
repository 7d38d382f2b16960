/*
 * Checks the DXT compressor by decoding its output and comparing pixels, so a failure can come
 * from either side. Decoding pads the image to whole 4x4 blocks, which lets the tests see what the
 * compressor put beyond the right and bottom edges. Covered are edge repetition, the round-trip
 * error with and without alpha and quality, and the number of bytes written.
 */
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Rendering/Image/DXTCompression.h"
#include "Runtime/Rendering/Image/ImageDecompression.h"

namespace
{
std::vector<uint8_t> DecodeBlocks(const std::vector<uint8_t>& blocks, int width, int height, bool alpha)
{
    // Rounds up to whole blocks, 6x5 to 8x8, because the decoder writes whole blocks and the
    // buffer must hold them.
    const int w = (width + 3) / 4 * 4, h = (height + 3) / 4 * 4;
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    EXPECT_TRUE(DecompressNativeTextureFormat(alpha ? 12 : 10, 4, width, height, blocks.data(), w, h, pixels.data()));
    return pixels;
}
} // namespace

TEST(DXTCompressionTest, EdgeBlocksRepeatTheColumnsAndRowsTheyHave)
{
    // 6x5: column 4 black, column 5 white, other columns grey; row 4 of the
    // first four columns white. The right blocks hold columns 4, 5, 4, 5 and
    // the bottom blocks rows 4, 4, 4, 4.
    const int width = 6, height = 5;
    std::vector<uint8_t> image(width * height * 4, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &image[(size_t(y) * width + x) * 4];
            // x == 4 is tested first, so column 4 stays black in row 4 as well; alpha keeps the
            // initial 255.
            const uint8_t v = x == 4 ? 0 : (x == 5 || y == 4) ? 255 : 128;
            p[0] = p[1] = p[2] = v;
        }
    for (const bool alpha : {false, true})
    {
        std::vector<uint8_t> blocks(2 * 2 * (alpha ? 16 : 8), 0xCD);
        CompressImageDXT(width, height, image.data(), blocks.data(), alpha, false);
        const std::vector<uint8_t> pixels = DecodeBlocks(blocks, width, height, alpha);
        // Rows are 8 pixels apart here, the padded width, not 6.
        const auto red = [&](int x, int y) { return int(pixels[(size_t(y) * 8 + x) * 4]); };
        for (int y = 0; y < 8; ++y)
        {
            EXPECT_EQ(0, red(4, y)) << y;
            EXPECT_EQ(255, red(5, y)) << y;
            EXPECT_EQ(0, red(6, y)) << y;
            EXPECT_EQ(255, red(7, y)) << y;
        }
        // Rows 5 to 7 lie outside the image. White there shows row 4 repeated, since the rows
        // above it are 128.
        for (int y = 4; y < 8; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(255, red(x, y)) << x << ", " << y;
    }
}

TEST(DXTCompressionTest, CompressedImagesDecodeBackWithinTheFormatsError)
{
    const int width = 16, height = 12;
    std::vector<uint8_t> image(width * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Colours along one line in each block, as DXT's endpoints can hold them.
            uint8_t* p = &image[(size_t(y) * width + x) * 4];
            // Peaks at 4 * 15 + 12 * 11 = 192, so no channel wraps. Within a block it spans 12 +
            // 36 = 48.
            const int t = 4 * x + 12 * y;
            p[0] = uint8_t(t);
            p[1] = uint8_t(t / 2);
            p[2] = uint8_t(255 - t);
            p[3] = uint8_t(t);
        }
    for (const bool alpha : {false, true})
        for (const bool quality : {false, true})
        {
            std::vector<uint8_t> blocks(4 * 3 * (alpha ? 16 : 8));
            CompressImageDXT(width, height, image.data(), blocks.data(), alpha, quality);
            const std::vector<uint8_t> pixels = DecodeBlocks(blocks, width, height, alpha);
            int worst = 0;
            for (size_t i = 0; i < pixels.size(); ++i)
                if (i % 4 != 3 || alpha)
                    worst = std::max(worst, std::abs(int(pixels[i]) - int(image[i])));
            // 5:6:5 endpoints and four colours over a block range of 48.
            EXPECT_LE(worst, 16) << "alpha " << alpha << " quality " << quality;
            // The source alpha of pixel 0 is 0, so 255 shows that the format without alpha ignores
            // it.
            if (!alpha)
            {
                EXPECT_EQ(255, pixels[3]);
            }
        }
}

TEST(DXTCompressionTest, OnePixelFillsItsBlockAndEmptyImagesWriteNothing)
{
    const uint8_t pixel[4] = {255, 0, 0, 255};
    std::vector<uint8_t> block(8 + 8, 0xCD);
    CompressImageDXT(1, 1, pixel, block.data(), false, false);
    EXPECT_EQ(0xCD, block[8]); // exactly 8 bytes per DXT1 block
    // One source pixel has to fill all 16 decoded ones; read as a little-endian word, opaque red
    // is 0xFF0000FF.
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(0xFF0000FFu,
                  [&]
                  {
                      std::vector<uint8_t> decoded =
                          DecodeBlocks(std::vector<uint8_t>(block.begin(), block.begin() + 8), 1, 1, false);
                      uint32_t v;
                      memcpy(&v, &decoded[i * 4], 4);
                      return v;
                  }());
    std::vector<uint8_t> untouched(16, 0xCD);
    // Zero height means no blocks, though the buffer has room for one of 16 bytes.
    CompressImageDXT(4, 0, pixel, untouched.data(), true, false);
    EXPECT_EQ(std::vector<uint8_t>(16, 0xCD), untouched);
}
