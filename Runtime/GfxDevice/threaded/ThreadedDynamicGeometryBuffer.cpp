/*
 * Hands out memory for short-lived geometry and draws it, on one of two paths chosen in each call
 * by whether the client is recording. While recording, GetChunk keeps the stride, primitive and
 * index limit next to the staging memory, ReleaseChunk sends them with the bytes, and DrawChunk
 * names the chunk by its handle. These members describe the latest chunk only, so a chunk must be
 * filled and released before the next one is requested. When not recording, a missing real device
 * or buffer makes a call fail or do nothing.
 */
#include "Runtime/GfxDevice/threaded/ThreadedDynamicGeometryBuffer.h"

#include <atomic>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/threaded/ThreadedGfxDevice.h"
#include "Runtime/GfxDevice/threaded/ThreadedVertexDeclarationCache.h"

ThreadedDynamicGeometryBuffer::ThreadedDynamicGeometryBuffer(ThreadedGfxDevice& client)
    : ownerThread(GetCurrentThreadID()), m_Client(client)
{
}

ThreadedDynamicGeometryBuffer::~ThreadedDynamicGeometryBuffer()
{
    // A chunk that was requested but never released still holds staging memory here.
    FreeStaging();
}

DynamicGeometryBuffer* ThreadedDynamicGeometryBuffer::Real() const
{
    GfxDevice* real = m_Client.GetRealDevice();
    return real != nullptr ? real->GetDynamicGeometryBuffer() : nullptr;
}

void ThreadedDynamicGeometryBuffer::FreeStaging()
{
    LabelFree(m_Vertices, kMemGfxThread);
    LabelFree(m_Indices, kMemGfxThread);
    // Cleared so that a later call, such as the destructor's after ReleaseChunk, does not free the
    // same blocks again.
    m_Vertices = m_Indices = nullptr;
}

bool ThreadedDynamicGeometryBuffer::GetChunk(int32_t vertexStride, int32_t maxVertices, int32_t maxIndices,
                                             int32_t primitive, DynamicGeometryChunkHandle* outChunk)
{
    if (!m_Client.IsRecording())
    {
        DynamicGeometryBuffer* real = Real();
        return real != nullptr && real->GetChunk(vertexStride, maxVertices, maxIndices, primitive, outChunk);
    }
    m_Stride = vertexStride;
    m_Primitive = primitive;
    m_MaxIndices = maxIndices;
    // Drops the staging memory of an earlier chunk that was never released; pointers from its
    // handle are dead from here on.
    FreeStaging();
    DynamicGeometryChunkHandle handle = NewChunkHandle();
    handle.frameTag = m_Frame;
    // Zero and negative arguments count as 0 bytes. A stride of 24 with 100 vertices needs 2400
    // bytes, and 150 indices of 2 bytes need 300.
    const size_t vertexBytes = static_cast<size_t>(vertexStride > 0 ? vertexStride : 0) *
                               static_cast<size_t>(maxVertices > 0 ? maxVertices : 0);
    const size_t indexBytes = 2 * static_cast<size_t>(maxIndices > 0 ? maxIndices : 0);
    if (vertexBytes != 0)
        m_Vertices = LabelAllocAligned(vertexBytes, kMemGfxThread, 32, __FILE__, __LINE__);
    if (indexBytes != 0)
        m_Indices = LabelAllocAligned(indexBytes, kMemGfxThread, 32, __FILE__, __LINE__);
    handle.vertexData = m_Vertices;
    handle.indexData = m_Indices;
    // The handle is handed out even if an allocation failed, so the caller has to look at the
    // return value before writing.
    if (outChunk != nullptr)
        *outChunk = handle;
    // A part of 0 bytes has a null pointer and still counts as a success. ReleaseChunk reads the
    // result again.
    m_LastChunkOk = (vertexBytes == 0 || m_Vertices != nullptr) && (indexBytes == 0 || m_Indices != nullptr);
    return m_LastChunkOk;
}

