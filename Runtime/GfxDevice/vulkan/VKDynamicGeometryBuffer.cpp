/*
 * Hands out vertex and index memory for geometry written during a frame and later draws it from
 * shared streamed buffers. GetChunk reserves space at the current write position, ReleaseChunk
 * closes the writes and returns the unused tail, and DrawChunk turns the chunk's record into draw
 * ranges. The vertex and index sides each keep a list of buffers, a current index and a byte
 * position, and both go through BeginWrite. Indexed quads take a detour through CPU scratch memory
 * and reach an index buffer as triangles on release. A new frame rewinds both positions, so the
 * buffers are reused and not created again.
 */
#include "Runtime/GfxDevice/vulkan/VKDynamicGeometryBuffer.h"

#include <algorithm>
#include <numeric>

#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Types/GfxBuffer.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryRecords.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceBatching.h"

namespace
{
constexpr uint32_t kVertexTarget = 1;
constexpr uint32_t kIndexTarget = 2;
// Streamed buffers: a write at the start of one the GPU may read renames it.
constexpr uint32_t kStreamedMode = 2;
constexpr int32_t kTopologyTriangles = 0;
constexpr int32_t kTopologyQuads = 2;

// One set of record lists serves every instance. It is allocated on first use and never deleted,
// so no static destructor can remove it while a buffer is still in use at exit.
DynamicGeometryRecordLists<VKChunkRecord>& Lists()
{
    static auto* lists = new DynamicGeometryRecordLists<VKChunkRecord>();
    return *lists;
}

// Gives 1 for 0, 4 for 3 and 4 for 4. Above 0x80000000 the result stops at 0x80000000, which is
// smaller than the value, so a caller has to compare the size it got with the one it needs.
uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result;
}
} // namespace

DynamicGeometryBufferVK::DynamicGeometryBufferVK(GfxDevice* device, uint32_t vertexAreaSize, uint32_t indexAreaSize)
    : m_Device(device), m_VertexBuffers(kMemDefault), m_IndexBuffers(kMemDefault), m_VertexAreaSize(vertexAreaSize),
      m_IndexAreaSize(indexAreaSize)
{
    m_VertexBuffers.Reserve(8);
    m_IndexBuffers.Reserve(8);
    Lists();
}

// The buffers are deleted through m_Device, so the device has to outlive this object.
DynamicGeometryBufferVK::~DynamicGeometryBufferVK()
{
    for (GfxBuffer* buffer : m_VertexBuffers)
        m_Device->DeleteBuffer(buffer);
    for (GfxBuffer* buffer : m_IndexBuffers)
        m_Device->DeleteBuffer(buffer);
}

VKChunkRecord* DynamicGeometryBufferVK::GetChunkRecord(const DynamicGeometryChunkHandle& handle, bool create)
{
    return Lists().Get(handle, create);
}

bool DynamicGeometryBufferVK::IsHandleValid(const DynamicGeometryChunkHandle& handle) const
{
    // A handle counts only in the frame it was tagged with; once RestartWrites moves m_Frame on,
    // older handles fail here.
    return handle.sequence != -1 && handle.frameTag == m_Frame;
}

// BeginWrite and GiveBackTail work on either side through this bundle. GetChunk reads the position
// members after those calls, so changes made through a Side have to reach the members themselves.
DynamicGeometryBufferVK::Side DynamicGeometryBufferVK::VertexSide()
{
    return {m_VertexBuffers, m_VertexBufferIndex, m_VertexPosition, m_VertexAreaSize, kVertexTarget};
}

DynamicGeometryBufferVK::Side DynamicGeometryBufferVK::IndexSide()
{
    return {m_IndexBuffers, m_IndexBufferIndex, m_IndexPosition, m_IndexAreaSize, kIndexTarget};
}

