#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Math/Random.h"

// Expected words from an independent xorshift128 run of the published algorithm.

TEST(RandomTest, SeedingAndSequence)
{
    Rand r(3);
    EXPECT_EQ(r.x, 3u);
    EXPECT_EQ(r.y, 0x44169C30u);
    EXPECT_EQ(r.z, 0x7BD14EF1u);
    EXPECT_EQ(r.w, 0xB16A1E16u);
    const uint32_t expected[] = {0xB16A1020u, 0x416DED21u, 0xB03A853Bu, 0x5141A784u, 0xB04B569Cu, 0x9E61A151u};
    for (uint32_t value : expected)
        EXPECT_EQ(r.Get(), value);

    Rand other;
    other.SetSeed(12345);
    EXPECT_EQ(other.Get(), 0x294B1DECu);
    EXPECT_EQ(other.Get(), 0xDAF324CCu);
    EXPECT_EQ(other.Get(), 0x2144297Fu);
    EXPECT_EQ(other.Get(), 0x52F52EA2u);
}

TEST(RandomTest, FloatsUseTheLow23BitsWithBothEndsIncluded)
{
    Rand r(12345);
    const float expected[] = {0.5868507027626038f, 0.8995605707168579f, 0.5325164198875427f, 0.9154857397079468f};
    for (float value : expected)
        EXPECT_EQ(r.GetFloat(), value);

    // The state is public: with x = 0 the next word is w ^ (w >> 19).
    Rand forced(0);
    forced.x = 0;
    forced.w = 0x007FFFF0u; // next word 0x007FFFFF
    EXPECT_EQ(forced.GetFloat(), 1.0f);
    forced.x = 0;
    forced.w = 0xFF800000u; // next word 0xFF801FF0: the high bits are ignored
    EXPECT_EQ(forced.GetFloat(), float(0x1FF0) * (1.0f / 8388607.0f));
    forced.x = 0;
    forced.w = 0;
    EXPECT_EQ(forced.GetFloat(), 0.0f);
}

TEST(RandomTest, RangeInt)
{
    Rand r(7);
    const Rand before = r;
    EXPECT_EQ(RandomRangeInt(r, 5, 5), 5);
    EXPECT_EQ(r.x, before.x); // no draw

    Rand copy = r;
    const uint32_t word = copy.Get();
    EXPECT_EQ(RandomRangeInt(r, 10, 0), int(10 - word % 10));
    for (int i = 0; i < 1000; ++i)
    {
        const int down = RandomRangeInt(r, 10, 0);
        EXPECT_GE(down, 1);
        EXPECT_LE(down, 10);
        const int up = RandomRangeInt(r, -3, 4);
        EXPECT_GE(up, -3);
        EXPECT_LE(up, 3);
    }
    // The full int range does not overflow.
    const int wide = RandomRangeInt(r, INT32_MIN, INT32_MAX);
    EXPECT_LT(wide, INT32_MAX);
}

TEST(RandomTest, FourLanesMatchSingleGenerators)
{
    Rand4 lanes(12345);
    Rand single[4] = {Rand(12345), Rand(12345 + 367), Rand(12345 + 2 * 367), Rand(12345 + 3 * 367)};
    for (int step = 0; step < 8; ++step)
    {
        uint32_t out[4];
        lanes.Get(out);
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(out[lane], single[lane].Get());
    }
    Rand4 fresh(12345);
    uint32_t first[4];
    fresh.Get(first);
    EXPECT_EQ(first[1], 0x23E10FD3u);
}

TEST(RandomTest, GeometricDraws)
{
    Rand r(99);
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_NEAR(Magnitude(RandomOnUnitSphere(r)), 1.0f, 1e-5f);
        EXPECT_LE(Magnitude(RandomInsideUnitSphere(r)), 1.0f + 1e-5f);

        const Vector3f shell = RandomInEllipsoidShell(r, Vector3f(1.0f, 1.0f, 1.0f), 0.125f);
        EXPECT_GE(Magnitude(shell), 0.5f - 1e-5f); // cube root of the inner fraction
        EXPECT_LE(Magnitude(shell), 1.0f + 1e-5f);

        const Vector3f b = RandomBarycentric(r);
        EXPECT_GE(b.x, 0.0f);
        EXPECT_GE(b.y, 0.0f);
        EXPECT_GE(b.z, -1e-6f);
        EXPECT_NEAR(b.x + b.y + b.z, 1.0f, 1e-6f);
    }

    // The first draw of a box goes to z.
    Rand copy = r;
    const float u1 = copy.GetFloat(), u2 = copy.GetFloat(), u3 = copy.GetFloat();
    const Vector3f box = RandomInBox(r, Vector3f(1.0f, 2.0f, 4.0f));
    EXPECT_EQ(box.z, 4.0f * (1.0f - u1) - 4.0f * u1);
    EXPECT_EQ(box.y, 2.0f * (1.0f - u2) - 2.0f * u2);
    EXPECT_EQ(box.x, 1.0f * (1.0f - u3) - 1.0f * u3);

    // On the sphere: z from the first draw, the angle from the second.
    copy = r;
    const float z = 1.0f - 2.0f * copy.GetFloat();
    EXPECT_EQ(RandomOnUnitSphere(r).z, z);
}

TEST(RandomTest, ScriptGeneratorIsOneSharedInstance)
{
    Rand& a = GetScriptRand();
    Rand& b = GetScriptRand();
    EXPECT_EQ(&a, &b);
    a.SetSeed(3);
    EXPECT_EQ(b.Get(), 0xB16A1020u);
}
