#pragma once

#include <cstdint>
#include <deque>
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
    // The bytes the chunk holds in its buffers from GetChunk to ReleaseChunk.
    uint32_t vertexBytesReserved = 0;
    uint32_t indexBytesReserved = 0;
};

// The Vulkan device's buffer of generated geometry: chunks of a frame are
// written one after the other into large streamed vertex and index buffers
// (sized to powers of two, at least the area sizes), each chunk starting at a
// multiple of its vertex stride so that it draws with a whole base vertex.
// A chunk holds all the room it asked for from GetChunk on, so that chunks
// open at once (one that geometry jobs fill while the render loop writes
// others) never share bytes; its release gives the unused tail back only
// when nothing was placed behind it.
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
    // A graphics-job context's buffer takes the device's frame: the chunks
    // the device made in it stay valid and drawable here, and this buffer's
    // own writes start anew once per frame. The record lists are left as they
    // are (the device's chunks of the frame live in them).
    void FollowFrame(int32_t frame);
    int32_t GetFrame() const { return m_Frame; }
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
    // Pulls the side back to the chunk's used end when the chunk is the last
    // one placed in the side's current buffer.
    static void GiveBackTail(Side side, const GfxBuffer* buffer, uint32_t start, uint32_t reserved, uint32_t used);
    // The frame's chunks start at the beginning of the first buffers.
    void RestartWrites(int32_t frame);
    // Writes a released quad chunk's triangle indices.
    void ReleaseQuads(const DynamicGeometryChunkHandle& handle, VKChunkRecord& record);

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
    // The open quad chunks' indices, by chunk; each list keeps its storage
    // in place while others are added.
    struct QuadScratch
    {
        int32_t sequence;
        int32_t frameTag;
        std::vector<uint16_t> indices;
    };
    std::deque<QuadScratch> m_QuadScratch;
    // The quad indices a chunk's writer fills, until they become triangles.
    std::deque<QuadScratch>::iterator FindQuadScratch(const DynamicGeometryChunkHandle& handle);
};
