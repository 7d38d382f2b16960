#pragma once

// How the picture suites hold a device's screenshot against the reference
// (OpenGL's picture of the same data folder): the devices they draw on, and
// the differences of two screenshots by channel and by pixel.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Tools/Testing/DevicePlayerRun.h"

namespace DevicePlayer
{
// A channel difference above this counts a pixel as different.
constexpr int kThreshold = 24;

// A device by the name the suites' tables print and the API its option
// forces ("-force-<api>").
struct PictureDevice
{
    const char* name;
    const char* api;
};

inline constexpr PictureDevice kPictureDevices[] = {
    {"OpenGL", "glcore"}, {"Vulkan", "vulkan"}, {"D3D12", "d3d12"}, {"D3D11", "d3d11"}, {"D3D9", "d3d9"}};

// The mean channel difference, the largest one, the share of pixels over
// kThreshold in some channel, and the share of those away from the
// reference's edges.
struct PictureDifference
{
    double mean = 0;
    int largest = 0;
    double over = 0;
    double inside = 0;
};

// The largest channel difference of two pixels of the images.
inline int PixelDifference(const ForcedRun& a, size_t p, const ForcedRun& b, size_t q)
{
    int most = 0;
    for (int c = 0; c < 3; ++c)
        most = std::max(most, std::abs(int(a.pixels[p * 3 + c]) - int(b.pixels[q * 3 + c])));
    return most;
}

// Whether a pixel of the image differs by more than kThreshold from one of
// its eight neighbours.
inline bool OnAnEdge(const ForcedRun& image, uint32_t x, uint32_t y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const uint32_t nx = uint32_t(std::clamp(int(x) + dx, 0, int(image.width) - 1));
            const uint32_t ny = uint32_t(std::clamp(int(y) + dy, 0, int(image.height) - 1));
            if (PixelDifference(image, size_t(y) * image.width + x, image, size_t(ny) * image.width + nx) > kThreshold)
                return true;
        }
    return false;
}

// The run's screenshot against the reference's; screenshots of different
// sizes, or none, differ everywhere.
inline PictureDifference ComparePictures(const ForcedRun& run, const ForcedRun& reference)
{
    PictureDifference d;
    const size_t pixels = size_t(reference.width) * reference.height;
    if (pixels == 0 || run.width != reference.width || run.height != reference.height ||
        run.pixels.size() != pixels * 3 || reference.pixels.size() != pixels * 3)
        return {255.0, 255, 1.0, 1.0};
    uint64_t sum = 0;
    size_t over = 0, inside = 0;
    for (uint32_t y = 0; y < reference.height; ++y)
        for (uint32_t x = 0; x < reference.width; ++x)
        {
            const size_t p = size_t(y) * reference.width + x;
            for (int c = 0; c < 3; ++c)
                sum += uint64_t(std::abs(int(run.pixels[p * 3 + c]) - int(reference.pixels[p * 3 + c])));
            const int most = PixelDifference(run, p, reference, p);
            d.largest = std::max(d.largest, most);
            if (most <= kThreshold)
                continue;
            ++over;
            inside += !OnAnEdge(reference, x, y);
        }
    d.mean = double(sum) / double(pixels * 3);
    d.over = double(over) / double(pixels);
    d.inside = double(inside) / double(pixels);
    return d;
}
} // namespace DevicePlayer
