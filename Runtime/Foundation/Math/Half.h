#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include <Imath/half.h>

// Half floats and half-to-float conversion come from Imath.
using half = Imath::half;

// Fills the float-to-half tables, indexed by the float's biased exponent e:
// the half bits for that exponent (with the implicit leading bit for subnormal
// results) and the right shift applied to the 23-bit mantissa.
constexpr void InitFloatToHalfTables(uint16_t* base, uint8_t* shift)
{
    for (int e = 0; e < 256; ++e)
    {
        const int i = e - 127;
        if (i < -24)
        {
            // Too small even for a subnormal half: signed zero.
            base[e] = 0;
            shift[e] = 24;
        }
        else if (i < -14)
        {
            base[e] = static_cast<uint16_t>(0x0400 >> (-i - 14));
            shift[e] = static_cast<uint8_t>(-i - 1);
        }
        else if (i <= 15)
        {
            base[e] = static_cast<uint16_t>((i + 15) << 10);
            shift[e] = 13;
        }
        else
        {
            // Overflow to infinity; e = 255 keeps the top ten mantissa bits of a NaN.
            base[e] = 0x7C00;
            shift[e] = (i < 128) ? 24 : 13;
        }
    }
}

// Process-wide tables, filled by InitFloatToHalfTables at compile time so
// they are ready before any conversion.
extern const std::array<uint16_t, 256> FloatToHalfBase;
extern const std::array<uint8_t, 256> FloatToHalfShift;

// Truncating conversion (rounds toward zero); a NaN whose payload lies only in
// the low 13 mantissa bits becomes infinity.
inline uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    const uint32_t exponent = (bits >> 23) & 0xFF;
    const uint32_t mantissa = bits & 0x007FFFFF;
    const uint32_t sign = bits >> 31;
    return static_cast<uint16_t>(FloatToHalfBase[exponent] | (mantissa >> FloatToHalfShift[exponent]) | (sign << 15));
}

inline float HalfToFloat(uint16_t bits)
{
    half h;
    h.setBits(bits);
    return static_cast<float>(h);
}
