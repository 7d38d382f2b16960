// The owning image's sizes: its constructors, Reformat and ReformatAndConvert
// given any width, height and format. Input: two sets of numbers (width,
// height as 32-bit little-endian, format as one byte, 232 and up naming
// ABGR32), a source row padding byte and a blit mode byte. An image either
// gets no pixels or exactly its packed rows plus the zeroed tail, every byte
// of which is written here; the resampler is kept to small images. Sizes the image accepts above 1 MB are skipped
// to stay inside the fuzzer's memory limit.

#include <cstring>
#include <vector>

#include "Runtime/Rendering/Image/Image.h"

namespace
{
struct Numbers
{
    int width, height;
    TextureFormat format;
};

int32_t ReadInt(const uint8_t* data)
{
    return int32_t(uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24);
}

Numbers ReadNumbers(const uint8_t* data)
{
    const TextureFormat format = data[8] >= 232 ? kTexFormatABGR32 : TextureFormat(data[8]);
    return {ReadInt(data), ReadInt(data + 4), format};
}

// Pixel bytes an image of these numbers holds, worked out in 128 bits; -1 when
// it holds none.
__int128 ExpectedBytes(const Numbers& n)
{
    if (n.width <= 0 || n.height <= 0 || !IsImageFormat(n.format))
        return -1;
    const __int128 bytes = __int128(n.width) * GetImageBytesPerPixel(n.format) * n.height;
    return bytes > 0x7FFFFFFF ? -1 : bytes;
}

bool TooLargeToTry(const Numbers& n)
{
    return ExpectedBytes(n) > (1 << 20);
}

// The image holds what the numbers ask for, and every byte of it can be written.
void CheckImage(Image& image, const Numbers& n)
{
    const __int128 bytes = ExpectedBytes(n);
    if (bytes < 0)
    {
        if (image.GetData() != nullptr)
            __builtin_trap();
        return;
    }
    if (image.GetData() == nullptr || image.GetRowBytes() != n.width * GetImageBytesPerPixel(n.format))
        __builtin_trap();
    memset(image.GetData(), 0x5A, size_t(bytes) + 16);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 20)
        return 0;
    const Numbers first = ReadNumbers(data), second = ReadNumbers(data + 9);
    if (TooLargeToTry(first) || TooLargeToTry(second))
        return 0;

    Image image(first.width, first.height, first.format);
    CheckImage(image, first);

    // A packed copy of a padded source.
    const __int128 bytes = ExpectedBytes(first);
    const int padding = data[18];
    std::vector<uint8_t> source(bytes < 0 ? 1 : size_t(bytes) + size_t(padding) * size_t(first.height));
    const int sourceRowBytes = bytes < 0 ? 0 : image.GetRowBytes() + padding;
    Image copy(first.width, first.height, sourceRowBytes, first.format, source.data());
    CheckImage(copy, first);

    image.Reformat(second.width, second.height, second.format, (data[19] & 0x80) != 0);
    CheckImage(image, second);
    // The resampler of mode 3 takes its time on large images, and on small
    // ones stretched far along one side (each source row is resampled to the
    // destination's width, each column to its height): those convert.
    const __int128 stretch = __int128(first.height) * second.width + __int128(first.width) * second.height;
    const bool small =
        ExpectedBytes(first) <= (64 << 10) && ExpectedBytes(second) <= (64 << 10) && stretch <= (256 << 10);
    const int mode = (data[19] & 3) == kImageBlitRescale && !small ? kImageBlitConvert : data[19] & 3;
    copy.ReformatAndConvert(second.width, second.height, second.format, mode);
    CheckImage(copy, second);
    return 0;
}
