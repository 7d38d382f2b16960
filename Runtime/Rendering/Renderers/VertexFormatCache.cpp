/*
 * Copies vertex elements between buffers of different strides; source and destination must not
 * overlap, as memcpy requires.
 */
#include "Runtime/Rendering/Renderers/VertexFormatCache.h"

#include <algorithm>

void CopyStridedElements(void* dest, size_t destStride, const void* source, size_t sourceStride, size_t elementSize,
                         size_t count)
{
    auto* d = static_cast<uint8_t*>(dest);
    const auto* s = static_cast<const uint8_t*>(source);
    for (size_t i = 0; i < count; ++i, d += destStride, s += sourceStride)
        memcpy(d, s, elementSize);
}

void CopyStridedElementsPadded(void* dest, size_t destStride, size_t destElementSize, const void* source,
                               size_t sourceStride, size_t sourceSize, size_t count)
{
    // The smaller size wins, so a larger source is cut short and the subtraction below can't wrap.
    // Copying 12 bytes into a 16-byte element zeroes the last 4.
    const size_t copied = std::min(sourceSize, destElementSize);
    auto* d = static_cast<uint8_t*>(dest);
    const auto* s = static_cast<const uint8_t*>(source);
    for (size_t i = 0; i < count; ++i, d += destStride, s += sourceStride)
    {
        memcpy(d, s, copied);
        memset(d + copied, 0, destElementSize - copied);
    }
}
