#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/GfxDevice/Core/OutlineGenerator.h"

namespace
{
// An RGBA image, transparent but for the given opaque pixels.
std::vector<uint8_t> Image(int width, int height, const std::vector<std::pair<int, int>>& opaque)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
    for (const auto& [x, y] : opaque)
        pixels[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3] = 255;
    return pixels;
}

std::vector<std::pair<int, int>> Ring(int size, int wall)
{
    std::vector<std::pair<int, int>> ring;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (x < wall || y < wall || x >= size - wall || y >= size - wall)
                ring.emplace_back(x, y);
    return ring;
}

TEST(OutlineGeneratorTest, OnePixelWithExtrudeGivesOneIntegralOutline)
{
    const std::vector<uint8_t> pixels = Image(8, 8, {{4, 4}});
    OutlineGenerator generator;
    generator.Generate(pixels.data(), 8, 8, 0.0f, 0, true, 1, 1.0f, 1);
    ASSERT_EQ(generator.GetOutlines().size(), 1u);
    const OutlineContour& outline = generator.GetOutlines()[0];
    EXPECT_EQ(outline.kind, '+');
    // The plus of five pixels, traced through its corners: the diagonal steps
    // cut its four inner corners (9 - 4 × 0.5).
    EXPECT_FLOAT_EQ(outline.area, 7.0f);
    ASSERT_GE(outline.corners.Size(), 3u);
    for (const OutlineVertex& p : outline.corners)
    {
        EXPECT_EQ(p.x, std::floor(p.x));
        EXPECT_EQ(p.y, std::floor(p.y));
    }
}

TEST(OutlineGeneratorTest, TransparentPixelsGiveNothing)
{
    const std::vector<uint8_t> pixels = Image(8, 8, {});
    OutlineGenerator generator;
    generator.Generate(pixels.data(), 8, 8, -1.0f, 0, true, 1, 1.0f, 1);
    EXPECT_TRUE(generator.GetOutlines().empty());
}

TEST(OutlineGeneratorTest, HolesFollowDetectionAndDetail)
{
    const std::vector<uint8_t> pixels = Image(32, 32, Ring(32, 10));
    struct Case
    {
        bool holes;
        float detail;
        size_t outlines;
    };
    // The hole (12 × 12 of 1024 pixels) is below a quarter of the image: the
    // automatic detail drops it, an explicit one keeps it.
    const Case cases[] = {{false, 0.0f, 1}, {true, 0.0f, 2}, {true, -1.0f, 1}};
    for (const Case& c : cases)
    {
        OutlineGenerator generator;
        generator.Generate(pixels.data(), 32, 32, c.detail, 0, c.holes, 1, 1.0f, 1);
        EXPECT_EQ(generator.GetOutlines().size(), c.outlines) << c.holes << " " << c.detail;
    }
    OutlineGenerator generator;
    generator.Generate(pixels.data(), 32, 32, 0.0f, 0, true, 1, 1.0f, 1);
    ASSERT_EQ(generator.GetOutlines().size(), 2u);
    EXPECT_EQ(generator.GetOutlines()[1].kind, '-');
    // A second generation appends.
    generator.Generate(pixels.data(), 32, 32, 0.0f, 0, false, 1, 1.0f, 1);
    EXPECT_EQ(generator.GetOutlines().size(), 3u);
}
} // namespace
