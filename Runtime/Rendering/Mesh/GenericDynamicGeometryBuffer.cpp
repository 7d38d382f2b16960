/*
 * Hands out CPU memory for geometry that lives for a frame and draws it through one vertex and one
 * index buffer. GetChunk reserves space at the end of a frame table, the caller writes through the
 * handle's pointers, ReleaseChunk trims the counts and turns quads into triangles where needed,
 * and DrawChunk uploads the chunk and draws it. The handle's tag and sequence lead each step back
 * to the same table and record. Frame numbers and chunk counters are shared by the process, one
 * set per side, while the tables belong to each buffer. BeginFrame empties the tables for reuse.
 */
#include "Runtime/Rendering/Mesh/GenericDynamicGeometryBuffer.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Types/GfxBuffer.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/RenderingInstalls.h"

namespace
{
constexpr uint32_t kVertexTarget = 1;
constexpr uint32_t kIndexTarget = 2;
constexpr uint32_t kDynamicMode = 1;
constexpr int32_t kTopologyQuadList = 2;
constexpr uint32_t kRenderSideBit = 0x80000000u;
// The frame number keeps the low 31 bits of a tag, as the top bit tells the side.
constexpr uint32_t kFrameMask = 0x7FFFFFFFu;
// Tables 0 and 1 take main side chunks by frame parity; this one takes the render side's.
constexpr int kRenderTable = 2;

// The frame index and chunk counter of one side, shared by the process.
struct FrameSide
{
    std::atomic<uint32_t> frame{0};
    std::atomic<int32_t> chunks{0};
};
FrameSide s_MainSide;
FrameSide s_RenderSide;

// The devices make their generic buffers here.
class GenericBufferMaker final : public GenericDynamicGeometryBufferInterface
{
public:
    DynamicGeometryBuffer* Create(GfxDevice* device, int32_t mode, int32_t vertexBytes, int32_t indexBytes) override
    {
        return GenericDynamicGeometryBuffer::Create(device, mode, vertexBytes, indexBytes);
    }
};

GenericBufferMaker s_GenericBufferMaker;

// Adds count elements for the chunk's writer to fill, doubling the storage
// when it runs out: a frame's chunks land one after the other, and growing to
// the exact size each time copied the whole frame again for every chunk.
template <class T> bool GrowForChunk(DynamicArray<T>& array, size_t count)
{
    // With capacity 100, size 90 and count 20, the new size 110 does not fit and 200 is reserved.
    // Growth can move the storage, so pointers handed out for earlier chunks may go stale; the
    // records keep offsets for that reason.
    const size_t size = array.Size() + count;
    if (size > array.Capacity() && !array.Reserve(std::max(size, array.Capacity() * 2)))
        return false;
    array.ResizeUninitialized(size);
    return array.Size() == size;
}

} // namespace

void InstallDynamicGeometryHooks()
{
    GenericDynamicGeometryBufferSeam().Install(&s_GenericBufferMaker);
}

// The mode and both sizes are ignored: storage grows on demand. Returns null without a device or
// when the allocation fails.
DynamicGeometryBuffer* GenericDynamicGeometryBuffer::Create(GfxDevice* device, int32_t, int32_t, int32_t)
{
    return device != nullptr ? new (std::nothrow) GenericDynamicGeometryBuffer(device) : nullptr;
}

// The constructing thread fixes the side for good: a buffer made off the main thread stamps its
// handles as render side.
GenericDynamicGeometryBuffer::GenericDynamicGeometryBuffer(GfxDevice* device)
    : m_Device(device), m_RenderSide(!CurrentThread::IsMainThread())
{
    for (FrameTable& table : m_Tables)
        table.records.Reserve(64);
}

GenericDynamicGeometryBuffer::~GenericDynamicGeometryBuffer()
{
    // Both buffers go back through m_Device, so the device has to outlive this object.
    if (m_VertexBuffer != nullptr)
        m_Device->DeleteBuffer(m_VertexBuffer);
    if (m_IndexBuffer != nullptr)
        m_Device->DeleteBuffer(m_IndexBuffer);
}

void GenericDynamicGeometryBuffer::FrameTable::Clear()
{
    records.Clear();
    vertices.Clear();
    indices.Clear();
}

// Returns the frame that just ended and starts the next, wrapping from 0x7FFFFFFF to 0. Chunk
// numbering restarts because the new frame fills the other table.
uint32_t GenericDynamicGeometryBuffer::AdvanceMainThreadFrame()
{
    const uint32_t frame = s_MainSide.frame.load();
    s_MainSide.chunks.store(0);
    s_MainSide.frame.store((frame + 1) & kFrameMask);
    return frame;
}