// Makes sure the slot at index holds a buffer of at least size bytes. A missing slot is filled
// with null first, and a buffer that is too small is deleted and replaced by one rounded up to a
// power of two: a request for 100000 bytes asks for 131072.
bool DynamicGeometryBufferVK::EnsureBuffer(DynamicArray<GfxBuffer*>& buffers, int32_t index, uint32_t size,
                                           uint32_t target)
{
    const uint32_t wanted = NextPowerOfTwo(size);
    GfxBufferDesc desc;
    desc.size = wanted;
    desc.target = target;
    desc.mode = kStreamedMode;
    desc.extra[0] = 1;
    while (buffers.Size() <= size_t(index))
        buffers.PushBack(nullptr);
    GfxBuffer*& buffer = buffers[size_t(index)];
    if (buffer != nullptr && buffer->GetDesc().size < size)
    {
        m_Device->DeleteBuffer(buffer);
        buffer = nullptr;
    }
    if (buffer == nullptr)
        buffer = m_Device->CreateBuffer(desc, nullptr, 0);
    // Covers both a failed creation and a size beyond what the rounding can reach.
    return buffer != nullptr && buffer->GetDesc().size >= size;
}

// Opens a write of size bytes at the side's position and reports the buffer used. It aligns the
// position but does not advance it; the caller records the position as the chunk's offset and then
// adds the size. Null means that no buffer was large enough or that the device refused the write.
void* DynamicGeometryBufferVK::BeginWrite(Side side, uint32_t size, uint32_t stride, GfxBuffer*& chunkBuffer)
{
    // An index of -1 marks a side that has never been written; its position is still 0 and needs
    // no alignment.
    if (side.index == -1)
        side.index = 0;
    else
    {
        // Rounds up to a multiple of the stride, which need not be a power of two: position 100
        // with stride 12 becomes 108. DrawChunk addresses the chunk in whole vertices and depends
        // on this.
        if (stride != 0)
            side.position = (side.position + stride - 1) / stride * stride;
        const GfxBuffer* current =
            size_t(side.index) < side.buffers.Size() ? side.buffers[size_t(side.index)] : nullptr;
        // The sum is taken in 64 bits so that it cannot wrap. A chunk that would end exactly at
        // the buffer's end also moves on: 768 + 256 in a buffer of 1024 bytes starts the next
        // buffer at 0.
        if (current != nullptr && uint64_t(side.position) + size >= current->GetDesc().size)
        {
            ++side.index;
            side.position = 0;
        }
    }
    // The area size is the minimum for a buffer, so small chunks share one, while a chunk larger
    // than the area gets a buffer sized for itself.
    if (!EnsureBuffer(side.buffers, side.index, std::max(size, side.areaSize), side.target))
        return nullptr;
    chunkBuffer = side.buffers[size_t(side.index)];
    return m_Device->BeginBufferWrite(chunkBuffer, side.position, size);
}

// Moves the position back over the bytes a chunk reserved but did not use. With start 0, 1200
// bytes reserved and 480 used, the position drops from 1200 to 480.
void DynamicGeometryBufferVK::GiveBackTail(Side side, const GfxBuffer* buffer, uint32_t start, uint32_t reserved,
                                           uint32_t used)
{
    const bool current =
        side.index >= 0 && size_t(side.index) < side.buffers.Size() && side.buffers[size_t(side.index)] == buffer;
    // If another chunk has been placed behind this one, the position no longer equals the end of
    // the reservation and must stay, or the next write would overlap that chunk.
    if (current && side.position == start + reserved)
        side.position = start + std::min(used, reserved);
}

std::deque<DynamicGeometryBufferVK::QuadScratch>::iterator
DynamicGeometryBufferVK::FindQuadScratch(const DynamicGeometryChunkHandle& handle)
{
    return std::find_if(m_QuadScratch.begin(), m_QuadScratch.end(),
                        [&](const QuadScratch& scratch)
                        { return scratch.sequence == handle.sequence && scratch.frameTag == handle.frameTag; });
}

