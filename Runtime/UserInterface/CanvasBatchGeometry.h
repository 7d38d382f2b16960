#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/UserInterface/CanvasBatchData.h"

// The canvas vertex: one interleaved stream of position, normal, colour,
// two texture coordinates and tangent (channel mask 0x9f).
struct CanvasVertex
{
    Vector3f position;
    Vector3f normal;
    uint8_t color[4];
    Vector2f uv0;
    Vector2f uv1;
    Vector4f tangent;
};
static_assert(sizeof(CanvasVertex) == 60, "the canvas vertex is 60 bytes");
constexpr uint32_t kCanvasVertexChannels = 0x9f;

// Asks the cache for the lines of [p, p + size), at most 8 of them.
inline void PrefetchBytes(const void* p, size_t size)
{
    const char* first = static_cast<const char*>(p);
    const size_t lines = size / 64 + 1;
    for (size_t l = 0; l < lines && l < 8; ++l)
        __builtin_prefetch(first + l * 64);
}

// Whether the processor has the prefetch-for-writing instruction.
bool CanPrefetchForWrite();

// Asks for the lines of [p, p + size), at most 8 of them, to be written: the
// line arrives owned, so the write does not have to take it from another core.
inline void PrefetchForWrite(const void* p, size_t size = 1)
{
    const char* first = static_cast<const char*>(p);
    const size_t lines = (size + 63) / 64;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (CanPrefetchForWrite())
    {
        for (size_t l = 0; l < lines && l < 8; ++l)
            asm volatile("prefetchw %0" ::"m"(first[l * 64]));
        return;
    }
#endif
    for (size_t l = 0; l < lines && l < 8; ++l)
        __builtin_prefetch(first + l * 64, 1);
}

// Writes the element's vertices at destination[destinationIndex...] in canvas space.
void CanvasBatchTransformVertices(const CanvasBatchElement& element, CanvasVertex* destination,
                                  uint32_t destinationIndex, bool linear, bool bgra);
// Writes the vertices and rebased indices of drawn elements [first, end) only: parts of the elements write disjoint
// ranges.
void WriteCanvasGeometryElements(const CanvasPreparationHeader& header, int first, int end, CanvasVertex* vertices,
                                 uint16_t* indices, bool linear, bool bgra);
// The first element of part `part` of `parts` splitting the vertices evenly;
// part `parts` starts at the element count.
int CanvasGeometryPartStart(const CanvasPreparationHeader& header, int part, int parts);
