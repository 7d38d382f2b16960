#include <algorithm>
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Geometry/TriangleStripper.h"

namespace
{
using Triangle = std::array<uint32_t, 3>;

// The same triangle with its smallest index first, its winding kept.
Triangle Canonical(Triangle t)
{
    while (t[0] > t[1] || t[0] > t[2])
        t = {t[1], t[2], t[0]};
    return t;
}

// The triangles a strip draws, odd ones with their first two vertices swapped; degenerate ones skipped.
std::vector<Triangle> StripTriangles(const uint32_t* strip, uint32_t length)
{
    std::vector<Triangle> out;
    for (uint32_t k = 0; k + 2 < length; ++k)
    {
        Triangle t =
            (k & 1) ? Triangle{strip[k + 1], strip[k], strip[k + 2]} : Triangle{strip[k], strip[k + 1], strip[k + 2]};
        if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2])
            out.push_back(Canonical(t));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Triangle> ListTriangles(const std::vector<uint32_t>& indices)
{
    std::vector<Triangle> out;
    for (size_t i = 0; i < indices.size(); i += 3)
        out.push_back(Canonical({indices[i], indices[i + 1], indices[i + 2]}));
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<uint32_t> Strip(const std::vector<uint32_t>& indices)
{
    TriangleStripper stripper;
    EXPECT_TRUE(stripper.Init(uint32_t(indices.size() / 3), indices.data(), nullptr));
    StripResult result;
    EXPECT_TRUE(stripper.Compute(result));
    EXPECT_EQ(1u, result.stripCount);
    return std::vector<uint32_t>(result.indices, result.indices + result.lengths[0]);
}
} // namespace

TEST(TriangleStripperTest, SingleTriangleStartsWithTheFirstEdgeOnTies)
{
    // All three start edges give three vertices; the edge (i0, i1) wins, and its odd forward part
    // is turned round by swapping the second and third vertex.
    EXPECT_EQ((std::vector<uint32_t>{2, 0, 1}), Strip({0, 1, 2}));

    const uint16_t small[3] = {4, 5, 6};
    TriangleStripper stripper;
    ASSERT_TRUE(stripper.Init(1, nullptr, small));
    StripResult result;
    ASSERT_TRUE(stripper.Compute(result));
    EXPECT_EQ((std::vector<uint32_t>{6, 4, 5}), std::vector<uint32_t>(result.indices, result.indices + 3));
}

TEST(TriangleStripperTest, ConsistentAndOppositeNeighbours)
{
    const std::vector<uint32_t> quad = {0, 1, 2, 2, 1, 3}; // shared edge (1, 2), consistent winding
    const std::vector<uint32_t> strip = Strip(quad);
    EXPECT_EQ(4u, strip.size());
    EXPECT_EQ(ListTriangles(quad), StripTriangles(strip.data(), uint32_t(strip.size())));

    const std::vector<uint32_t> flipped = {0, 1, 2, 1, 2, 3}; // the second runs 1→2 as well: opposite winding
    const std::vector<uint32_t> joined = Strip(flipped);
    EXPECT_GT(joined.size(), 6u); // two strips and the degenerate vertices between them
    EXPECT_EQ(ListTriangles(flipped), StripTriangles(joined.data(), uint32_t(joined.size())));
}

TEST(TriangleStripperTest, GridOfQuadsBecomesOneStripWithTheInputWinding)
{
    // 3 x 3 vertices, 2 x 2 quads, each split into two triangles of the same winding.
    std::vector<uint32_t> grid;
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x)
        {
            const uint32_t v = y * 3 + x;
            grid.insert(grid.end(), {v, v + 3, v + 1, v + 1, v + 3, v + 4});
        }
    const std::vector<uint32_t> strip = Strip(grid);
    EXPECT_GE(strip.size(), 10u);
    EXPECT_EQ(ListTriangles(grid), StripTriangles(strip.data(), uint32_t(strip.size())));
}

TEST(TriangleStripperTest, NonManifoldEdgeFailsTheBuild)
{
    const std::vector<uint32_t> fan = {0, 1, 2, 1, 0, 3, 0, 1, 4}; // edge (0, 1) in three triangles
    TriangleStripper stripper;
    EXPECT_FALSE(stripper.Init(3, fan.data(), nullptr));
    StripResult result;
    EXPECT_FALSE(stripper.Compute(result));
    EXPECT_FALSE(stripper.Init(1, nullptr, nullptr));
}

TEST(TriangleStripperTest, RankRadixSortIsStableAcrossSuccessiveKeys)
{
    RankRadixSort sorter;
    const uint32_t minor[6] = {3, 1, 2, 1, 0, 2};
    const uint32_t major[6] = {1, 0, 1, 0, 1, 0};
    sorter.Sort(minor, 6, false);
    const uint32_t* ranks = sorter.Sort(major, 6, false);
    // By major, then minor, then input order.
    EXPECT_EQ((std::vector<uint32_t>{1, 3, 5, 4, 2, 0}), std::vector<uint32_t>(ranks, ranks + 6));

    RankRadixSort signedSorter;
    const int32_t values[5] = {5, -1, 300, -70000, 0};
    uint32_t keys[5];
    for (int i = 0; i < 5; ++i)
        keys[i] = uint32_t(values[i]);
    ranks = signedSorter.Sort(keys, 5, true);
    EXPECT_EQ((std::vector<uint32_t>{3, 1, 4, 0, 2}), std::vector<uint32_t>(ranks, ranks + 5));
    RankRadixSort unsignedSorter;
    ranks = unsignedSorter.Sort(keys, 5, false); // unsigned: the negative ones come last
    EXPECT_EQ((std::vector<uint32_t>{4, 0, 2, 3, 1}), std::vector<uint32_t>(ranks, ranks + 5));
}

TEST(TriangleStripperTest, AdjacencyLinksCarryTheNeighboursEdgeNumber)
{
    TriangleAdjacency adjacency;
    ASSERT_TRUE(adjacency.Reserve(2));
    adjacency.AddTriangle(0, 1, 2);
    adjacency.AddTriangle(3, 2, 1);
    ASSERT_TRUE(adjacency.CreateLinks());
    // Edge (1, 2) is edge 2 of the first triangle and edge 2, (i1, i2) = (2, 1), of the second.
    EXPECT_EQ(1u | (2u << 30), adjacency.GetTriangle(0).links[2]);
    EXPECT_EQ(0u | (2u << 30), adjacency.GetTriangle(1).links[2]);
    EXPECT_EQ(StripTriangle::kNoLink, adjacency.GetTriangle(0).links[0]);
    EXPECT_FALSE(adjacency.LinkTriangles(0, 1, 0, 3));
}
