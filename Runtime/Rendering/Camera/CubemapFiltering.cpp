#include "Runtime/Rendering/Camera/CubemapFiltering.h"

#include <cmath>

float GetConvolutionSampleLevel(int width, int mip)
{
    // m / 6 grows as a float by steps of 1/6, as the convolution loop keeps it.
    float fraction = 0.0f;
    for (int m = 1; m <= mip; ++m)
        fraction += 0.16666667f;
    const float spread = std::pow(fraction, 1.9f) * 2.0f * float(width);
    if ((width >> mip) == 1)
        return 7.0f;
    int level = 7;
    float threshold = 256.0f;
    while (level >= 0 && spread < threshold)
    {
        threshold *= 0.5f;
        --level;
    }
    if (level < 0)
        return -1.0f;
    const float base = std::ldexp(1.0f, level + 1);
    return float(level) + (spread - base) / base;
}
