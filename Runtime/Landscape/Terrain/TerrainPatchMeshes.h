#pragma once

#include <vector>

class Mesh;
class TerrainRenderer;

// Standalone meshes of a terrain's patches for other modules: positions,
// normals and texture coordinates of 17 x 17 vertices and the full-resolution
// list as one triangle strip. The meshes are hidden (hide flags 61) and owned
// by the caller.
Mesh* BuildPatchMesh(int x, int y, int level, TerrainRenderer& renderer);
// One mesh per level-0 patch, rows outer and columns inner, named
// "<terrain data>[x][y]".
void CreatePatchMeshes(TerrainRenderer& renderer, std::vector<Mesh*>& out);
