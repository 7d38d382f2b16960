#pragma once

#include <cstdint>

class GfxBuffer;

// One vertex stream of a DrawBuffers call.
struct VertexStreamSource
{
    GfxBuffer* buffer = nullptr;
    uint32_t stride = 0;
};

// One range drawn by DrawBuffers; topology 0 triangles, 1 triangle strip,
// 2 quads, 3 lines, 4 line strip, 5 points; an instance count of 0 draws one.
struct DrawBuffersRange
{
    int32_t topology = 0;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t instanceCount = 0;
    uint32_t reserved = 0;
};
