#pragma once

// Where one obstacle's hull meets a tile: groups of connected candidate
// polygons, each with the convex outline (seen from above) of the part of
// its walkable surface inside the hull, as vertical planes.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Navigation/Carving/CarveHull.h"
#include "Runtime/Navigation/Carving/CarveMesh.h"
#include "Runtime/Navigation/Carving/TileSurface.h"

struct CarveRegion
{
    // The cut polygon clockwise, one plane per edge, normals outward.
    DynamicArray<Vector4f> planes{kMemTempAlloc};
    // Tile polygons the region cuts; empty cuts nothing.
    DynamicArray<int32_t> polygons{kMemTempAlloc};
};

MinMaxAABB GetSurfacePolygonBounds(const TileSurface& surface, int32_t polygon);
// False when no polygon's bounds meet the query box (regions stay empty).
bool CollectCarveRegions(std::vector<CarveRegion>& regions, const CarveHull& hull, const MinMaxAABB& queryBox,
                         const TileSurface& surface, const TileDataView& tile);

// The cross product of the triangle's two edges from its first corner is
// exactly zero.
bool IsCollinear3(const Vector3f& a, const Vector3f& b, const Vector3f& c);
// Greedy: earlier pieces absorb later ones, the later tried first.
void MergeCarvedPieces(const CarveMesh& mesh, CarvePieces& pieces);
