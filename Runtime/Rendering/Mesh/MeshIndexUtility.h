#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"

// Appends the triangle list of indices of a topology (0 triangles, 1 strip,
// 2 quads) to output. Quads: every whole quad a, b, c, d gives (a, b, c) and
// (a, c, d). Strips: the triangle at k is dropped when two of its indices are
// equal, and odd triangles have their first two indices exchanged. Other
// topologies append nothing.
template <class Index>
void AppendTriangleList(const uint16_t* indices, size_t count, int topology, DynamicArray<Index>& output)
{
    if (topology == 0)
    {
        output.Reserve(output.Size() + count);
        for (size_t i = 0; i < count; ++i)
            output.PushBack(indices[i]);
        return;
    }
    if (topology == 2)
    {
        output.Reserve(output.Size() + count / 4 * 6);
        for (size_t q = 0; q + 4 <= count; q += 4)
        {
            const Index a = indices[q], b = indices[q + 1], c = indices[q + 2], d = indices[q + 3];
            const Index quad[6] = {a, b, c, a, c, d};
            output.Append(quad, 6);
        }
        return;
    }
    if (topology != 1 || count < 3)
        return;
    for (size_t k = 0; k + 2 < count; ++k)
    {
        const Index a = indices[k], b = indices[k + 1], c = indices[k + 2];
        if (a == b || a == c || b == c)
            continue;
        const Index triangle[3] = {(k & 1) ? b : a, (k & 1) ? a : b, c};
        output.Append(triangle, 3);
    }
}

// The triangles of a 16-bit strip that are not degenerate (no two indices equal).
inline int32_t CountTrianglesInStrip(const uint16_t* strip, size_t count)
{
    int32_t triangles = 0;
    for (size_t k = 0; k + 2 < count; ++k)
        triangles += strip[k] != strip[k + 1] && strip[k] != strip[k + 2] && strip[k + 1] != strip[k + 2] ? 1 : 0;
    return triangles;
}

// Writes the strip's triangles as a list (the rule of AppendTriangleList);
// returns the end of what was written.
template <class Index> Index* ConvertStripToTrianglesTo(const uint16_t* strip, size_t count, Index* out)
{
    for (size_t k = 0; k + 2 < count; ++k)
    {
        const Index a = strip[k], b = strip[k + 1], c = strip[k + 2];
        if (a == b || a == c || b == c)
            continue;
        *out++ = (k & 1) ? b : a;
        *out++ = (k & 1) ? a : b;
        *out++ = c;
    }
    return out;
}
inline uint16_t* ConvertStripToTriangles(const uint16_t* strip, size_t count, uint16_t* out)
{
    return ConvertStripToTrianglesTo(strip, count, out);
}
inline uint32_t* ConvertStripToTriangles32(const uint16_t* strip, size_t count, uint32_t* out)
{
    return ConvertStripToTrianglesTo(strip, count, out);
}
