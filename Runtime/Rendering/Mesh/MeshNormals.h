#pragma once

#include <cstddef>
#include <cstdint>

// Area-weighted vertex normals: each triangle's unnormalised cross product is
// added to its three vertices, then every sum is normalised (zero stays zero).
void ComputeVertexNormals(const uint8_t* positions, uint32_t positionStride, const uint32_t* triangles,
                          uint32_t vertexCount, size_t triangleCount, uint8_t* normals, uint32_t normalStride);
