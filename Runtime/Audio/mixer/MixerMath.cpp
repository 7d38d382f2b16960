/*
 * Approximates logarithms and powers of two with quadratics between whole exponents, and derives
 * the other conversions from these two.
 */
#include "Runtime/Audio/mixer/MixerMath.h"

#include <cmath>

namespace
{
constexpr float kLog2Of10 = 3.322996f;
}

float FastLog2(float value)
{
    int exponent = 0;
    // frexp gives a mantissa in [0.5, 1).
    const float mantissa = std::frexp(value, &exponent) * 2.0f;
    const float m = mantissa - 1.0f;
    // For 8, frexp gives 0.5 and 4, so m is 0 and the result is exactly 3.
    return float(exponent - 1) + 1.4379071f * m + (0.19438113f * m - 0.6322882f) * m * m;
}

float FastExp2(float exponent)
{
    if (exponent < -127.0f)
        exponent = -127.0f;
    const float whole = std::floor(exponent);
    const float f = exponent - whole;
    return std::ldexp(1.0f + 0.6822701f * f + 0.31772992f * f * f, int(whole));
}

float FastPow(float base, float exponent)
{
    return FastExp2(exponent * FastLog2(base));
}

float FastPow10(float exponent)
{
    return FastExp2(exponent * kLog2Of10);
}

float MixerDecibelToLinear(float decibels)
{
    // The cut gives a true 0, where the formula would give about 0.0001; UpdateEffectBypass
    // compares with exactly 0.
    if (decibels <= -80.0f)
        return 0.0f;
    return FastPow10(decibels * 0.05f);
}

float MixerSuspendThreshold(float decibels)
{
    return FastPow10(decibels * 0.1f);
}
