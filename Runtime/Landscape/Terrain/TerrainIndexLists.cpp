/*
 * Builds the triangle indices that let a terrain patch meet coarser neighbours without cracks, and
 * keeps them for reuse. A stitched edge gets fans that skip its odd vertices, the corners it
 * touches get fans of their own, and plain quads fill the rest. GetTriangles fills one cache slot
 * per mask through BuildIndexList; GetStrip fills a second cache by running that list through the
 * stripper.
 */
#include "Runtime/Landscape/Terrain/TerrainIndexLists.h"

#include <array>

#include "Runtime/Foundation/Geometry/TriangleStripper.h"

namespace TerrainIndexLists
{
namespace
{
struct V
{
    int x, y;
};

// One corner's three fans: both edges stitched, only the vertical edge
// (left or right) stitched, only the horizontal edge (top or bottom).
struct CornerFans
{
    // Twelve vertices make four triangles, nine make three. A set covers only the border cells of
    // its 2 x 2 corner block; the remaining cells are left to the quad grid.
    V both[12];
    V vertical[9];
    V horizontal[9];
};

// Top-left, top-right, bottom-left, bottom-right, the order they are emitted.
constexpr CornerFans kCorners[4] = {
    {{{0, 14}, {1, 15}, {1, 14}, {1, 15}, {2, 16}, {2, 15}, {0, 16}, {1, 15}, {0, 14}, {2, 16}, {1, 15}, {0, 16}},
     {{1, 15}, {1, 14}, {0, 14}, {0, 16}, {1, 15}, {0, 14}, {1, 15}, {0, 16}, {1, 16}},
     {{0, 16}, {1, 15}, {0, 15}, {1, 15}, {2, 16}, {2, 15}, {2, 16}, {1, 15}, {0, 16}}},
    {{{15, 15},
      {16, 14},
      {15, 14},
      {14, 16},
      {15, 15},
      {14, 15},
      {15, 15},
      {16, 16},
      {16, 14},
      {15, 15},
      {14, 16},
      {16, 16}},
     {{15, 14}, {15, 15}, {16, 14}, {15, 15}, {16, 16}, {16, 14}, {16, 16}, {15, 15}, {15, 16}},
     {{15, 15}, {16, 16}, {16, 15}, {14, 16}, {15, 15}, {14, 15}, {15, 15}, {14, 16}, {16, 16}}},
    {{{1, 1}, {0, 2}, {1, 2}, {2, 0}, {1, 1}, {2, 1}, {1, 1}, {0, 0}, {0, 2}, {1, 1}, {2, 0}, {0, 0}},
     {{1, 2}, {1, 1}, {0, 2}, {1, 1}, {0, 0}, {0, 2}, {0, 0}, {1, 1}, {1, 0}},
     {{1, 1}, {0, 0}, {0, 1}, {2, 0}, {1, 1}, {2, 1}, {1, 1}, {2, 0}, {0, 0}}},
    {{{16, 2}, {15, 1}, {15, 2}, {15, 1}, {14, 0}, {14, 1}, {16, 0}, {15, 1}, {16, 2}, {14, 0}, {15, 1}, {16, 0}},
     {{15, 1}, {15, 2}, {16, 2}, {16, 0}, {15, 1}, {16, 2}, {15, 1}, {16, 0}, {15, 0}},
     {{16, 0}, {15, 1}, {16, 1}, {15, 1}, {14, 0}, {14, 1}, {14, 0}, {15, 1}, {16, 0}}},
};

// The edge fans (nine vertices each) at offset o along the edge; X0 or Y0 is o.
using EdgeFan = std::array<V, 9>;
// With o = 2 the middle triangle spans (0, 2) to (0, 4) in one step and leaves out (0, 3), the odd
// vertex a coarser neighbour lacks.
EdgeFan LeftFan(int o)
{
    return {{{1, o}, {0, o}, {1, o + 1}, {0, o}, {0, o + 2}, {1, o + 1}, {0, o + 2}, {1, o + 2}, {1, o + 1}}};
}
EdgeFan RightFan(int o)
{
    return {{{15, o}, {15, o + 1}, {16, o}, {16, o}, {15, o + 1}, {16, o + 2}, {16, o + 2}, {15, o + 1}, {15, o + 2}}};
}
EdgeFan TopFan(int o)
{
    return {{{o, 16}, {o + 1, 15}, {o, 15}, {o + 1, 15}, {o, 16}, {o + 2, 16}, {o + 2, 16}, {o + 2, 15}, {o + 1, 15}}};
}
EdgeFan BottomFan(int o)
{
    return {{{o, 0}, {o, 1}, {o + 1, 1}, {o + 1, 1}, {o + 2, 0}, {o, 0}, {o + 2, 0}, {o + 1, 1}, {o + 2, 1}}};
}
using EdgeFanMaker = EdgeFan (*)(int);
constexpr EdgeFanMaker kEdgeFans[4] = {&LeftFan, &RightFan, &TopFan, &BottomFan};

void Emit(std::vector<uint16_t>& out, const V* vertices, int count)
{
    // The highest index is that of (16, 16): 16 x 17 + 16 = 288, so 16 bits are enough.
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<uint16_t>(vertices[i].x * kPatchVertexSide + vertices[i].y));
}
} // namespace

