/*
 * Packs a colour into 32 bits by clamping its channels, taking one exponent from the largest and
 * rounding all three against that shared scale.
 */
#include "Runtime/Rendering/Image/RGB9E5.h"

#include <algorithm>
#include <cmath>

uint32_t EncodeRGB9E5(float r, float g, float b)
{
    // The largest value the encoding holds: 511/512 * 2^16.
    const float kMax = 65408.0f;
    // NaN fails the comparison too and becomes 0.
    const auto clampComponent = [kMax](float v) { return v > 0.0f ? std::min(v, kMax) : 0.0f; };
    r = clampComponent(r);
    g = clampComponent(g);
    b = clampComponent(b);
    const float largest = std::max(r, std::max(g, b));
    // The 1e-30 floor keeps log2 finite for black. For 1.0 the exponent is 16 and the scale 2^-8,
    // giving mantissa 256.
    int exponent = std::max(-16, int(std::floor(std::log2(std::max(largest, 1e-30f))))) + 16;
    float scale = std::ldexp(1.0f, exponent - 24);
    // Rounding may overflow the 9-bit mantissa: then one exponent more.
    if (int(std::floor(largest / scale + 0.5f)) == 512)
    {
        scale *= 2.0f;
        ++exponent;
    }
    exponent = std::clamp(exponent, 0, 31);
    const auto mantissa = [scale](float v) { return std::min(uint32_t(std::floor(v / scale + 0.5f)), 511u); };
    return mantissa(r) | (mantissa(g) << 9) | (mantissa(b) << 18) | (uint32_t(exponent) << 27);
}
