#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"

class GfxBuffer;
class GfxDevice;

// What a chunk handle stands for: its counts and where its bytes went.
struct VKChunkRecord
{
    bool indexed = false;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    int32_t topology = -1;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t vertexByteOffset = 0;
    uint32_t indexByteOffset = 0;
};

// The Vulkan device's buffer of generated geometry: chunks of a frame are
// written one after the other into large streamed vertex and index buffers
// (sized to powers of two, at least the area sizes), each chunk starting at a
// multiple of its vertex stride so that it draws with a whole base vertex.
class DynamicGeometryBufferVK final : public DynamicGeometryBuffer
{
public:
    // The main device's area sizes, and a graphics-job context's.
    static constexpr uint32_t kVertexAreaSize = 0x400000;
    static constexpr uint32_t kIndexAreaSize = 0x10000;
    static constexpr uint32_t kContextVertexAreaSize = 0x80000;

    DynamicGeometryBufferVK(GfxDevice* device, uint32_t vertexAreaSize, uint32_t indexAreaSize);
    ~DynamicGeometryBufferVK() override;

    bool GetChunk(int32_t vertexStride, int32_t maxVertices, int32_t maxIndices, int32_t topology,
                  DynamicGeometryChunkHandle* handle) override;
    void ReleaseChunk(const DynamicGeometryChunkHandle& handle, int32_t verticesUsed, int32_t indicesUsed) override;
    void DrawChunk(const DynamicGeometryChunkHandle& handle, uint32_t channelMask, uint32_t layoutChannelMask,
                   VertexDeclaration* declaration, const DynamicGeometryDrawRange* ranges, int32_t rangeCount) override;
    // Empties the record list of the frame's parity and the frameless one;
    // the next chunk starts at the beginning of the first buffers.
    void BeginFrame(int32_t frame) override;
    bool IsHandleValid(const DynamicGeometryChunkHandle& handle) const override;

    // The record of a handle; its address holds while the lists grow.
    static VKChunkRecord* GetChunkRecord(const DynamicGeometryChunkHandle& handle, bool create);
    GfxBuffer* GetVertexBuffer(size_t index) const { return m_VertexBuffers[index]; }

private:
    struct Side
    {
        DynamicArray<GfxBuffer*>& buffers;
        int32_t& index;
        uint32_t& position;
        uint32_t areaSize;
        uint32_t target;
    };
    // The host address for size bytes of the side, the chunk's buffer set.
    void* BeginWrite(Side side, uint32_t size, uint32_t stride, GfxBuffer*& chunkBuffer);
    bool EnsureBuffer(DynamicArray<GfxBuffer*>& buffers, int32_t index, uint32_t size, uint32_t target);
    Side VertexSide();
    Side IndexSide();

    GfxDevice* m_Device;
    DynamicArray<GfxBuffer*> m_VertexBuffers;
    DynamicArray<GfxBuffer*> m_IndexBuffers;
    int32_t m_VertexBufferIndex = -1;
    int32_t m_IndexBufferIndex = -1;
    uint32_t m_VertexPosition = 0;
    uint32_t m_IndexPosition = 0;
    uint32_t m_VertexAreaSize;
    uint32_t m_IndexAreaSize;
    int32_t m_Frame = -1;
    // Quad indices wait here until they become triangles.
    std::vector<uint16_t> m_QuadScratch;
};
