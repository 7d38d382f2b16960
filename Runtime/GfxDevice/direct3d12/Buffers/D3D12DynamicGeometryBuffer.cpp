/*
 * Hands out per-frame chunks of vertex and index memory that the caller fills directly and then
 * draws. The order is BeginFrame, GetChunk, ReleaseChunk with the amounts really used, then
 * DrawChunk. A chunk record, found again through its handle, carries GPU addresses, byte counts
 * and topology between these calls. ReleaseChunk trims the counts and rewrites quads as indexed
 * triangles, and DrawChunk turns the record into buffer views and draw ranges for the host. The
 * record lists are shared by all instances, while the upload memory belongs to each one.
 */
#include "Runtime/GfxDevice/direct3d12/Buffers/D3D12DynamicGeometryBuffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"

namespace
{
// The engine's topologies the chunks turn into one another.
constexpr int32_t kTriangles = 0;
constexpr int32_t kQuads = 2;

// The lists are allocated once and not deleted, so they outlast static destruction at exit.
DynamicGeometryRecordLists<D3D12ChunkRecord>& Lists()
{
    static auto* lists = new DynamicGeometryRecordLists<D3D12ChunkRecord>();
    return *lists;
}
} // namespace

D3D12DynamicGeometryBuffer::D3D12DynamicGeometryBuffer(D3D12DynamicGeometryHost& host) : m_Host(host)
{
    // Builds the shared lists now instead of during the first chunk request.
    Lists();
}

D3D12DynamicGeometryBuffer::~D3D12DynamicGeometryBuffer()
{
    // The deferred free keeps the block until its frame has completed.
    if (m_Owner.scratch.pageIndex != -1)
        GetScratchAllocator().Free(m_Owner.scratch);
}

D3D12ChunkRecord* D3D12DynamicGeometryBuffer::GetChunkRecord(const DynamicGeometryChunkHandle& handle, bool create)
{
    return Lists().Get(handle, create);
}

bool D3D12DynamicGeometryBuffer::IsHandleValid(const DynamicGeometryChunkHandle& handle) const
{
    // A sequence of -1 marks an empty handle, and a handle tagged with another frame number is
    // stale.
    return handle.sequence != -1 && handle.frameTag == m_Frame;
}

void D3D12DynamicGeometryBuffer::AllocateShared(D3D12UploadAllocation& out, uint32_t size, uint32_t alignment)
{
    // The scratch block and the current buffer are shared by every thread
    // that records, so both paths are taken under the lock.
    CriticalSection::AutoLock lock(m_UploadLock);
    AllocateUploadMemory(m_Owner, m_Host.GetCurrentFrameRecord(), m_Host.GetFreeRecord(), out, size, alignment);
}

uint8_t* D3D12DynamicGeometryBuffer::AllocatePart(uint32_t size, const DynamicGeometryChunkHandle& handle, bool indices)
{
    D3D12UploadAllocation allocation;
    AllocateShared(allocation, size, kAlignment);
    D3D12ChunkRecord* record = GetChunkRecord(handle, true);
    // If either the memory or the record is missing, the record's address and size stay as they
    // were. On success the record gets the GPU address and the caller the CPU address of the same
    // allocation.
    if (record == nullptr || allocation.cpu == nullptr)
        return nullptr;
    (indices ? record->indexAddress : record->vertexAddress) = allocation.gpu;
    (indices ? record->indexBytes : record->vertexBytes) = size;
    m_Host.CountDynamicUpload(indices, size);
    return allocation.cpu;
}

bool D3D12DynamicGeometryBuffer::GetChunk(int32_t vertexStride, int32_t maxVertices, int32_t maxIndices,
                                          int32_t primitive, DynamicGeometryChunkHandle* handle)
{
    D3D12ChunkRecord* record = Lists().BeginChunk(handle, m_Frame, vertexStride, maxVertices, maxIndices);
    if (record == nullptr)
        return false;
    record->indexed = maxIndices != 0;
    record->primitive = primitive;
    record->stride = uint32_t(vertexStride);
    // Sizes are for the maximum: 100 vertices of 32 bytes take 3200 bytes, and 300 indices of two
    // bytes take 600. ReleaseChunk cuts them down later.
    const uint32_t vertexBytes = uint32_t(vertexStride) * uint32_t(maxVertices);
    if (vertexBytes != 0)
        handle->vertexData = AllocateVertices(vertexBytes, *handle);
    if (maxIndices != 0)
        handle->indexData = AllocateIndices(uint32_t(maxIndices) * 2, *handle);
    const bool ok =
        (vertexBytes == 0 || handle->vertexData != nullptr) && (maxIndices == 0 || handle->indexData != nullptr);
    if (!ok)
    {
        // Upload memory is never handed back early: the chunk just draws nothing.
        *record = D3D12ChunkRecord{};
        // Both pointers are cleared even if one allocation succeeded, so the caller never gets
        // half a chunk.
        handle->vertexData = handle->indexData = nullptr;
    }
    return ok;
}

