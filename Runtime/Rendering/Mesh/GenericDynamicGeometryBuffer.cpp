#include "Runtime/Rendering/Mesh/GenericDynamicGeometryBuffer.h"

#include <algorithm>
#include <new>

#include "Runtime/GfxDevice/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
constexpr uint32_t kVertexTarget = 1;
constexpr uint32_t kIndexTarget = 2;
constexpr uint32_t kDynamicMode = 1;

[[maybe_unused]] const int s_Maker = (SetGenericDynamicGeometryBufferMaker(&GenericDynamicGeometryBuffer::Create), 0);
} // namespace

DynamicGeometryBuffer* GenericDynamicGeometryBuffer::Create(GfxDevice* device, int32_t, int32_t, int32_t)
{
    return device != nullptr ? new (std::nothrow) GenericDynamicGeometryBuffer(device) : nullptr;
}

GenericDynamicGeometryBuffer::GenericDynamicGeometryBuffer(GfxDevice* device)
    : m_Device(device), m_Vertices(kMemGfxDevice), m_Indices(kMemGfxDevice)
{
}

GenericDynamicGeometryBuffer::~GenericDynamicGeometryBuffer()
{
    if (m_VertexBuffer != nullptr)
        m_Device->DeleteBuffer(m_VertexBuffer);
    if (m_IndexBuffer != nullptr)
        m_Device->DeleteBuffer(m_IndexBuffer);
}

bool GenericDynamicGeometryBuffer::GetChunk(int32_t vertexStride, int32_t maxVertices, int32_t maxIndices,
                                            int32_t primitive, DynamicGeometryChunkHandle* outChunk)
{
    if (outChunk == nullptr || vertexStride <= 0 || maxVertices <= 0 || maxIndices < 0 ||
        size_t(vertexStride) * size_t(maxVertices) > 0xFFFFFFFFu)
        return false;
    if (!m_Vertices.Resize(size_t(vertexStride) * size_t(maxVertices)) || !m_Indices.Resize(size_t(maxIndices)))
        return false;
    m_Stride = vertexStride;
    m_Primitive = primitive;
    m_VerticesUsed = 0;
    m_IndicesUsed = 0;
    outChunk->vertexData = m_Vertices.Data();
    outChunk->indexData = maxIndices > 0 ? m_Indices.Data() : nullptr;
    outChunk->sequence = ++m_Sequence;
    outChunk->frameTag = m_Frame;
    return true;
}

void GenericDynamicGeometryBuffer::ReleaseChunk(const DynamicGeometryChunkHandle&, int32_t verticesUsed,
                                                int32_t indicesUsed)
{
    // Never more than the chunk holds.
    m_VerticesUsed = std::clamp(verticesUsed, 0, m_Stride > 0 ? int32_t(m_Vertices.Size()) / m_Stride : 0);
    m_IndicesUsed = std::clamp(indicesUsed, 0, int32_t(m_Indices.Size()));
}

bool GenericDynamicGeometryBuffer::Upload(GfxBuffer*& buffer, uint32_t& capacity, uint32_t target, const void* data,
                                          uint32_t bytes)
{
    if (buffer != nullptr && capacity >= bytes)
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

void GenericDynamicGeometryBuffer::DrawChunk(const DynamicGeometryChunkHandle&, uint32_t channelMask, uint32_t,
                                             VertexDeclaration* declaration, const DynamicGeometryDrawRange* ranges,
                                             int32_t rangeCount)
{
    m_Device->FinishPendingJobChunk();
    if (m_VerticesUsed == 0)
        return;
    const uint32_t vertexBytes = uint32_t(m_VerticesUsed) * uint32_t(m_Stride);
    if (!Upload(m_VertexBuffer, m_VertexCapacity, kVertexTarget, m_Vertices.Data(), vertexBytes))
        return;
    GfxBuffer* indexBuffer = nullptr;
    if (m_IndicesUsed > 0 &&
        Upload(m_IndexBuffer, m_IndexCapacity, kIndexTarget, m_Indices.Data(), uint32_t(m_IndicesUsed) * 2))
        indexBuffer = m_IndexBuffer;
    const DynamicGeometryDrawRange whole{m_Stride, 0, m_VerticesUsed, 0, indexBuffer != nullptr ? m_IndicesUsed : 0};
    if (ranges == nullptr || rangeCount <= 0)
    {
        ranges = &whole;
        rangeCount = 1;
    }
    const VertexStreamSource stream{m_VertexBuffer, uint32_t(m_Stride)};
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        DrawBuffersRange draw;
        draw.topology = m_Primitive;
        draw.firstIndexByte = uint32_t(ranges[i].firstIndex) * 2;
        draw.indexCount = indexBuffer != nullptr ? uint32_t(ranges[i].indexCount) : 0;
        draw.firstVertex = uint32_t(ranges[i].firstVertex);
        draw.vertexCount = uint32_t(ranges[i].vertexCount);
        m_Device->DrawBuffers(indexBuffer, &stream, 1, &draw, 1, declaration, channelMask);
    }
}

void GenericDynamicGeometryBuffer::BeginFrame(int32_t frame)
{
    m_Frame = frame + 1;
}
