#pragma once

// The kit's cooked mesh bytes: a four-byte tag, a version, the counts and the
// data, all little-endian. Written by cooking and read back (checked) by the
// physics object's mesh creation; nothing here needs Bullet.
//
//   convex:    "SCVX", version, vertex count, vertices (three floats each)
//   triangles: "STRI", version, flags, vertex count, triangle count,
//              vertices, indices (three 32-bit ones per triangle)

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Physics3D/PhysicsKit.h"

constexpr uint32_t kCookedMeshVersion = 1;
constexpr uint32_t kCookedConvexVertexLimit = 256;

struct CookedConvex
{
    std::vector<PxVec3> vertices;
};

struct CookedTriangles
{
    uint32_t flags = 0;
    std::vector<PxVec3> vertices;
    std::vector<uint32_t> indices;
};

void WriteCookedConvex(const CookedConvex& mesh, std::vector<uint8_t>& out);
void WriteCookedTriangles(const CookedTriangles& mesh, std::vector<uint8_t>& out);

// False with the reason when the bytes are not of that kind: another tag or
// version, counts the bytes cannot hold (or a convex hull of fewer than 4 or
// more than the limit's vertices, a mesh of no triangles), a non-finite
// vertex, an index beyond the vertices, or bytes left over.
bool ReadCookedConvex(const uint8_t* data, size_t size, CookedConvex& out, std::string& error);
bool ReadCookedTriangles(const uint8_t* data, size_t size, CookedTriangles& out, std::string& error);