// Reserves room for the largest counts the caller may write and fills in the handle's pointers. A
// chunk counts as indexed when maxIndices is not 0. On failure both pointers are null and the
// counts are zero, so DrawChunk skips the record.
bool DynamicGeometryBufferVK::GetChunk(int32_t vertexStride, int32_t maxVertices, int32_t maxIndices, int32_t topology,
                                       DynamicGeometryChunkHandle* handle)
{
    VKChunkRecord* record = Lists().BeginChunk(handle, m_Frame, vertexStride, maxVertices, maxIndices);
    if (record == nullptr)
        return false;
    record->indexed = maxIndices != 0;
    record->stride = uint32_t(vertexStride);
    record->vertexCount = uint32_t(maxVertices);
    record->indexCount = uint32_t(maxIndices);
    record->topology = topology;
    const uint32_t vertexBytes = uint32_t(vertexStride) * uint32_t(maxVertices);
    if (vertexBytes != 0)
    {
        handle->vertexData = BeginWrite(VertexSide(), vertexBytes, record->stride, record->vertexBuffer);
        if (handle->vertexData != nullptr)
        {
            // Read after BeginWrite, which may have aligned the position or gone to another
            // buffer, and before the position advances.
            record->vertexByteOffset = m_VertexPosition;
            record->vertexBytesReserved = vertexBytes;
            m_VertexPosition += vertexBytes;
        }
    }
    // A handle asked for again in its frame starts its quad indices anew.
    auto scratch = FindQuadScratch(*handle);
    if (scratch != m_QuadScratch.end())
        m_QuadScratch.erase(scratch);
    if (topology == kTopologyQuads && maxIndices != 0)
    {
        // Quads are drawn as two triangles each: the indices written become
        // triangle indices when the chunk is released.
        m_QuadScratch.push_back({handle->sequence, handle->frameTag, std::vector<uint16_t>(size_t(maxIndices), 0)});
        // The pointer stays good when further quad chunks open, since adding to the end of a deque
        // does not move its existing elements.
        handle->indexData = m_QuadScratch.back().indices.data();
    }
    else if (maxIndices != 0)
    {
        const uint32_t indexBytes = uint32_t(maxIndices) * 2;
        handle->indexData = BeginWrite(IndexSide(), indexBytes, 2, record->indexBuffer);
        if (handle->indexData != nullptr)
        {
            record->indexByteOffset = m_IndexPosition;
            record->indexBytesReserved = indexBytes;
            m_IndexPosition += indexBytes;
        }
    }
    const bool ok =
        (vertexBytes == 0 || handle->vertexData != nullptr) && (maxIndices == 0 || handle->indexData != nullptr);
    if (!ok)
    {
        if (handle->vertexData != nullptr)
            m_Device->EndBufferWrite(record->vertexBuffer, 0);
        // Quad indices live in scratch memory with no buffer write to end, hence the second test.
        if (handle->indexData != nullptr && record->indexBuffer != nullptr)
            m_Device->EndBufferWrite(record->indexBuffer, 0);
        record->vertexCount = record->indexCount = 0;
        handle->vertexData = handle->indexData = nullptr;
    }
    return ok;
}

