/*
 * Compresses an RGBA32 image through stb_dxt, which is compiled as static functions into this
 * unit. Each 4x4 block is gathered into a small buffer, completed first across its columns and
 * then down its rows, and written to a destination pointer that moves on by one block.
 */
#include "Runtime/Rendering/Image/DXTCompression.h"

#include <algorithm>
#include <cstring>

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_dxt.h>
#pragma GCC diagnostic pop

void CompressImageDXT(int width, int height, const uint8_t* source, uint8_t* destination, bool alpha, bool highQuality)
{
    // Empty sizes and null pointers leave the destination untouched.
    if (height <= 0 || width <= 0 || source == nullptr || destination == nullptr)
        return;
    const size_t stride = size_t(width) * 4;
    // The block compressor's tables are static data, so nothing is built on first use.
    const int mode = highQuality ? STB_DXT_HIGHQUAL : STB_DXT_NORMAL;
    uint8_t block[64];
    for (int y = 0; y < height; y += 4)
    {
        // A 6 x 5 image gives 2 x 2 blocks. The last one has 2 columns and 1 row of its own, so
        // its rows 1 to 3 all end up as copies of row 0.
        const int rows = std::min(4, height - y);
        for (int x = 0; x < width; x += 4)
        {
            const int columns = std::min(4, width - x);
            // Columns are completed here because the row fill below copies whole 16-byte rows.
            for (int r = 0; r < rows; ++r)
            {
                uint8_t* out = block + 16 * r;
                memcpy(out, source + size_t(y + r) * stride + size_t(x) * 4, size_t(columns) * 4);
                // Missing columns: 1 copied -> 0, 0, 0; 2 -> 0, 1; 3 -> 1.
                if (columns == 1)
                    for (int c = 1; c < 4; ++c)
                        memcpy(out + 4 * c, out, 4);
                else if (columns == 2)
                    memcpy(out + 8, out, 8);
                else if (columns == 3)
                    memcpy(out + 12, out + 4, 4);
            }
            // Missing rows repeat the copied ones from the top.
            for (int k = 0; rows + k < 4; ++k)
                memcpy(block + 16 * (rows + k), block + 16 * k, 16);
            stb_compress_dxt_block(destination, block, alpha ? 1 : 0, mode);
            destination += alpha ? 16 : 8;
        }
    }
}