void GenericDynamicGeometryBuffer::NewChunkHandle(DynamicGeometryChunkHandle& handle) const
{
    FrameSide& side = m_RenderSide ? s_RenderSide : s_MainSide;
    handle.vertexData = nullptr;
    handle.indexData = nullptr;
    // The counter is shared by the side's buffers, so the sequences that one buffer sees can have
    // gaps.
    handle.sequence = side.chunks.fetch_add(1);
    // Frame 5 gives 0x00000005 on the main side and 0x80000005 on the render side.
    const uint32_t stamp = (side.frame.load() & kFrameMask) | (m_RenderSide ? kRenderSideBit : 0u);
    handle.frameTag = static_cast<int32_t>(stamp);
}

bool GenericDynamicGeometryBuffer::IsHandleValid(const DynamicGeometryChunkHandle& handle) const
{
    const FrameSide& side = m_RenderSide ? s_RenderSide : s_MainSide;
    // The side bit is masked off before the compare; the frame number must equal the current one
    // of this buffer's side.
    return handle.sequence != -1 && (static_cast<uint32_t>(handle.frameTag) & kFrameMask) == side.frame.load();
}

// The choice rests on the tag alone, not on m_RenderSide, so a main side handle finds its table
// from either thread: frame 7 gives table 1, tag 0x80000005 gives table 2.
GenericDynamicGeometryBuffer::FrameTable&
GenericDynamicGeometryBuffer::TableOf(const DynamicGeometryChunkHandle& handle)
{
    const uint32_t stamp = static_cast<uint32_t>(handle.frameTag);
    return m_Tables[(stamp & kRenderSideBit) != 0 ? kRenderTable : int(stamp & 1u)];
}

const GenericDynamicGeometryBuffer::FrameTable*
GenericDynamicGeometryBuffer::TableOf(const DynamicGeometryChunkHandle& handle) const
{
    return &const_cast<GenericDynamicGeometryBuffer*>(this)->TableOf(handle);
}

// The sequence is the index into the table's records. With create, the array is extended to reach
// it, filling gaps left by other buffers; without it, an unknown sequence gives null. The pointer
// lasts until the records grow or are cleared.
DynamicGeometryChunkRecord* GenericDynamicGeometryBuffer::Record(const DynamicGeometryChunkHandle& handle, bool create)
{
    if (handle.sequence < 0)
        return nullptr;
    DynamicArray<DynamicGeometryChunkRecord>& records = TableOf(handle).records;
    const size_t id = static_cast<size_t>(handle.sequence);
    if (id >= records.Size())
    {
        if (!create)
            return nullptr;
        if (id + 1 > records.Capacity() && !records.Reserve(std::max(id + 1, records.Capacity() * 2)))
            return nullptr;
        if (!records.Resize(id + 1))
            return nullptr;
    }
    return &records[id];
}

const DynamicGeometryChunkRecord*
GenericDynamicGeometryBuffer::GetChunkRecord(const DynamicGeometryChunkHandle& handle) const
{
    return const_cast<GenericDynamicGeometryBuffer*>(this)->Record(handle, false);
}

bool GenericDynamicGeometryBuffer::EmulatesQuads(int32_t topology) const
{
    return topology == kTopologyQuadList && !GetGraphicsCaps().hasNativeQuads;
}

