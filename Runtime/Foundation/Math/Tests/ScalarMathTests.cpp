/*
 * Pins the scalar helpers and the Vector3f length functions to their results where float
 * arithmetic surprises: ties, range ends, NaN, infinities and overflow. Each test calls the
 * helpers directly and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "Runtime/Foundation/Math/FloatConversion.h"
#include "Runtime/Foundation/Math/Vector3.h"

TEST(ScalarMathTest, RoundfToIntAddsHalfInFloatAndTruncates)
{
    struct Case
    {
        float in;
        int expected;
    };
    // Truncation goes toward zero, so a negative input does not round to nearest: -2.6 + 0.5 =
    // -2.1 gives -2, not -3.
    const Case cases[] = {
        {0.49999997f, 1}, // x + 0.5 rounds to 1.0 in float
        {-0.5f, 0},
        {-2.6f, -2},
        {2.5f, 3},
        {-1.7f, -1},
        {0.0f, 0},
        {-0.0f, 0},
        {1.49999988f, 1},
        {8388609.0f, 8388610},       // 8388609.5 rounds to even in float
        {2147483520.0f, 2147483520}, // the largest float below 2^31
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundfToInt(c.in), c.expected) << c.in;
    // Values an int cannot hold give the processor's integer indefinite value, not undefined behaviour.
    EXPECT_EQ(RoundfToInt(3e9f), INT_MIN);
    EXPECT_EQ(RoundfToInt(NAN), INT_MIN);
    EXPECT_EQ(RoundfToInt(-kInfinity), INT_MIN);
}

TEST(ScalarMathTest, Clamp01KeepsNaNAndClampsBothEnds)
{
    EXPECT_TRUE(std::isnan(Clamp01(NAN)));
    EXPECT_EQ(Clamp01(-0.001f), 0.0f);
    EXPECT_EQ(Clamp01(1.001f), 1.0f);
    EXPECT_EQ(Clamp01(0.25f), 0.25f);
    EXPECT_EQ(Clamp01(-kInfinity), 0.0f);
}

TEST(ScalarMathTest, CompareApproximatelyIncludesEpsilon)
{
    EXPECT_TRUE(CompareApproximately(1.0f, 1.5f, 0.5f));
    EXPECT_FALSE(CompareApproximately(1.0f, 1.5f, 0.49f));
    // A difference involving NaN is NaN and compares false, so no epsilon makes NaN match itself.
    EXPECT_FALSE(CompareApproximately(NAN, NAN, 1.0f));
}

TEST(ScalarMathTest, Deg2RadUsesFloatPi)
{
    EXPECT_EQ(Deg2Rad(180.0f), 3.1415927f);
    EXPECT_EQ(Deg2Rad(90.0f), 1.5707964f);
    EXPECT_EQ(Deg2Rad(0.0f), 0.0f);
}

TEST(ScalarMathTest, RepeatAndPingPongWrapIntoTheRange)
{
    EXPECT_FLOAT_EQ(Repeat(5.5f, 1.0f, 3.0f), 1.5f);
    EXPECT_FLOAT_EQ(Repeat(-0.5f, 0.0f, 2.0f), 1.5f);
    // The upper end already belongs to the next turn: 3 - 1 = 2 is one whole length, so the result
    // is the lower end.
    EXPECT_FLOAT_EQ(Repeat(3.0f, 1.0f, 3.0f), 1.0f);
    // A range of zero length has nothing to wrap into and yields NaN.
    EXPECT_TRUE(std::isnan(Repeat(2.0f, 1.0f, 1.0f)));

    EXPECT_FLOAT_EQ(PingPong(2.5f, 0.0f, 2.0f), 1.5f);
    EXPECT_FLOAT_EQ(PingPong(4.5f, 0.0f, 2.0f), 0.5f);
    EXPECT_FLOAT_EQ(PingPong(-0.5f, 0.0f, 2.0f), 0.5f);
    EXPECT_FLOAT_EQ(PingPong(3.0f, 1.0f, 2.0f), 1.0f);
    // The offset 1.5 is past the length 1, so it runs back: 2 - 1.5 = 0.5, plus the lower end 1.
    EXPECT_FLOAT_EQ(PingPong(2.5f, 1.0f, 2.0f), 1.5f);
}

TEST(ScalarMathTest, FiniteTestsTheExponentBits)
{
    EXPECT_TRUE(IsFinite(3.4e38f));
    // A denormal has all exponent bits clear; only an exponent of all ones counts as not finite.
    EXPECT_TRUE(IsFinite(1e-45f));
    EXPECT_FALSE(IsFinite(kInfinity));
    EXPECT_FALSE(IsFinite(-kInfinity));
    EXPECT_FALSE(IsFinite(NAN));
}

TEST(ScalarMathTest, VectorMagnitudeSumsInDouble)
{
    // 1e20² overflows float but not the double intermediate.
    EXPECT_FLOAT_EQ(Magnitude(Vector3f(3e20f, 4e20f, 0.0f)), 5e20f);
    EXPECT_EQ(SqrMagnitude(Vector3f(1.0f, 2.0f, 2.0f)), 9.0f);
}
