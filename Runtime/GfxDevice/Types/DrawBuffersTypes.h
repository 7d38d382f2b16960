#pragma once

#include <cstdint>

class GfxBuffer;

// One vertex stream of a DrawBuffers call.
struct VertexStreamSource
{
    GfxBuffer* buffer = nullptr;
    uint32_t stride = 0;
};

// One range drawn by DrawBuffers.
struct DrawBuffersRange
{
    int32_t topology = 0;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t reserved[2] = {0, 0};
};

// The primitives that n vertices or indices of an engine topology make, as
// the frame statistics count them: triangles n / 3, strips n - 2, quads
// (n / 4) * 2, lines n / 2, line strips n - 1, points n.
inline int PrimitiveCountOfTopology(int topology, int n)
{
    switch (topology)
    {
    case 0:
        return n / 3;
    case 1:
        return n > 2 ? n - 2 : 0;
    case 2:
        return (n / 4) * 2;
    case 3:
        return n / 2;
    case 4:
        return n > 1 ? n - 1 : 0;
    case 5:
        return n;
    default:
        return 0;
    }
}