// Closes the chunk's writes with the counts really used. Negative counts become 0 and larger ones
// are cut to what GetChunk reserved: 100 vertices of 12 bytes reserved and 40 used leave 480
// bytes.
void DynamicGeometryBufferVK::ReleaseChunk(const DynamicGeometryChunkHandle& handle, int32_t verticesUsed,
                                           int32_t indicesUsed)
{
    VKChunkRecord* record = GetChunkRecord(handle, false);
    if (record == nullptr)
        return;
    record->vertexCount = std::min(uint32_t(std::max(verticesUsed, 0)), record->vertexCount);
    record->indexCount = std::min(uint32_t(std::max(indicesUsed, 0)), record->indexCount);
    if (record->vertexBuffer != nullptr && handle.vertexData != nullptr)
    {
        const uint32_t bytes = record->vertexCount * record->stride;
        m_Device->EndBufferWrite(record->vertexBuffer, bytes);
        GiveBackTail(VertexSide(), record->vertexBuffer, record->vertexByteOffset, record->vertexBytesReserved, bytes);
        record->vertexBytesReserved = bytes;
    }
    // The vertex count is already clamped at this point, and ReleaseQuads needs that for unindexed
    // quads.
    if (record->topology == kTopologyQuads)
    {
        ReleaseQuads(handle, *record);
        return;
    }
    if (record->indexBuffer != nullptr && handle.indexData != nullptr)
    {
        const uint32_t bytes = record->indexCount * 2;
        m_Device->EndBufferWrite(record->indexBuffer, bytes);
        GiveBackTail(IndexSide(), record->indexBuffer, record->indexByteOffset, record->indexBytesReserved, bytes);
        record->indexBytesReserved = bytes;
    }
}

// Index space for quads is taken only here, once the number of quads is known, so nothing has to
// be given back afterwards.
void DynamicGeometryBufferVK::ReleaseQuads(const DynamicGeometryChunkHandle& handle, VKChunkRecord& record)
{
    // Each quad (a, b, c, d) becomes the triangles (a, b, c) and (a, c, d);
    // an unindexed chunk's quads are its vertices four by four.
    const uint32_t corners = record.indexed ? record.indexCount : record.vertexCount;
    // Left-over corners are dropped: 10 corners give 2 quads, hence 12 indices or 24 bytes.
    const uint32_t quads = corners / 4;
    record.topology = kTopologyTriangles;
    record.indexed = quads > 0;
    record.indexCount = 6 * quads;
    const auto scratch = FindQuadScratch(handle);
    // The scratch indices are used only if the handle still points at them and they cover all
    // corners; otherwise the corners are numbered 0, 1, 2 and so on.
    const bool written = scratch != m_QuadScratch.end() && !scratch->indices.empty() &&
                         handle.indexData == scratch->indices.data() && corners <= scratch->indices.size();
    const uint16_t* source = written ? scratch->indices.data() : nullptr;
    if (quads > 0)
    {
        uint16_t* out = static_cast<uint16_t*>(BeginWrite(IndexSide(), 12 * quads, 2, record.indexBuffer));
        record.indexByteOffset = m_IndexPosition;
        // With indexed set and a count of 0, DrawChunk leaves the chunk out.
        if (out == nullptr)
            record.indexCount = 0;
        else
        {
            std::vector<uint16_t> sequence(source == nullptr ? size_t(4 * quads) : size_t(0));
            std::iota(sequence.begin(), sequence.end(), uint16_t(0));
            ExpandQuadIndices(source != nullptr ? source : sequence.data(), int32_t(4 * quads), out);
            m_Device->EndBufferWrite(record.indexBuffer, 12 * quads);
            m_IndexPosition += 12 * quads;
            record.indexBytesReserved = 12 * quads;
        }
    }
    // Erased last because source points into the scratch entry until the indices are expanded.
    if (scratch != m_QuadScratch.end())
        m_QuadScratch.erase(scratch);
}