void BuildIndexList(int mask, std::vector<uint16_t>& out)
{
    out.clear();
    // The longest list is that of mask 15, 16 x 16 quads of 6 indices or 1536 in all, so no mask
    // makes the vector grow.
    out.reserve(1734);
    const auto stitched = [mask](int edge) { return (mask & (1 << edge)) == 0; };
    // Offsets 2 to 12 cover 2 to 14 along the edge; the two cells at either end belong to the
    // corner fans.
    for (int edge = 0; edge < 4; ++edge)
        if (stitched(edge))
            for (int o = 2; o <= 12; o += 2)
            {
                const EdgeFan fan = kEdgeFans[edge](o);
                Emit(out, fan.data(), 9);
            }

    // Corners: each has one vertical edge (left 0 or right 1) and one
    // horizontal edge (top 2 or bottom 3).
    constexpr int kCornerEdges[4][2] = {{0, 2}, {1, 2}, {0, 3}, {1, 3}};
    for (int c = 0; c < 4; ++c)
    {
        const bool vertical = stitched(kCornerEdges[c][0]);
        const bool horizontal = stitched(kCornerEdges[c][1]);
        if (vertical && horizontal)
            Emit(out, kCorners[c].both, 12);
        else if (vertical)
            Emit(out, kCorners[c].vertical, 9);
        else if (horizontal)
            Emit(out, kCorners[c].horizontal, 9);
    }

    // A stitched edge gives up its border row or column, which the fans have already covered. Mask
    // 14 stitches the left edge alone: x starts at 1, leaving 15 x 16 quads (1440 indices) beside
    // 54 from edge fans and 18 from two corners.
    const int yBegin = stitched(3) ? 1 : 0;
    const int yEnd = stitched(2) ? 15 : 16;
    const int xBegin = stitched(0) ? 1 : 0;
    const int xEnd = stitched(1) ? 15 : 16;
    for (int y = yBegin; y < yEnd; ++y)
        for (int x = xBegin; x < xEnd; ++x)
        {
            const V quad[6] = {{x, y}, {x, y + 1}, {x + 1, y + 1}, {x, y}, {x + 1, y + 1}, {x + 1, y}};
            Emit(out, quad, 6);
        }
}

const std::vector<uint16_t>& GetTriangles(int mask)
{
    static std::array<std::vector<uint16_t>, kMaskCount> cache;
    static std::array<bool, kMaskCount> built{};
    // Higher bits are dropped, so the slot stays within 0 to 15.
    const int m = mask & (kMaskCount - 1);
    if (!built[m])
    {
        BuildIndexList(m, cache[m]);
        built[m] = true;
    }
    return cache[m];
}
} // namespace TerrainIndexLists

namespace TerrainIndexLists
{
namespace
{
void BuildStrip(int mask, std::vector<uint16_t>& out)
{
    out.clear();
    const std::vector<uint16_t>& triangles = GetTriangles(mask);
    TriangleStripper stripper;
    StripResult result;
    if (!stripper.Init(static_cast<uint32_t>(triangles.size() / 3), nullptr, triangles.data()) ||
        !stripper.Compute(result) || result.stripCount != 1)
        return;
    out.assign(result.indices, result.indices + result.lengths[0]);
}
} // namespace

const std::vector<uint16_t>& GetStrip(int mask)
{
    static std::array<std::vector<uint16_t>, kMaskCount> cache;
    static std::array<bool, kMaskCount> built{};
    const int m = mask & (kMaskCount - 1);
    // The flag, not an empty vector, marks a finished slot: a mask that failed to strip is kept as
    // an empty list and is not tried again on later calls.
    if (!built[m])
    {
        BuildStrip(m, cache[m]);
        built[m] = true;
    }
    return cache[m];
}
} // namespace TerrainIndexLists
