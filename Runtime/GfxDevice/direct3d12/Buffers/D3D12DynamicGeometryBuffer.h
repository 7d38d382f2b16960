#pragma once

#include <cstdint>

#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryRecords.h"
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12UploadMemory.h"

// What a chunk handle stands for: where its bytes went and how many it holds.
struct D3D12ChunkRecord
{
    bool indexed = false;
    int32_t primitive = -1;
    uint32_t stride = 0;
    uint64_t vertexAddress = 0;
    uint64_t indexAddress = 0;
    uint32_t vertexBytes = 0;
    uint32_t indexBytes = 0;
};

// What the buffer needs of its device: the frame record it records into, the
// device-wide free record, the frame statistics and the draw of prepared views.
class D3D12DynamicGeometryHost
{
public:
    virtual D3D12FrameRecord& GetCurrentFrameRecord() = 0;
    virtual D3D12FrameRecord& GetFreeRecord() = 0;
    // One dynamic vertex (or index) allocation of that many bytes.
    virtual void CountDynamicUpload(bool indices, uint32_t bytes) = 0;
    virtual void DrawPreparedBuffers(const D3D12_VERTEX_BUFFER_VIEW* views, uint32_t viewCount,
                                     const D3D12_INDEX_BUFFER_VIEW* indexView, const DrawBuffersRange* ranges,
                                     int32_t rangeCount, VertexDeclaration* declaration, uint32_t channelMask) = 0;

protected:
    ~D3D12DynamicGeometryHost() = default;
};

// The Direct3D 12 device's buffer of generated geometry: each chunk's vertices
// and indices are upload memory of the frame (shared by every recording
// thread), drawn straight from their GPU addresses.
class D3D12DynamicGeometryBuffer final : public DynamicGeometryBuffer
{
public:
    static constexpr uint32_t kAlignment = 1024;

    explicit D3D12DynamicGeometryBuffer(D3D12DynamicGeometryHost& host);
    ~D3D12DynamicGeometryBuffer() override;

    bool GetChunk(int32_t vertexStride, int32_t maxVertices, int32_t maxIndices, int32_t primitive,
                  DynamicGeometryChunkHandle* handle) override;
    void ReleaseChunk(const DynamicGeometryChunkHandle& handle, int32_t verticesUsed, int32_t indicesUsed) override;
    void DrawChunk(const DynamicGeometryChunkHandle& handle, uint32_t channelMask, uint32_t layoutChannelMask,
                   VertexDeclaration* declaration, const DynamicGeometryDrawRange* ranges, int32_t rangeCount) override;
    // Empties the records of the frame's parity and the frameless ones, and
    // forgets the current upload buffer (its frame keeps it).
    void BeginFrame(int32_t frame) override;
    bool IsHandleValid(const DynamicGeometryChunkHandle& handle) const override;

    // The record of a handle (made with create); its address holds while
    // the records grow.
    static D3D12ChunkRecord* GetChunkRecord(const DynamicGeometryChunkHandle& handle, bool create);
    // Upload memory for a chunk, shared by every recording thread.
    void AllocateShared(D3D12UploadAllocation& out, uint32_t size, uint32_t alignment);
    uint8_t* AllocateVertices(uint32_t size, const DynamicGeometryChunkHandle& handle)
    {
        return AllocatePart(size, handle, false);
    }
    uint8_t* AllocateIndices(uint32_t size, const DynamicGeometryChunkHandle& handle)
    {
        return AllocatePart(size, handle, true);
    }
    const D3D12UploadOwner& GetUploadOwner() const { return m_Owner; }

private:
    uint8_t* AllocatePart(uint32_t size, const DynamicGeometryChunkHandle& handle, bool indices);

    D3D12DynamicGeometryHost& m_Host;
    D3D12UploadOwner m_Owner;
    CriticalSection m_UploadLock;
    int32_t m_Frame = -1;
};