void D3D12DynamicGeometryBuffer::ReleaseChunk(const DynamicGeometryChunkHandle& handle, int32_t verticesUsed,
                                              int32_t indicesUsed)
{
    D3D12ChunkRecord* record = GetChunkRecord(handle, false);
    if (record == nullptr)
        return;
    // Usage can only shrink the chunk. With 3200 bytes at stride 32, 40 vertices leave 1280 bytes,
    // 500 stay at 3200, and a negative count gives 0.
    record->vertexBytes = std::min(uint32_t(std::max(verticesUsed, 0)) * record->stride, record->vertexBytes);
    record->indexBytes = std::min(uint32_t(std::max(indicesUsed, 0)) * 2, record->indexBytes);
    if (record->primitive != kQuads)
        return;
    // Direct3D 12 has no quads: each quad (a, b, c, d) becomes the triangles
    // (a, b, c) and (a, c, d); an unindexed chunk's quads are its vertices
    // four by four.
    const bool indexed = record->indexed && handle.indexData != nullptr;
    // Corners come from the trimmed sizes, so the trimming has to come first. Ten indices make two
    // quads, and the last two are ignored.
    const uint32_t corners = indexed ? record->indexBytes / 2 : record->vertexBytes / std::max(record->stride, 1u);
    const uint32_t quads = corners / 4;
    std::vector<uint16_t> source(indexed ? size_t(corners) : size_t(0));
    if (indexed)
        memcpy(source.data(), handle.indexData, source.size() * 2);
    record->primitive = kTriangles;
    record->indexed = quads > 0;
    // The old indices are already copied to source. AllocateIndices stores the new address and
    // size in this same record.
    record->indexBytes = 0;
    if (quads == 0)
        return;
    // Each quad needs six indices of two bytes, hence 12 bytes.
    auto* out = reinterpret_cast<uint16_t*>(AllocateIndices(12 * quads, handle));
    if (out == nullptr)
    {
        record->vertexBytes = 0; // nothing is drawn
        return;
    }
    for (uint32_t q = 0; q < quads; ++q)
    {
        uint16_t corner[4];
        for (uint32_t i = 0; i < 4; ++i)
            corner[i] = indexed ? source[4 * q + i] : uint16_t(4 * q + i);
        // For the second quad of an unindexed chunk (q = 1) the corners are 4, 5, 6, 7, giving 4,
        // 5, 6 and 4, 6, 7.
        const uint16_t triangles[6] = {corner[0], corner[1], corner[2], corner[0], corner[2], corner[3]};
        memcpy(out + 6 * q, triangles, sizeof(triangles));
    }
}

void D3D12DynamicGeometryBuffer::DrawChunk(const DynamicGeometryChunkHandle& handle, uint32_t channelMask, uint32_t,
                                           VertexDeclaration* declaration, const DynamicGeometryDrawRange* ranges,
                                           int32_t rangeCount)
{
    const D3D12ChunkRecord* found = GetChunkRecord(handle, false);
    // Chunks that were released with no vertices, or whose allocation failed, stop here and draw
    // nothing.
    if (found == nullptr || found->vertexBytes == 0 || (found->indexed && found->indexBytes == 0))
        return;
    const D3D12ChunkRecord record = *found;
    const uint32_t stride = std::max(record.stride, 1u);
    // Used when the caller gives no ranges: 1280 vertex bytes at stride 32 and 360 index bytes
    // become 40 vertices and 180 indices.
    const DynamicGeometryDrawRange whole{int32_t(stride), 0, int32_t(record.vertexBytes / stride), 0,
                                         int32_t(record.indexBytes / 2)};
    if (ranges == nullptr || rangeCount <= 0)
    {
        ranges = &whole;
        rangeCount = 1;
    }
    DynamicArray<DrawBuffersRange> draws(kMemTempAlloc);
    if (!draws.Resize(size_t(rangeCount)))
        return;
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        // The ranges' starts are byte offsets into the chunk.
        const DynamicGeometryDrawRange& range = ranges[i];
        DrawBuffersRange& draw = draws[size_t(i)];
        draw.topology = record.primitive;
        draw.vertexCount = uint32_t(std::max(range.vertexCount, 0));
        // A byte offset of 96 at stride 32 is vertex 3. Indexed draws add it to each index as the
        // base vertex; the others start there.
        const uint32_t vertex = uint32_t(std::max(range.firstVertex, 0)) / stride;
        if (record.indexed)
        {
            // Unlike the vertex start, the index start stays in bytes.
            draw.firstIndexByte = uint32_t(std::max(range.firstIndex, 0));
            draw.indexCount = uint32_t(std::max(range.indexCount, 0));
            draw.baseVertex = vertex;
        }
        else
            draw.firstVertex = vertex;
    }
    const D3D12_VERTEX_BUFFER_VIEW vertices = {record.vertexAddress, record.vertexBytes, stride};
    // The 16-bit format matches the two bytes per index used for every size above.
    const D3D12_INDEX_BUFFER_VIEW indices = {record.indexAddress, record.indexBytes, DXGI_FORMAT_R16_UINT};
    m_Host.DrawPreparedBuffers(&vertices, 1, record.indexed ? &indices : nullptr, draws.Data(), rangeCount, declaration,
                               channelMask);
}

void D3D12DynamicGeometryBuffer::BeginFrame(int32_t frame)
{
    Lists().BeginFrame(frame);
    m_Frame = frame;
    CriticalSection::AutoLock lock(m_UploadLock);
    // Dropping the current buffer makes the new frame's allocations start afresh; the lock keeps
    // this apart from threads inside AllocateShared.
    m_Owner.current = nullptr;
}
