#pragma once

#include <cstdint>

#include "Runtime/Rendering/VisibilityQuery/OcclusionGeometry.h"

struct QueryWorkspace;

// Where a world position lies in the bound data: the tile-tree node of its
// tile and its cell there, each -1 when not found.
struct PointCell
{
    int32_t tileNode;
    int32_t cell;
};
PointCell LocatePointCell(QueryWorkspace& workspace, const Vec3& position);

// The depth-grid float of ray row i, column j (4 x 4-cell blocks).
inline int RayGridIndex(int i, int j)
{
    return (((i >> 2) * 16 + (j >> 2)) * 4 + (i & 3)) * 4 + (j & 3);
}
