#include <gtest/gtest.h>

#include "Runtime/Landscape/Details/PerlinNoise.h"

namespace
{
TEST(PerlinNoiseTest, WorkedValuesAndZeroAtIntegerPoints)
{
    EXPECT_FLOAT_EQ(PerlinNoise2D(0.5f, 0.5f), -0.25f);
    EXPECT_EQ(PerlinNoise2D(3.0f, 7.0f), 0.0f);
    for (int x = 0; x < 300; x += 7)
        for (int y = 0; y < 300; y += 11)
            EXPECT_EQ(PerlinNoise2D(static_cast<float>(x), static_cast<float>(y)), 0.0f) << x << "," << y;
}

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
    EXPECT_NE(PerlinNoise2D(0.25f, 0.75f), PerlinNoise2D(1.25f, 0.75f));
}
} // namespace
