#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"

// Flags of TransformVerticesForBatching.
enum TransformVerticesFlags : uint32_t
{
    kTransformSynthesizeNormal = 1 << 0,
    kTransformWriteColor = 1 << 1,
    kTransformWriteEmptyTexCoord = 1 << 2,
    kTransformSynthesizeTangent = 1 << 3,
    kTransformNonUniformScale = 1 << 4,
    kTransformNegateSynthesized = 1 << 5,
    kTransformNegateX = 1 << 6,
    kTransformNegateY = 1 << 7,
};

// Transforms vertices into world space for a batched draw, writing per vertex
// position, normal (when present or synthesised), colour, an empty texture
// coordinate pair, the extra bytes and the tangent, with no gaps. Offsets of
// -1 mean absent. Returns the number of extra floats copied per vertex.
int TransformVerticesForBatching(float* destination, const Matrix4x4f& matrix, uint32_t vertexCount,
                                 const uint8_t* source, int normalOffset, int tangentOffset, uint32_t sourceStride,
                                 const uint8_t* extraSource, uint32_t extraStride, uint32_t extraBytes, uint32_t flags,
                                 uint32_t color);
