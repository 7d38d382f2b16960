#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Scalar helpers shared by the math types.

constexpr float kPI = 3.1415927f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

inline uint32_t FloatAsBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

inline float BitsAsFloat(uint32_t bits)
{
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

// Finite means the exponent bits are not all ones (neither infinity nor NaN).
inline bool IsFinite(float value)
{
    return (FloatAsBits(value) & 0x7F800000u) != 0x7F800000u;
}

// Truncating conversion that gives what the processor gives for values it
// cannot represent (the "integer indefinite" INT_MIN) instead of undefined behaviour.
inline int TruncateToInt(float value)
{
    if (!(value >= -2147483648.0f && value < 2147483648.0f))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Adds 0.5 in float and truncates toward zero: 2.5 gives 3, -1.7 gives -1.
inline int RoundfToInt(float value)
{
    return TruncateToInt(value + 0.5f);
}

inline bool CompareApproximately(float a, float b, float epsilon)
{
    return std::fabs(a - b) <= epsilon;
}

inline float Deg2Rad(float degrees)
{
    return static_cast<float>(static_cast<double>(degrees) / 360.0 * 2.0 * static_cast<double>(kPI));
}

// NaN passes through unchanged.
inline float Clamp01(float value)
{
    if (value < 0.0f)
        return 0.0f;
    if (value > 1.0f)
        return 1.0f;
    return value;
}

// Wraps t into begin..end; end equal to begin gives NaN.
inline float Repeat(float t, float begin, float end)
{
    const float length = end - begin;
    const float u = t - begin;
    return begin + (u - length * std::floor(u / length));
}

// Bounces t back and forth between begin and end.
inline float PingPong(float t, float begin, float end)
{
    const float length = end - begin;
    const float u = t - begin;
    const float twice = 2.0f * length;
    const float r = u - std::floor(u / twice) * twice;
    return begin + (length - std::fabs(r - length));
}