// Draws the given ranges of a released chunk, or the whole chunk when there are none. A record
// without a vertex buffer, vertices or the indices it needs draws nothing.
void DynamicGeometryBufferVK::DrawChunk(const DynamicGeometryChunkHandle& handle, uint32_t channelMask, uint32_t,
                                        VertexDeclaration* declaration, const DynamicGeometryDrawRange* ranges,
                                        int32_t rangeCount)
{
    // A chunk that geometry jobs fill is drawn once they are done and it is closed.
    m_Device->FinishPendingJobChunk();
    const VKChunkRecord* found = GetChunkRecord(handle, false);
    if (found == nullptr || found->vertexBuffer == nullptr || found->vertexCount == 0 ||
        (found->indexed && (found->indexCount == 0 || found->indexBuffer == nullptr)))
        return;
    const VKChunkRecord record = *found;
    const DynamicGeometryDrawRange whole{int32_t(record.stride), 0, int32_t(record.vertexCount), 0,
                                         int32_t(record.indexCount)};
    if (ranges == nullptr || rangeCount <= 0)
    {
        ranges = &whole;
        rangeCount = 1;
    }
    // A chunk of several writers' vertices has their common multiple as its
    // stride; its ranges give each writer's own.
    const uint32_t stride = ranges[0].vertexStride > 0 ? uint32_t(ranges[0].vertexStride) : std::max(record.stride, 1u);
    // One stream serves all draws of the call, and its stride comes from the first range alone, so
    // the ranges of one call need a common stride.
    const VertexStreamSource stream{record.vertexBuffer, stride};
    DynamicArray<DrawBuffersRange> draws(kMemTempAlloc);
    if (!draws.Resize(size_t(rangeCount)))
        return;
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        // The range's firstVertex and firstIndex are added to byte offsets, so they are bytes and
        // not element counts. With the chunk at byte 108, firstVertex 24 and stride 12, the draw
        // starts at vertex (108 + 24 + 11) / 12 = 11.
        const DynamicGeometryDrawRange& range = ranges[i];
        DrawBuffersRange& draw = draws[size_t(i)];
        draw.topology = record.topology;
        draw.vertexCount = uint32_t(std::max(range.vertexCount, 0));
        // The chunk's start in whole vertices of its stride.
        const uint32_t vertex =
            (record.vertexByteOffset + uint32_t(std::max(range.firstVertex, 0)) + stride - 1) / stride;
        if (record.indexed)
        {
            draw.firstIndexByte = uint32_t(std::max(range.firstIndex, 0)) + record.indexByteOffset;
            draw.indexCount = uint32_t(std::max(range.indexCount, 0));
            // Indices count from the start of the range's vertices, and the base vertex shifts
            // them to their place in the shared buffer.
            draw.baseVertex = vertex;
        }
        else
            draw.firstVertex = vertex;
    }
    m_Device->DrawBuffers(record.indexed ? record.indexBuffer : nullptr, &stream, 1, draws.Data(), rangeCount,
                          declaration, channelMask);
}

// Advances the shared record lists as well as this buffer. Starting frame 8 drops quad scratch
// tagged 6 and keeps that tagged 7.
void DynamicGeometryBufferVK::BeginFrame(int32_t frame)
{
    Lists().BeginFrame(frame);
    // Open quad chunks go with their records: the frameless ones and those of
    // the frame's parity.
    std::erase_if(m_QuadScratch, [&](const QuadScratch& scratch)
                  { return scratch.frameTag < 0 || (scratch.frameTag & 1) == (frame & 1); });
    RestartWrites(frame);
}

// Moves this buffer to a frame without touching the shared record lists. A repeated call for the
// same frame must do nothing, since rewinding would let new chunks overwrite those already placed.
void DynamicGeometryBufferVK::FollowFrame(int32_t frame)
{
    if (frame == m_Frame)
        return;
    // Whatever this buffer still holds open belongs to an earlier frame.
    m_QuadScratch.clear();
    RestartWrites(frame);
}

// Goes back to the first buffer of each side and keeps the buffers for reuse. An index of -1 is
// left alone, so the first write is still recognised. Starting again at byte 0 is also what makes
// a streamed buffer be renamed while the GPU may still read it.
void DynamicGeometryBufferVK::RestartWrites(int32_t frame)
{
    m_Frame = frame;
    if (m_VertexBufferIndex != -1)
        m_VertexBufferIndex = 0;
    if (m_IndexBufferIndex != -1)
        m_IndexBufferIndex = 0;
    m_VertexPosition = 0;
    m_IndexPosition = 0;
}