bool GenericDynamicGeometryBuffer::GetChunk(int32_t vertexStride, int32_t maxVertices, int32_t maxIndices,
                                            int32_t topology, DynamicGeometryChunkHandle* handle)
{
    if (handle == nullptr)
        return false;
    // Jobs may still be writing through earlier chunk pointers, and the growth below can move that
    // memory.
    m_Device->FinishPendingJobChunk();
    // A client device hands its chunk requests on to this buffer while the
    // geometry jobs it scheduled itself may still write into the last chunk
    // it took here: those complete too before the storage can move.
    if (GfxDevice* current = GetGfxDevice(); current != nullptr && current != m_Device)
        current->FinishPendingJobChunk();
    // A handle still valid in this frame keeps its sequence: its record is overwritten and points
    // to fresh space, while the bytes it held before stay in the table until that is cleared.
    if (handle->sequence == -1 || !IsHandleValid(*handle))
        NewChunkHandle(*handle);
    handle->vertexData = nullptr;
    handle->indexData = nullptr;
    DynamicGeometryChunkRecord* record = Record(*handle, true);
    // Negative values are rejected before the casts, and the 64-bit product cannot wrap. The index
    // limit keeps the byte size of 16-bit indices below 2^31: 0x3FFFFFFF * 2 = 0x7FFFFFFE.
    if (record == nullptr || vertexStride < 0 || maxVertices < 0 || maxIndices < 0 ||
        uint64_t(vertexStride) * uint64_t(maxVertices) > 0x7FFFFFFFu || maxIndices > 0x3FFFFFFF)
        return false;
    *record = DynamicGeometryChunkRecord{maxIndices != 0, uint32_t(vertexStride), uint32_t(maxVertices),
                                         uint32_t(maxIndices), topology};
    FrameTable& table = TableOf(*handle);
    const size_t vertexBytes = size_t(vertexStride) * size_t(maxVertices);
    size_t indexCount = size_t(maxIndices);
    bool ok = true;
    if (EmulatesQuads(topology))
    {
        // Indices go to the scratch now and become triangles at release.
        if (!m_QuadScratch.Resize(indexCount) || (indexCount != 0 && m_QuadScratch.Data() == nullptr))
            ok = false;
        // The scratch is shared by the whole buffer, so an indexed quad chunk must be released
        // before the next one is requested. Setting indexCount to 0 skips the table reservation
        // below.
        handle->indexData = indexCount != 0 ? m_QuadScratch.Data() : nullptr;
        indexCount = 0;
    }
    record->vertexByteOffset = uint32_t(table.vertices.Size());
    record->indexByteOffset = uint32_t(table.indices.Size() * 2);
    if (ok && vertexBytes != 0)
    {
        ok = GrowForChunk(table.vertices, vertexBytes);
        handle->vertexData = ok ? table.vertices.Data() + record->vertexByteOffset : nullptr;
    }
    if (ok && indexCount != 0)
    {
        ok = GrowForChunk(table.indices, indexCount);
        handle->indexData = ok ? table.indices.Data() + record->indexByteOffset / 2 : nullptr;
    }
    if (ok)
        return true;
    // Undo the reservation: both arrays shrink to where the chunk began, and the zero counts make
    // DrawChunk skip the record.
    record->vertexCount = 0;
    record->indexCount = 0;
    table.vertices.Resize(record->vertexByteOffset);
    table.indices.Resize(record->indexByteOffset / 2);
    handle->vertexData = nullptr;
    handle->indexData = nullptr;
    return false;
}

void GenericDynamicGeometryBuffer::ReleaseChunk(const DynamicGeometryChunkHandle& handle, int32_t verticesUsed,
                                                int32_t indicesUsed)
{
    DynamicGeometryChunkRecord* record = Record(handle, false);
    if (record == nullptr)
        return;
    // Never more than the chunk reserved.
    record->vertexCount = std::min(uint32_t(std::max(verticesUsed, 0)), record->vertexCount);
    // With 100 reserved, 130 becomes 100 and -5 becomes 0.
    record->indexCount = std::min(uint32_t(std::max(indicesUsed, 0)), record->indexCount);
    if (EmulatesQuads(record->topology))
    {
        ConvertQuadsToTriangles(handle);
        m_QuadScratch.ClearDealloc();
    }
}

// Splits each quad a, b, c, d into triangles a, b, c and a, c, d. Without a source the vertices
// are taken in order, so the second quad gives 4, 5, 6, 4, 6, 7. A remainder of n / 4 is dropped,
// and the destination needs room for 6 * (n / 4) indices.
void GenericDynamicGeometryBuffer::GenerateQuadTriangleIndices(uint16_t* destination, const uint16_t* source,
                                                               uint32_t n)
{
    for (uint32_t k = 0; k < n / 4; ++k)
    {
        const uint32_t v = 4 * k;
        const uint16_t a = source != nullptr ? source[v] : uint16_t(v);
        const uint16_t b = source != nullptr ? source[v + 1] : uint16_t(v + 1);
        const uint16_t c = source != nullptr ? source[v + 2] : uint16_t(v + 2);
        const uint16_t d = source != nullptr ? source[v + 3] : uint16_t(v + 3);
        const uint16_t quad[6] = {a, b, c, a, c, d};
        std::copy(quad, quad + 6, destination + 6 * k);
    }
}

void GenericDynamicGeometryBuffer::ConvertQuadsToTriangles(const DynamicGeometryChunkHandle& handle)
{
    DynamicGeometryChunkRecord* record = Record(handle, false);
    const uint32_t n = record->indexed ? record->indexCount : record->vertexCount;
    if (n == 0)
        return;
    const uint32_t quads = n / 4;
    FrameTable& table = TableOf(handle);
    // Other chunks may have added indices since GetChunk, so the offset is taken again at the
    // present end.
    record->indexByteOffset = uint32_t(table.indices.Size() * 2);
    if (quads >= 1)
    {
        if (!GrowForChunk(table.indices, 6 * size_t(quads)))
            return;
        GenerateQuadTriangleIndices(table.indices.Data() + record->indexByteOffset / 2,
                                    record->indexed ? m_QuadScratch.Data() : nullptr, n);
    }
    record->topology = kTopologyTriangles;
    // With 1 to 3 elements there is no whole quad: the record becomes indexed with 0 indices,
    // which DrawChunk skips.
    record->indexCount = 6 * quads;
    record->indexed = true;
}

