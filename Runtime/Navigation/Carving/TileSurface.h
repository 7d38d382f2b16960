#pragma once

// The baked tile of a carving job read through a view of its sections, and
// its walkable surface: one vertex block per polygon (its own vertices, then
// its detail vertices) in tile space (blob position minus the tile centre),
// the detail triangles, and a triangle tree for polygons with more than six.
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Navigation/Mesh/NavMeshTileData.h"

struct TileDataView
{
    const NavMeshHeader* header = nullptr;
    const Vector3f* vertices = nullptr;
    const NavMeshPolygon* polygons = nullptr;
    const NavMeshDetailMesh* detailMeshes = nullptr;
    const Vector3f* detailVertices = nullptr;
    const NavMeshDetailTriangle* detailTriangles = nullptr;
    const NavMeshBoundsNode* boundsNodes = nullptr;
};

struct SurfacePolygon
{
    int32_t vertexBase;
    int32_t vertexCount; // polygon plus detail vertices
    int32_t triangleBase;
    int32_t triangleCount;
    int32_t treeBase;
    int32_t treeNodeCount; // 0 without a tree
};

// A leaf holds a triangle number within its polygon (>= 0); an inner node
// minus the number of its descendants. Depth first, lower half first.
struct TriangleTreeNode
{
    Vector3f bmin;
    Vector3f bmax;
    int32_t index;
};

struct TileSurface
{
    DynamicArray<Vector3f> vertices{kMemTempAlloc};
    DynamicArray<uint16_t> triangles{kMemTempAlloc}; // v0, v1, v2, edge flags
    DynamicArray<SurfacePolygon> polygons{kMemTempAlloc};
    DynamicArray<TriangleTreeNode> treeNodes{kMemTempAlloc};
};

// Accepts a blob of the current magic and version whose size is exactly what
// its header's counts add up to (as the mesh's AddTile demands); the view
// stays with a null header otherwise.
bool ParseTileData(const uint8_t* blob, int32_t size, TileDataView& view);
void BuildTileSurface(TileSurface& surface, const TileDataView& tile, const Vector3f& centre);
bool BuildPolygonTriangleTree(const Vector3f* blockVertices, DynamicArray<TriangleTreeNode>& nodes,
                              const uint16_t* triangles, int32_t count);
