/*
 * Checks the terrain noise against worked values, its symmetry and its period, then pins the exact
 * bits of both noises and the layout of the permutation table they share.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Math/PerlinNoise.h"
#include "Runtime/Landscape/Details/PerlinNoise.h"

namespace
{
TEST(PerlinNoiseTest, WorkedValuesAndZeroAtIntegerPoints)
{
    // The fade of 0.5 is 0.5, so the result is the plain mean of the four corner gradients, which
    // add up to -1.
    EXPECT_FLOAT_EQ(PerlinNoise2D(0.5f, 0.5f), -0.25f);
    EXPECT_EQ(PerlinNoise2D(3.0f, 7.0f), 0.0f);
    for (int x = 0; x < 300; x += 7)
        for (int y = 0; y < 300; y += 11)
            EXPECT_EQ(PerlinNoise2D(static_cast<float>(x), static_cast<float>(y)), 0.0f) << x << "," << y;
}

// Mirroring is exact because the sign is removed first. Adding 256 rounds away low bits of the
// fraction, so the repeat is compared with a tolerance.
TEST(PerlinNoiseTest, IsMirroredAndRepeatsEvery256Units)
{
    const struct
    {
        float x, y;
    } points[] = {{0.25f, 0.75f}, {1.3f, 2.6f}, {17.125f, 40.5f}, {100.7f, 3.2f}};
    for (const auto& p : points)
    {
        const float n = PerlinNoise2D(p.x, p.y);
        EXPECT_EQ(PerlinNoise2D(-p.x, p.y), n);
        EXPECT_EQ(PerlinNoise2D(p.x, -p.y), n);
        EXPECT_NEAR(PerlinNoise2D(p.x + 256.0f, p.y), n, 1e-4f);
        EXPECT_NEAR(PerlinNoise2D(p.x, p.y + 256.0f), n, 1e-4f);
    }
    // Same fraction in neighbouring cells: equal values would mean the cell does not matter.
    EXPECT_NE(PerlinNoise2D(0.25f, 0.75f), PerlinNoise2D(1.25f, 0.75f));
}

// Comparing bits catches a change in the last place and tells -0 from 0.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Both noises read the one permutation table; these are their results from
// before they shared it (the terrain noise's agree with the published
// reference implementation at z = 0 to within float rounding).
TEST(PerlinNoiseTest, BothNoisesKeepTheirValuesOverTheSharedPermutation)
{
    const int start[6] = {151, 160, 137, 91, 90, 15};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(PerlinPermutation(i), start[i]);
    // The noise looks up sums as high as 255 + 255 + 1 = 511 without wrapping them, so the second
    // half must repeat the first.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(PerlinPermutation(i + 256), PerlinPermutation(i)) << i;
    const struct
    {
        float x, y;
        uint32_t scripting, terrain;
    } cases[] = {
        {0.25f, 0.75f, 0x3F1F2F89u, 0xBD9F0000u},   {1.3f, 2.6f, 0x3F6AF510u, 0x3E711C46u},
        {17.125f, 40.5f, 0x3ED7F2FEu, 0x3E9CEB00u}, {100.7f, 3.2f, 0x3ECA044Au, 0xBEAB03C1u},
        {255.9f, 0.1f, 0x3F17753Du, 0xBDE87947u},   {-3.3f, 12.8f, 0x3E4752ECu, 0xBE373FD8u},
        {0.5f, 0.5f, 0x3F0CB013u, 0xBE800000u},     {511.2f, 300.7f, 0x3F261A0Au, 0xBE56B074u},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Bits(PerlinNoise(c.x, c.y)), c.scripting) << c.x << "," << c.y;
        EXPECT_EQ(Bits(PerlinNoise2D(c.x, c.y)), c.terrain) << c.x << "," << c.y;
    }
}
} // namespace
