#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"

class GfxBuffer;

// The dynamic geometry buffer of devices without one of their own: chunks are
// written into memory and uploaded into one device vertex and one index buffer
// when drawn.
// STAND-IN: GenericDynamicGeometryBuffer: one chunk at a time, uploaded per draw; no frame ring or mapped memory
class GenericDynamicGeometryBuffer : public DynamicGeometryBuffer
{
public:
    explicit GenericDynamicGeometryBuffer(GfxDevice* device);
    ~GenericDynamicGeometryBuffer() override;

    bool GetChunk(int32_t vertexStride, int32_t maxVertices, int32_t maxIndices, int32_t primitive,
                  DynamicGeometryChunkHandle* outChunk) override;
    void ReleaseChunk(const DynamicGeometryChunkHandle& chunk, int32_t verticesUsed, int32_t indicesUsed) override;
    void DrawChunk(const DynamicGeometryChunkHandle& chunk, uint32_t channelMask, uint32_t layoutChannelMask,
                   VertexDeclaration* declaration, const DynamicGeometryDrawRange* ranges, int32_t rangeCount) override;
    void BeginFrame(int32_t frame) override;

    // Installs the maker the devices call.
    static DynamicGeometryBuffer* Create(GfxDevice* device, int32_t mode, int32_t vertexBytes, int32_t indexBytes);

private:
    bool Upload(GfxBuffer*& buffer, uint32_t& capacity, uint32_t target, const void* data, uint32_t bytes);

    GfxDevice* m_Device;
    DynamicArray<uint8_t> m_Vertices;
    DynamicArray<uint16_t> m_Indices;
    int32_t m_Stride = 0;
    int32_t m_Primitive = 0;
    int32_t m_VerticesUsed = 0;
    int32_t m_IndicesUsed = 0;
    int32_t m_Sequence = 0;
    int32_t m_Frame = 0;
    GfxBuffer* m_VertexBuffer = nullptr;
    GfxBuffer* m_IndexBuffer = nullptr;
    uint32_t m_VertexCapacity = 0;
    uint32_t m_IndexCapacity = 0;
};
