#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Vector3.h"

// Writes navigation tile blobs from a polygon list, for tests and benchmarks.
// Internal neighbours come from shared edges; edges on the sides of the
// tile's box become portals (side 0 at +x, 2 at +z, 4 at −x, 6 at −z).
// Without an explicit detail mesh each polygon gets its fan triangles.

struct TileBlobPolygon
{
    std::vector<uint16_t> vertices; // clockwise seen from above
    uint8_t area = 0;
    // Overrides the derived neighbour codes when not empty (one per edge).
    std::vector<uint16_t> neighbours;
    // Optional detail mesh: extra vertices and triangles (indices as in the
    // blob: polygon vertices first), four words each with the edge flags.
    std::vector<Vector3f> detailVertices;
    std::vector<uint16_t> detailTriangles;
};

struct TileBlobDescription
{
    int32_t tileX = 0;
    int32_t tileY = 0;
    int32_t agentTypeId = 0;
    std::vector<Vector3f> vertices;
    std::vector<TileBlobPolygon> polygons;
    // The tile's box on x and z; when not given, the vertices' box and no portals.
    bool hasTileBox = false;
    float tileMinX = 0.0f, tileMinZ = 0.0f, tileMaxX = 0.0f, tileMaxZ = 0.0f;
    float cellSize = 0.1f;
    bool boundsTree = true;
};

// A tile blob; its storage (from operator new) is 16-byte aligned.
std::vector<uint8_t> WriteTileBlob(const TileBlobDescription& description);

// A grid of columns × rows unit quads of the given size from origin (y
// constant), as one tile whose box is the grid's, area 0.
TileBlobDescription MakeGridTile(int columns, int rows, float quadSize, const Vector3f& origin, int32_t tileX,
                                 int32_t tileY);
