#pragma once

// Writes a cut tile as a new tile blob: header, vertices and polygons from
// the carve mesh with border edges marked as portals, detail meshes from the
// carving for cut polygons and copied from the baked tile for the others.
// A carved blob has no bounds tree.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Navigation/Carving/CarveDetail.h"
#include "Runtime/Navigation/Carving/CarveMesh.h"
#include "Runtime/Navigation/Carving/TileSurface.h"

// Allocates a carved blob under "AI" (16-byte aligned); null on failure.
using CarvedTileAllocator = uint8_t* (*)(size_t size);
uint8_t* AllocateCarvedTile(size_t size);

// Null (size 0) when the blob cannot be allocated or the mesh does not fit
// the tile format (more than 65535 vertices or 32767 polygons).
uint8_t* WriteCarvedTile(const Vector3f& centre, const CarveMesh& mesh, int32_t& outSize,
                         const std::vector<CarvedDetailMesh*>& details, const TileDataView& tile,
                         CarvedTileAllocator allocate = &AllocateCarvedTile);
// Bit j set when the point lies within 0.01 (on x and z) of outline edge j.
uint32_t EdgesTouchingPoint(const Vector3f& point, const Vector3f* outline, int count);
