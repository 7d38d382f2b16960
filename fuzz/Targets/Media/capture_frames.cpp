// Arbitrary device bytes through the capture frame converters: the first two
// bytes choose the frame's size, the rest is the frame as a device sends it.
#include <vector>

#include "Runtime/Media/WebCam/CaptureLayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int width = 1 + data[0] % 64;
    const int height = 1 + data[1] % 64;
    std::vector<uint8_t> frame(size_t(width) * size_t(height) * 4);
    (void)ConvertYuyvToBgrx(data + 2, size - 2, width, height, frame.data());
    (void)DecodeMjpegToBgrx(data + 2, size - 2, width, height, frame.data());
    return 0;
}
