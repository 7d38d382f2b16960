#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"

struct rcPolyMesh;
struct rcPolyMeshDetail;
struct NavMeshTileData;

// What one tile's Recast results give the tile writer: the polygon mesh in
// cells from its bounds minimum, its neighbour codes as Recast writes them
// (bit 15 clear: a polygon of the tile; set: the low four bits name the tile
// border 0 -x, 1 +z, 2 +x, 3 -z, or 15 for no neighbour), and the optional
// detail mesh.
struct TileWriteParams
{
    const uint16_t* vertices = nullptr; // (x, y, z) cells per vertex
    int32_t vertexCount = 0;
    // Per polygon maxVerticesPerPolygon indices (unused 0xFFFF), then as many neighbour codes.
    const uint16_t* polygons = nullptr;
    const uint32_t* polygonFlags = nullptr;
    const uint8_t* polygonAreas = nullptr;
    int32_t polygonCount = 0;
    int32_t maxVerticesPerPolygon = 0;
    // Per polygon: vertex base, vertex count, triangle base, triangle count.
    const uint32_t* detailMeshes = nullptr;
    const float* detailVertices = nullptr;
    int32_t detailVertexCount = 0;
    // Three vertex indices and an edge-flag word per triangle.
    const uint16_t* detailTriangles = nullptr;
    int32_t detailTriangleCount = 0;
    int32_t agentTypeID = 0;
    int32_t tileX = 0;
    int32_t tileY = 0;
    float boundsMin[3] = {};
    float boundsMax[3] = {};
    float cellSize = 0.0f;
    float cellHeight = 0.0f;
    bool buildBoundsTree = true;
};

namespace RuntimeNavMeshBuilder
{
// The tile blob of the parameters (header, sections, bounds tree). False,
// with the output untouched, for input the blob cannot hold.
bool WriteTileData(const TileWriteParams& params, DynamicArray<uint8_t>& out);
// A 72-byte blob of a tile without polygons: only its magic, version,
// place and agent type.
void WriteEmptyTile(DynamicArray<uint8_t>& out, int32_t tileX, int32_t tileY, int32_t agentTypeID);
// Widens one tile's Recast meshes (polygon areas already area indices) into
// the writer's parameters, each polygon flagged with its area's bit, and
// writes the tile's blob; false when either mesh is missing or the writer refuses.
bool FillTileWriteParams(int32_t agentTypeID, int32_t tileX, int32_t tileY, const rcPolyMesh* polyMesh,
                         const rcPolyMeshDetail* detailMesh, NavMeshTileData& tile);
} // namespace RuntimeNavMeshBuilder
