#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"

class DetailDatabase;
class Heightmap;
class Mesh;
struct DetailPatch;

// Detail objects of one render mode (0 billboard grass, 1 vertex-lit mesh,
// 2 waving mesh) scattered over one detail patch as one combined mesh: whole
// instance counts from the densities by an ordered dither, placement seeded
// per sample (a rebuilt patch is identical), colours and sizes varied by
// Perlin noise. A patch mesh never holds more than 65,000 vertices.
namespace DetailPatchMeshes
{
constexpr uint32_t kMaxVertices = 65000;

// The 8 x 8 ordered-dither thresholds, indexed [column & 7][row & 7].
int DitherValue(int column, int row);
// Whole instances of a sample of density e (1..255) at a dither value.
int InstanceCount(int dither, int density, float densityScale);

struct GeometryCount
{
    uint32_t vertices = 0;
    uint32_t indices = 0;
};
// The vertices and indices a patch's layers of the mode need, cut at the
// vertex limit (with a warning).
GeometryCount CountPatchGeometry(const DetailDatabase& database, const DetailPatch& patch, int mode,
                                 float densityScale);
// The mesh of patch (x, y) for the mode, or null when it holds no object of
// it; hidden (hide flags 61), uploaded, owned by the caller.
Mesh* BuildDetailPatchMesh(const DetailDatabase& database, const Heightmap& heights, int x, int y,
                           const Vector3f& terrainSize, int mode, float densityScale);
} // namespace DetailPatchMeshes
