/*
 * Checks that CompareFloatULP accepts floats of equal sign at most maxDistance representable
 * values apart, treats the two zeros as equal, and that CompareFloatsULP applies the limit to x
 * and y separately. StepsAbove builds inputs by exact step count, so a limit of 10 can be probed
 * at 10 and 11.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Foundation/Threads/CompareFloatsULP.h"

namespace
{
struct Pair
{
    float x, y;
};

float StepsAbove(float v, int steps)
{
    for (int i = 0; i < steps; ++i)
        v = std::nextafter(v, std::numeric_limits<float>::infinity());
    return v;
}
} // namespace

TEST(CompareFloatsULPTest, DistanceInRepresentableSteps)
{
    // One step above zero: it matches 0.0f at distance 1, but not -0.0f even at 1000.
    const float tiny = std::numeric_limits<float>::denorm_min();
    struct Case
    {
        float a, b;
        int maxDistance;
        bool equal;
    };
    const Case cases[] = {
        {1.0f, StepsAbove(1.0f, 10), 10, true},
        {1.0f, StepsAbove(1.0f, 11), 10, false},
        {-1.0f, StepsAbove(-1.0f, 10), 10, true}, // towards zero on the negative side
        {-1.0f, StepsAbove(-1.0f, 11), 10, false},
        {0.0f, -0.0f, 0, true},
        {tiny, -tiny, 1000, false}, // opposite signs never meet
        {-0.0f, tiny, 1000, false},
        {0.0f, tiny, 1, true},
        {1e30f, -1e30f, std::numeric_limits<int>::max(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareFloatULP(c.a, c.b, c.maxDistance), c.equal) << c.a << " vs " << c.b;
}

TEST(CompareFloatsULPTest, PairNeedsBothComponents)
{
    EXPECT_TRUE(CompareFloatsULP(Pair{0.5f, -0.0f}, Pair{StepsAbove(0.5f, 3), 0.0f}, 10));
    // The 11-step gap is in y here and in x below, so skipping either component fails one check.
    EXPECT_FALSE(CompareFloatsULP(Pair{0.5f, 2.0f}, Pair{0.5f, StepsAbove(2.0f, 11)}, 10));
    EXPECT_FALSE(CompareFloatsULP(Pair{0.5f, 2.0f}, Pair{StepsAbove(0.5f, 11), 2.0f}, 10));
}