// Updates in place only when the size matches exactly, as UpdateBuffer gets no byte count; any
// other size replaces the buffer. If creation fails, buffer is null and capacity 0, so the next
// call starts afresh.
bool GenericDynamicGeometryBuffer::Upload(GfxBuffer*& buffer, uint32_t& capacity, uint32_t target, const void* data,
                                          uint32_t bytes)
{
    if (buffer != nullptr && capacity == bytes)
    {
        m_Device->UpdateBuffer(buffer, data, 0);
        return true;
    }
    if (buffer != nullptr)
        m_Device->DeleteBuffer(buffer);
    GfxBufferDesc desc;
    desc.size = bytes;
    desc.target = target;
    desc.mode = kDynamicMode;
    buffer = m_Device->CreateBuffer(desc, data, 0);
    capacity = buffer != nullptr ? bytes : 0;
    return buffer != nullptr;
}

void GenericDynamicGeometryBuffer::DrawChunk(const DynamicGeometryChunkHandle& handle, uint32_t channelMask, uint32_t,
                                             VertexDeclaration* declaration, const DynamicGeometryDrawRange* ranges,
                                             int32_t rangeCount)
{
    m_Device->FinishPendingJobChunk();
    const DynamicGeometryChunkRecord* found = Record(handle, false);
    if (found == nullptr || (found->indexed && found->indexCount == 0) || found->vertexCount == 0)
        return;
    const DynamicGeometryChunkRecord record = *found;
    const DynamicGeometryDrawRange whole{int32_t(record.stride), 0, int32_t(record.vertexCount), 0,
                                         int32_t(record.indexCount)};
    if (ranges == nullptr || rangeCount <= 0)
    {
        ranges = &whole;
        rangeCount = 1;
    }
    const FrameTable& table = TableOf(handle);
    // The first range's stride serves all ranges; the minimum of 1 keeps the division below from
    // dividing by zero.
    const uint32_t stride = uint32_t(std::max(ranges[0].vertexStride, 1));
    // Only this chunk's bytes are uploaded, so the positions in the ranges count from the chunk's
    // start, not the table's.
    if (!Upload(m_VertexBuffer, m_VertexCapacity, kVertexTarget, table.vertices.Data() + record.vertexByteOffset,
                record.stride * record.vertexCount))
        return;
    GfxBuffer* indexBuffer = nullptr;
    if (record.indexed)
    {
        if (!Upload(m_IndexBuffer, m_IndexCapacity, kIndexTarget, table.indices.Data() + record.indexByteOffset / 2,
                    record.indexCount * 2))
            return;
        indexBuffer = m_IndexBuffer;
    }
    const VertexStreamSource stream{m_VertexBuffer, stride};
    DynamicArray<DrawBuffersRange> draws(kMemTempAlloc);
    if (!draws.Resize(size_t(rangeCount)))
        return;
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        const DynamicGeometryDrawRange& range = ranges[i];
        DrawBuffersRange& draw = draws[size_t(i)];
        draw.topology = record.topology;
        draw.vertexCount = uint32_t(range.vertexCount);
        // Byte positions inside a vertex count as the next whole vertex.
        const uint32_t vertex = (uint32_t(range.firstVertex) + stride - 1) / stride;
        if (record.indexed)
        {
            // firstIndex is passed on as a byte position, and the start vertex goes into
            // baseVertex, so the stored indices need no change.
            draw.firstIndexByte = uint32_t(range.firstIndex);
            draw.indexCount = uint32_t(range.indexCount);
            draw.baseVertex = vertex;
        }
        else
            draw.firstVertex = vertex;
    }
    m_Device->DrawBuffers(indexBuffer, &stream, 1, draws.Data(), rangeCount, declaration, channelMask);
}

// Clears the main side table of the given frame and moves the render side on to the next. Given 6,
// it empties table 0 while main side frame 7 fills table 1, so it must run before frame 8 takes
// chunks from table 0 again.
void GenericDynamicGeometryBuffer::BeginFrame(int32_t frame)
{
    const uint32_t f = uint32_t(frame);
    m_Tables[f & 1u].Clear();
    s_RenderSide.frame.store((f + 1) & kFrameMask);
    // Numbering restarts together with the clearing of the render table, so sequence 0 again falls
    // on its first record.
    s_RenderSide.chunks.store(0);
    m_Tables[kRenderTable].Clear();
}
