// The CPU block decoders (DXT1, DXT3, DXT5, BC4, BC5, BC6H into each of its
// outputs, BC7) and the region reads over them. Input: format selector,
// BC6H output selector, width and height (1-64), a read rectangle (x, y,
// width, height), then the blocks (zero-padded to the image's size).

#include <cstring>
#include <vector>

#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/Image/ImageDecompression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    static const TextureFormat kFormats[7] = {kTexFormatDXT1, kTexFormatDXT3, kTexFormatDXT5, kTexFormatBC4,
                                              kTexFormatBC5,  kTexFormatBC6H, kTexFormatBC7};
    static const TextureFormat kOutputs[3] = {kTexFormatRGBA32, kTexFormatRGBAHalf, kTexFormatRGBAFloat};
    const TextureFormat format = kFormats[data[0] % 7];
    const TextureFormat output = kOutputs[data[1] % 3];
    const int width = data[2] % 64 + 1, height = data[3] % 64 + 1;
    const int x = data[4] % 70 - 3, y = data[5] % 70 - 3, w = data[6] % 66, h = data[7] % 66;

    std::vector<uint8_t> blocks(CalculateImageSize(width, height, format), 0);
    memcpy(blocks.data(), data + 8, std::min(blocks.size(), size - 8));
    const int paddedWidth = (width + 3) / 4 * 4, paddedHeight = (height + 3) / 4 * 4;
    std::vector<uint8_t> pixels(size_t(paddedWidth) * paddedHeight * 16);
    if (!DecompressNativeTextureFormat(format, output, width, height, blocks.data(), paddedWidth, paddedHeight,
                                       pixels.data()))
        __builtin_trap();

    // Rectangle and single-pixel reads decode only the blocks they cover.
    std::vector<ColorRGBA32> colours(size_t(std::max(w, 0)) * size_t(std::max(h, 0)) + 1);
    GetImagePixels32(blocks.data(), width, height, format, x, y, w, h, colours.data());
    GetImagePixelWrapped(blocks.data(), width, height, format, (data[0] & 0x80) != 0, x, y);
    GetImagePixelBilinear(blocks.data(), width, height, format, (data[1] & 0x80) != 0, float(x) / float(width),
                          float(y) / float(height));
    return 0;
}
