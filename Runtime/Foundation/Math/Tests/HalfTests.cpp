/*
 * Checks conversion between 32-bit floats and 16-bit halves at the bit level. Conversion to half
 * truncates and follows tables indexed by the float's 8-bit exponent, which give a base and a
 * mantissa shift; an exhaustive round trip then ties both directions together.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Math/FloatConversion.h"
#include "Runtime/Foundation/Math/Half.h"

TEST(HalfTest, FloatToHalfTruncatesAcrossEveryRange)
{
    struct Case
    {
        // Inputs are raw bits because a decimal literal can't name a NaN payload.
        uint32_t floatBits;
        uint16_t expected;
        const char* what;
    };
    const Case cases[] = {
        {0x3F800000u, 0x3C00, "1.0"},
        {0xC0000000u, 0xC000, "-2.0"},
        {0x477FE000u, 0x7BFF, "65504, the largest half"},
        {0x477FF000u, 0x7BFF, "65520 truncates instead of rounding up to infinity"},
        {0x3F801000u, 0x3C00, "1 + 2^-11 truncates"},
        {0x3F802000u, 0x3C01, "1 + 2^-10"},
        {0x38800000u, 0x0400, "2^-14, the smallest normal half"},
        {0x387FC000u, 0x03FF, "just below 2^-14: the largest subnormal"},
        {0x38000000u, 0x0200, "2^-15, subnormal"},
        {0x35C00000u, 0x0018, "1.5 * 2^-20, subnormal"},
        {0x33800000u, 0x0001, "2^-24, the smallest subnormal"},
        {0x33FFFFFFu, 0x0001, "just below 2^-23 truncates to 2^-24"},
        {0x33000000u, 0x0000, "2^-25 underflows"},
        {0x00000001u, 0x0000, "a float subnormal"},
        {0x80000001u, 0x8000, "a negative float subnormal"},
        {0x00000000u, 0x0000, "+0"},
        {0x80000000u, 0x8000, "-0"},
        {0x49742400u, 0x7C00, "1e6 overflows"},
        {0x7F7FFFFFu, 0x7C00, "the largest float overflows"},
        {0xC7800000u, 0xFC00, "-65536 overflows to -infinity"},
        {0x7F800000u, 0x7C00, "+infinity"},
        {0xFF800000u, 0xFC00, "-infinity"},
        {0x7FC00000u, 0x7E00, "quiet NaN"},
        {0xFFC00000u, 0xFE00, "negative quiet NaN"},
        {0x7F802000u, 0x7C01, "signalling NaN with a payload in the kept bits"},
        {0x7F800001u, 0x7C00, "NaN whose payload lies only in the dropped bits becomes infinity"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalf(BitsAsFloat(c.floatBits)), c.expected) << c.what;
}

// The result is base + (mantissa >> shift). Just below 2^-14 the float is 0x387FC000: exponent
// 112, mantissa 0x7FC000, so 0x0200 + (0x7FC000 >> 14) = 0x03FF.
TEST(HalfTest, TablesHoldTheBaseAndShiftOfEachExponent)
{
    EXPECT_EQ(FloatToHalfBase[127], 0x3C00);
    EXPECT_EQ(FloatToHalfShift[127], 13);
    EXPECT_EQ(FloatToHalfBase[102], 0x0000); // i = -25
    // A shift of 24 clears the whole 23-bit mantissa, so underflow gives exactly 0 and, at
    // exponent 143, overflow gives exactly infinity.
    EXPECT_EQ(FloatToHalfShift[102], 24);
    EXPECT_EQ(FloatToHalfBase[103], 0x0001); // i = -24
    EXPECT_EQ(FloatToHalfShift[103], 23);
    EXPECT_EQ(FloatToHalfBase[112], 0x0200); // i = -15
    EXPECT_EQ(FloatToHalfShift[112], 14);
    EXPECT_EQ(FloatToHalfBase[142], 0x7800); // i = 15
    EXPECT_EQ(FloatToHalfBase[143], 0x7C00); // i = 16
    EXPECT_EQ(FloatToHalfShift[143], 24);
    // Exponent 255 shifts by 13, keeping the top ten mantissa bits so that a NaN stays apart from
    // infinity when its payload reaches them.
    EXPECT_EQ(FloatToHalfShift[255], 13);

    uint16_t base[256];
    uint8_t shift[256];
    InitFloatToHalfTables(base, shift);
    for (int e = 0; e < 256; ++e)
    {
        EXPECT_EQ(base[e], FloatToHalfBase[e]);
        EXPECT_EQ(shift[e], FloatToHalfShift[e]);
    }
}

TEST(HalfTest, EveryHalfSurvivesTheRoundTripThroughFloat)
{
    // The counter is wider than 16 bits, since a uint16_t could never exceed 0xFFFF and the loop
    // would not end. NaN patterns are included, so the round trip may not change a payload.
    for (uint32_t bits = 0; bits <= 0xFFFF; ++bits)
    {
        const float f = HalfToFloat(static_cast<uint16_t>(bits));
        ASSERT_EQ(FloatToHalf(f), bits) << std::hex << bits;
    }
    EXPECT_EQ(HalfToFloat(0x3C00), 1.0f);
    EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_TRUE(std::isinf(HalfToFloat(0xFC00)));
    EXPECT_EQ(static_cast<float>(half(0.5f)), 0.5f);
}
