#pragma once

#include <cstdint>
#include <vector>

// The 16 stitched index lists of a terrain patch of 17 x 17 vertices (vertex
// (X, Y) is 17 X + Y). Bit i of a mask is set when the edge in direction i
// (0 left, 1 right, 2 top = +Y, 3 bottom = -Y) is at full resolution, clear
// when it meets a neighbour one level coarser and uses only its even
// vertices. Triangles are clockwise seen from above (X right, Y up).
namespace TerrainIndexLists
{
constexpr int kPatchVertexSide = 17;
constexpr int kPatchVertexCount = kPatchVertexSide * kPatchVertexSide;
constexpr int kMaskCount = 16;

// Builds the triangle list of a mask (three indices a triangle).
void BuildIndexList(int mask, std::vector<uint16_t>& outTriangles);
// The list of a mask, built once for the process on first use.
const std::vector<uint16_t>& GetTriangles(int mask);
} // namespace TerrainIndexLists

namespace TerrainIndexLists
{
// The list of a mask joined into one 16-bit triangle strip, built once on
// first use; empty when the stripper cannot make exactly one strip.
const std::vector<uint16_t>& GetStrip(int mask);
} // namespace TerrainIndexLists