void ThreadedDynamicGeometryBuffer::ReleaseChunk(const DynamicGeometryChunkHandle& chunk, int32_t verticesUsed,
                                                 int32_t indicesUsed)
{
    if (!m_Client.IsRecording())
    {
        if (DynamicGeometryBuffer* real = Real())
            real->ReleaseChunk(chunk, verticesUsed, indicesUsed);
        return;
    }
    // Stored even if no command follows, because DrawChunk uses the vertex count to skip an empty
    // chunk.
    m_LastVertexCount = verticesUsed;
    m_LastIndexCount = indicesUsed;
    // A chunk requested with room for indices is sent only if some were used; one requested
    // without any is sent with vertices alone.
    if (verticesUsed > 0 && (m_MaxIndices == 0 || indicesUsed > 0) && m_LastChunkOk)
    {
        m_Client.BeginCommand(kGfxCmd_DynamicGeometryReleaseChunk);
        m_Client.Write(m_Stride);
        m_Client.Write(verticesUsed);
        m_Client.Write(indicesUsed > 0 ? indicesUsed : 0);
        m_Client.Write(m_Primitive);
        m_Client.Write(chunk);
        const void* data[2] = {m_Vertices, m_Indices};
        const size_t sizes[2] = {static_cast<size_t>(m_Stride) * static_cast<size_t>(verticesUsed),
                                 2 * static_cast<size_t>(indicesUsed > 0 ? indicesUsed : 0)};
        // The data must come last: WriteStreamedData publishes the command as it goes, so no
        // Submit follows.
        m_Client.WriteStreamedData(data, sizes, indicesUsed > 0 ? 2 : 1);
    }
    FreeStaging();
}

void ThreadedDynamicGeometryBuffer::DrawChunk(const DynamicGeometryChunkHandle& chunk, uint32_t channelMask,
                                              uint32_t layoutChannelMask, VertexDeclaration* declaration,
                                              const DynamicGeometryDrawRange* ranges, int32_t rangeCount)
{
    // Comes before the mode check, so it runs for recorded and direct draws alike.
    m_Client.BeforeDrawCall();
    if (!m_Client.IsRecording())
    {
        if (DynamicGeometryBuffer* real = Real())
            real->DrawChunk(chunk, channelMask, layoutChannelMask,
                            ResolveVertexDeclaration(m_Client.GetRealDevice(), declaration), ranges, rangeCount);
        return;
    }
    // A call without ranges is recorded with a count of 0, unless the chunk released last had no
    // vertices.
    if (ranges == nullptr || rangeCount <= 0)
    {
        if (m_LastVertexCount == 0)
            return;
        rangeCount = 0;
    }
    else if (ranges[0].vertexCount == 0)
        return;
    m_Client.BeginCommand(kGfxCmd_DynamicGeometryDrawChunk);
    m_Client.Write(channelMask);
    m_Client.Write(layoutChannelMask);
    m_Client.Write(declaration);
    m_Client.Write(chunk);
    m_Client.Write(rangeCount);
    if (rangeCount > 0)
        GfxWire::WriteBytes(m_Client.GetCurrentRing(), ranges,
                            sizeof(DynamicGeometryDrawRange) * static_cast<size_t>(rangeCount));
    m_Client.Submit();
}

DynamicGeometryChunkHandle ThreadedDynamicGeometryBuffer::NewChunkHandle()
{
    // One counter for every client: the worker finds real chunks by the number.
    static std::atomic<int32_t> s_Sequence{0};
    DynamicGeometryChunkHandle handle;
    // The first handle gets number 1. Relaxed order is enough, since only the uniqueness of the
    // number matters and no other data is published through it.
    handle.sequence = s_Sequence.fetch_add(1, std::memory_order_relaxed) + 1;
    return handle;
}

void ThreadedDynamicGeometryBuffer::BeginFrame(int32_t frame)
{
    m_Frame = frame;
    // A recording client starts the real buffer's frame through SetDynamicGeometryFrame.
    if (!m_Client.IsRecording())
        if (DynamicGeometryBuffer* real = Real())
            real->BeginFrame(frame);
}

bool ThreadedDynamicGeometryBuffer::IsHandleValid(const DynamicGeometryChunkHandle& handle) const
{
    if (!m_Client.IsRecording())
    {
        const DynamicGeometryBuffer* real = Real();
        return real != nullptr && real->IsHandleValid(handle);
    }
    // A handle stamped in frame 7 stops being valid once the frame is 8. A sequence of -1 names no
    // chunk.
    return handle.sequence != -1 && handle.frameTag == m_Frame;
}
