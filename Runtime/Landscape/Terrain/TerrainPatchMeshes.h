#pragma once

#include <vector>

struct AABB;
class Heightmap;
class Mesh;
class MeshSharedState;
class TerrainRenderer;

// Standalone meshes of a terrain's patches for other modules: positions,
// normals and texture coordinates of 17 x 17 vertices and the full-resolution
// list as one triangle strip. The meshes are hidden (hide flags 61), uploaded
// and owned by the caller.
Mesh* BuildPatchMesh(int x, int y, int level, TerrainRenderer& renderer);
// One mesh per level-0 patch, rows outer and columns inner, named
// "<terrain data>[x][y]".
void CreatePatchMeshes(TerrainRenderer& renderer, std::vector<Mesh*>& out);

// The bare geometry of one patch: 289 terrain-local positions, the
// full-resolution strip and one submesh with the given bounds. The caller
// holds the one reference.
MeshSharedState* BuildPatchMeshData(int x, int y, int level, const Heightmap& heights, const AABB& bounds);
// BuildPatchMeshData of every level-0 patch whose world bounds meet the box,
// rows outer and columns inner.
void CollectPatchMeshDataInBounds(TerrainRenderer& renderer, std::vector<MeshSharedState*>& out, const AABB& box);
