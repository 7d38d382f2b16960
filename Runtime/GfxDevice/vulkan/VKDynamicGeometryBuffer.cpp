#include "Runtime/GfxDevice/vulkan/VKDynamicGeometryBuffer.h"

#include <algorithm>

#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Types/GfxBuffer.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryRecords.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"

namespace
{
constexpr uint32_t kVertexTarget = 1;
constexpr uint32_t kIndexTarget = 2;
// Streamed buffers: a write at the start of one the GPU may read renames it.
constexpr uint32_t kStreamedMode = 2;
constexpr int32_t kTopologyTriangles = 0;
constexpr int32_t kTopologyQuads = 2;

DynamicGeometryRecordLists<VKChunkRecord>& Lists()
{
    static auto* lists = new DynamicGeometryRecordLists<VKChunkRecord>();
    return *lists;
}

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
    return handle.sequence != -1 && handle.frameTag == m_Frame;
}

DynamicGeometryBufferVK::Side DynamicGeometryBufferVK::VertexSide()
{
    return {m_VertexBuffers, m_VertexBufferIndex, m_VertexPosition, m_VertexAreaSize, kVertexTarget};
}

DynamicGeometryBufferVK::Side DynamicGeometryBufferVK::IndexSide()
{
    return {m_IndexBuffers, m_IndexBufferIndex, m_IndexPosition, m_IndexAreaSize, kIndexTarget};
}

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
    return buffer != nullptr && buffer->GetDesc().size >= size;
}

void* DynamicGeometryBufferVK::BeginWrite(Side side, uint32_t size, uint32_t stride, GfxBuffer*& chunkBuffer)
{
    if (side.index == -1)
        side.index = 0;
    else
    {
        if (stride != 0)
            side.position = (side.position + stride - 1) / stride * stride;
        const GfxBuffer* current =
            size_t(side.index) < side.buffers.Size() ? side.buffers[size_t(side.index)] : nullptr;
        if (current != nullptr && uint64_t(side.position) + size >= current->GetDesc().size)
        {
            ++side.index;
            side.position = 0;
        }
    }
    if (!EnsureBuffer(side.buffers, side.index, std::max(size, side.areaSize), side.target))
        return nullptr;
    chunkBuffer = side.buffers[size_t(side.index)];
    return m_Device->BeginBufferWrite(chunkBuffer, side.position, size);
}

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
        record->vertexByteOffset = m_VertexPosition;
    }
    if (topology == kTopologyQuads && maxIndices != 0)
    {
        // Quads are drawn as two triangles each: the indices written become
        // triangle indices when the chunk is released.
        m_QuadScratch.assign(size_t(maxIndices), 0);
        handle->indexData = m_QuadScratch.data();
    }
    else if (maxIndices != 0)
    {
        handle->indexData = BeginWrite(IndexSide(), uint32_t(maxIndices) * 2, 2, record->indexBuffer);
        record->indexByteOffset = m_IndexPosition;
    }
    const bool ok =
        (vertexBytes == 0 || handle->vertexData != nullptr) && (maxIndices == 0 || handle->indexData != nullptr);
    if (!ok)
    {
        if (handle->vertexData != nullptr)
            m_Device->EndBufferWrite(record->vertexBuffer, 0);
        if (handle->indexData != nullptr && record->indexBuffer != nullptr)
            m_Device->EndBufferWrite(record->indexBuffer, 0);
        record->vertexCount = record->indexCount = 0;
        handle->vertexData = handle->indexData = nullptr;
    }
    return ok;
}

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
        m_VertexPosition += bytes;
    }
    if (record->topology == kTopologyQuads)
    {
        // Each quad (a, b, c, d) becomes the triangles (a, b, c) and (a, c, d);
        // an unindexed chunk's quads are its vertices four by four.
        const uint32_t corners = record->indexed ? record->indexCount : record->vertexCount;
        const uint32_t quads = corners / 4;
        record->topology = kTopologyTriangles;
        record->indexed = quads > 0;
        record->indexCount = 6 * quads;
        const bool written =
            !m_QuadScratch.empty() && handle.indexData == m_QuadScratch.data() && corners <= m_QuadScratch.size();
        const uint16_t* source = written ? m_QuadScratch.data() : nullptr;
        if (quads > 0)
        {
            uint16_t* out = static_cast<uint16_t*>(BeginWrite(IndexSide(), 12 * quads, 2, record->indexBuffer));
            record->indexByteOffset = m_IndexPosition;
            if (out == nullptr)
                record->indexCount = 0;
            else
            {
                for (uint32_t q = 0; q < quads; ++q)
                {
                    const uint32_t v = 4 * q;
                    const uint16_t a = source != nullptr ? source[v] : uint16_t(v);
                    const uint16_t b = source != nullptr ? source[v + 1] : uint16_t(v + 1);
                    const uint16_t c = source != nullptr ? source[v + 2] : uint16_t(v + 2);
                    const uint16_t d = source != nullptr ? source[v + 3] : uint16_t(v + 3);
                    const uint16_t triangles[6] = {a, b, c, a, c, d};
                    std::copy(triangles, triangles + 6, out + 6 * q);
                }
                m_Device->EndBufferWrite(record->indexBuffer, 12 * quads);
                m_IndexPosition += 12 * quads;
            }
        }
        std::vector<uint16_t>().swap(m_QuadScratch);
        return;
    }
    if (record->indexBuffer != nullptr && handle.indexData != nullptr)
    {
        m_Device->EndBufferWrite(record->indexBuffer, record->indexCount * 2);
        m_IndexPosition += record->indexCount * 2;
    }
}

void DynamicGeometryBufferVK::DrawChunk(const DynamicGeometryChunkHandle& handle, uint32_t channelMask, uint32_t,
                                        VertexDeclaration* declaration, const DynamicGeometryDrawRange* ranges,
                                        int32_t rangeCount)
{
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
    const uint32_t stride = std::max(record.stride, 1u);
    const VertexStreamSource stream{record.vertexBuffer, stride};
    DynamicArray<DrawBuffersRange> draws(kMemTempAlloc);
    if (!draws.Resize(size_t(rangeCount)))
        return;
    for (int32_t i = 0; i < rangeCount; ++i)
    {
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
            draw.baseVertex = vertex;
        }
        else
            draw.firstVertex = vertex;
    }
    m_Device->DrawBuffers(record.indexed ? record.indexBuffer : nullptr, &stream, 1, draws.Data(), rangeCount,
                          declaration, channelMask);
}

void DynamicGeometryBufferVK::BeginFrame(int32_t frame)
{
    Lists().BeginFrame(frame);
    m_Frame = frame;
    if (m_VertexBufferIndex != -1)
        m_VertexBufferIndex = 0;
    if (m_IndexBufferIndex != -1)
        m_IndexBufferIndex = 0;
    m_VertexPosition = 0;
    m_IndexPosition = 0;
}
