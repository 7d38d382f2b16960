#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Rendering/Mesh/MeshVertexFormatManager.h"

// The shared vertex formats are kept by the mesh module's format manager: one
// MeshVertexFormat per distinct channel layout, each caching its device
// vertex declarations.
using VertexFormatCache = MeshVertexFormatManager;
inline VertexFormatCache* GetVertexFormatCache()
{
    return GetMeshVertexFormatManager();
}
// Gives every registered format request its format (graphics start-up).
inline void ResolveVertexFormatRequests()
{
    ResolveStaticVertexFormats();
}

// Clamped to [-1, 1], times 127, halves rounded up.
inline int8_t FloatToSnorm8(float value)
{
    const float clamped = value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<int8_t>(std::floor(clamped * 127.0f + 0.5f));
}

// Copies count elements of elementSize bytes between two strides.
void CopyStridedElements(void* dest, size_t destStride, const void* source, size_t sourceStride, size_t elementSize,
                         size_t count);
// Copies the leading sourceSize bytes of each element and zero-fills the rest
// of the destElementSize-byte destination element.
void CopyStridedElementsPadded(void* dest, size_t destStride, size_t destElementSize, const void* source,
                               size_t sourceStride, size_t sourceSize, size_t count);
