/*
 * Runs triangle strips through the 16-bit and 32-bit converters, the triangle counter and the mesh
 * list builder, and requires them to agree on one expected triangle list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Rendering/Mesh/MeshIndexUtility.h"

TEST(StripConversionTest, DegenerateTrianglesAreSkippedAndOddOnesKeepTheirWinding)
{
    // The strip 0 1 2 2 3 has three windows: 0 1 2 is kept, while 1 2 2 and 2 2 3 repeat an index
    // and vanish. In 0 1 2 3 the second window, 1 2 3, is odd and comes out as 2 1 3.
    const struct
    {
        std::vector<uint16_t> strip;
        std::vector<uint32_t> triangles;
    } cases[] = {
        {{0, 1, 2, 2, 3}, {0, 1, 2}},
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {{0, 1}, {}},
        {{4, 4, 4, 4}, {}},
    };
    for (const auto& c : cases)
    {
        const size_t n = c.strip.size();
        EXPECT_EQ(CountTrianglesInStrip(c.strip.data(), n), int32_t(c.triangles.size() / 3));
        std::vector<uint16_t> out16(3 * n + 1, 0xFFFF);
        std::vector<uint32_t> out32(3 * n + 1, 0xFFFFFFFFu);
        uint16_t* end16 = ConvertStripToTriangles(c.strip.data(), n, out16.data());
        uint32_t* end32 = ConvertStripToTriangles32(c.strip.data(), n, out32.data());
        ASSERT_EQ(size_t(end16 - out16.data()), c.triangles.size());
        ASSERT_EQ(size_t(end32 - out32.data()), c.triangles.size());
        EXPECT_EQ(std::vector<uint32_t>(out32.data(), end32), c.triangles);
        EXPECT_EQ(std::vector<uint32_t>(out16.data(), end16), c.triangles);
        // The list builder of the mesh code gives the same triangles.
        DynamicArray<uint32_t> list(kMemDefault);
        AppendTriangleList(c.strip.data(), n, 1, list);
        EXPECT_EQ(std::vector<uint32_t>(list.begin(), list.end()), c.triangles);
    }
}
