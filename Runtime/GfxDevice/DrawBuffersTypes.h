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
