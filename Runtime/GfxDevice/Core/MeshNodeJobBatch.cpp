// Dynamic batches of mesh nodes built by graphics jobs: the run is cut into
// records of up to 64 nodes, one chunk is reserved for a draw group of
// records, and each job transforms and copies its record's nodes into it.
#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/MeshNodeBatch.h"

namespace
{
constexpr int kNodesPerRecord = 64;
constexpr int kRecordsPerGroup = 88;
constexpr uint32_t kGroupIndexLimit = 32000;

// The inputs of one job, fixed in size.
struct NodeBatchJobRecord
{
    uint32_t flags[kNodesPerRecord];
    Matrix4x4f world[kNodesPerRecord];
    // Kept alive by the references the builder takes.
    const DynamicBatchVertexSource* sources[kNodesPerRecord];
    const uint16_t* indices[kNodesPerRecord];
    int32_t indexCount[kNodesPerRecord];
    int32_t firstVertex[kNodesPerRecord];
    int32_t vertexCount[kNodesPerRecord];
    int32_t topology;
    int32_t baseVertex;
    uint32_t channelMask;
    int32_t nodeCount;
    int32_t stride;
    // The last index the preceding node of the draw group writes: strips join
    // to it without reading another job's output.
    uint16_t joinIndex;
};

struct JobBlockHeader
{
    DynamicBatchItem* items;
    NodeBatchJobRecord* records;
};

// Default (format, dimension) of channels the batch writes for meshes without them.
const MeshChannel kDefaultFormats[8] = {{0, 0, 0, 3}, {0, 0, 0, 3}, {0, 0, 2, 4}, {0, 0, 0, 2},
                                        {0, 0, 0, 2}, {0, 0, 0, 2}, {0, 0, 0, 2}, {0, 0, 0, 4}};

int32_t ComputeBatchChannelLayout(uint32_t meshChannels, const MeshChannel formats[8], uint32_t fillChannels,
                                  DynamicVertexLayout& layout)
{
    memset(&layout, 0, sizeof(layout));
    int32_t offset = 0;
    for (int c = 0; c < 8; ++c)
    {
        const bool fromMesh = (meshChannels & (1u << c)) != 0;
        if (!fromMesh && (fillChannels & (1u << c)) == 0)
            continue;
        const MeshChannel& source = fromMesh ? formats[c] : kDefaultFormats[c];
        layout.channels[c][0] = 0;
        layout.channels[c][1] = uint8_t(offset);
        layout.channels[c][2] = source.format;
        layout.channels[c][3] = source.dimension;
        offset += GetMeshChannelFormatSize(source.format) * source.dimension;
    }
    layout.stride = offset;
    return offset;
}

void DynamicBatchNodesJob(void* data, unsigned index)
{
    const JobBlockHeader* header = static_cast<const JobBlockHeader*>(data);
    const DynamicBatchItem& item = header->items[index];
    const NodeBatchJobRecord& record = header->records[index];
    if (item.vertices == nullptr || item.indices == nullptr)
        return;
    const bool quads = record.topology == kTopologyQuads;
    const bool strip = record.topology == kTopologyTriangleStrip;
    int32_t largest = 0;
    for (int32_t k = 0; quads && k < record.nodeCount; ++k)
        largest = std::max(largest, record.indexCount[k] / 4 * 6);
    uint16_t* expanded = nullptr;
    if (largest > 0)
    {
        expanded = static_cast<uint16_t*>(
            LabelAlloc(size_t(largest) * sizeof(uint16_t), 4, kMemTempAlloc, 0, __FILE__, __LINE__));
        if (expanded == nullptr)
            return;
    }
    uint8_t* vertices = static_cast<uint8_t*>(item.vertices);
    uint16_t* indices = item.indices;
    int32_t v = record.baseVertex;
    uint16_t last = record.joinIndex;
    DynamicBatchVertexCopyInterface& copy = DynamicBatchVertexCopySeam().Get();
    for (int32_t k = 0; k < record.nodeCount; ++k)
    {
        int32_t n = 0;
        if (record.indices[k] != nullptr)
        {
            const uint16_t* source = record.indices[k];
            int32_t count = record.indexCount[k];
            if (quads)
            {
                count = ExpandQuadIndices(source, count, expanded);
                source = expanded;
            }
            n = CopyRebasedIndices(source, count, record.firstVertex[k], v, strip, last, indices);
            if (n > 0)
                last = indices[n - 1];
        }
        const int32_t w = copy.CopyVertices(record.sources[k], record.channelMask, vertices, record.world[k],
                                            record.firstVertex[k], record.vertexCount[k], record.flags[k], -1);
        vertices += size_t(w) * size_t(record.stride);
        indices += n;
        v += w;
    }
    LabelFree(expanded, kMemTempAlloc);
}

void FreeJobBlock(void* data)
{
    LabelFree(data, kMemTempJobAlloc);
}

struct GroupBuilder
{
    JobBlockHeader* header;
    int32_t opened = 0;
    bool recordOpen = false;
    uint32_t vertices = 0;
    uint32_t indices = 0;
    uint16_t lastIndex = 0;
};

JobBlockHeader* AllocateJobBlock(int32_t records)
{
    const size_t itemsOffset = sizeof(JobBlockHeader);
    const size_t recordsOffset = (itemsOffset + size_t(records) * sizeof(DynamicBatchItem) + 15) & ~size_t(15);
    const size_t size = recordsOffset + size_t(records) * sizeof(NodeBatchJobRecord);
    uint8_t* block = static_cast<uint8_t*>(LabelAlloc(size, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    if (block == nullptr)
        return nullptr;
    JobBlockHeader* header = reinterpret_cast<JobBlockHeader*>(block);
    header->items = reinterpret_cast<DynamicBatchItem*>(block + itemsOffset);
    header->records = reinterpret_cast<NodeBatchJobRecord*>(block + recordsOffset);
    return header;
}

void CloseRecord(GroupBuilder& group, int32_t stride)
{
    const NodeBatchJobRecord& record = group.header->records[group.opened - 1];
    int32_t vertices = 0;
    for (int32_t k = 0; k < record.nodeCount; ++k)
        vertices += record.vertexCount[k];
    DynamicBatchItem& item = group.header->items[group.opened - 1];
    item = DynamicBatchItem{nullptr, nullptr, vertices, item.indexCount, stride};
    group.recordOpen = false;
}
} // namespace

void DynamicBatchMeshNodes(GfxDevice& device, MeshNodeSource& queue, const RenderNodePair* pairs, int32_t count,
                           uint32_t mask, uint32_t meshChannels, const MeshChannel formats[8], int32_t topology)
{
    if (DynamicBatchVertexCopySeam().Installed() == nullptr)
    {
        // Without the mesh code's vertex copy the nodes are drawn one by one.
        for (int32_t i = 0; i < count; ++i)
        {
            device.SetWorldMatrixAndType(&queue.GetWorldMatrix(pairs[i].node), queue.GetTransformFlags(pairs[i].node));
            queue.DrawSingle(pairs[i].node, mask, pairs[i].subset);
        }
        return;
    }
    device.SetCurrentBatchKind(2);
    DynamicGeometryBuffer* buffer = device.GetDynamicGeometryBuffer();
    const uint32_t fill = GetGraphicsCaps().requiredVertexChannels & mask & ~meshChannels;
    const uint32_t baseFlags =
        ((fill & 2u) ? 1u : 0u) | ((fill & 4u) ? 2u : 0u) | ((fill & 8u) ? 4u : 0u) | ((fill & 0x80u) ? 8u : 0u);
    DynamicVertexLayout layout;
    const int32_t stride = ComputeBatchChannelLayout(meshChannels, formats, fill, layout);
    VertexDeclaration* declaration = GetDynamicVertexDeclaration(device, layout, mask);
    const int workers = std::max(GetJobWorkerCount(), 1);
    const uint32_t budget = std::max<uint32_t>(kGroupIndexLimit / uint32_t(workers), 4000);
    const bool quads = topology == kTopologyQuads;
    const bool strip = topology == kTopologyTriangleStrip;
    DynamicArray<RefCounted*> references(kMemTempAlloc);
    references.Reserve(size_t(count));

    int32_t next = 0;
    while (next < count && buffer != nullptr)
    {
        const int32_t m = std::min(count - next, kRecordsPerGroup);
        GroupBuilder group{AllocateJobBlock(m)};
        if (group.header == nullptr)
            break;
        // The group ends after the node that opened its last allowed record.
        for (; next < count && group.opened < m; ++next)
        {
            const MeshNodeMeshData* shared = nullptr;
            const MeshNodeMeshData* additional = nullptr;
            queue.GetNodeMeshData(pairs[next].node, &shared, &additional);
            if (shared == nullptr || shared->submeshCount <= 0)
                continue;
            const SubMeshInfo& submesh = ClampedSubMesh(*shared, pairs[next].subset);
            const int32_t c = quads ? int32_t(submesh.indexCount) / 4 * 6 : int32_t(submesh.indexCount);
            const bool hasIndices = shared->indexBytes > submesh.firstByte;
            // Reserve the joins and odd-run repeats the index copy adds.
            const int32_t reserved = hasIndices ? MaxRebasedIndexCount(c, group.vertices > 0, strip) : 0;
            if (group.recordOpen && group.indices + uint32_t(reserved) >= kGroupIndexLimit)
                break;
            if (!group.recordOpen)
            {
                NodeBatchJobRecord& record = group.header->records[group.opened];
                record.baseVertex = int32_t(group.vertices);
                record.nodeCount = 0;
                record.joinIndex = group.lastIndex;
                group.header->items[group.opened].indexCount = 0;
                ++group.opened;
                group.recordOpen = true;
            }
            NodeBatchJobRecord& record = group.header->records[group.opened - 1];
            const int32_t k = record.nodeCount++;
            const bool nonUniform = (queue.GetTransformFlags(pairs[next].node) & 2) != 0;
            record.flags[k] = baseFlags | (nonUniform && (mask & 2u) != 0 ? 0x10u : 0u);
            record.sources[k] = shared->vertexSource;
            record.world[k] = queue.GetWorldMatrix(pairs[next].node);
            record.firstVertex[k] = int32_t(submesh.firstVertex);
            record.vertexCount[k] = int32_t(submesh.vertexCount);
            record.indexCount[k] = int32_t(submesh.indexCount);
            record.indices[k] =
                hasIndices ? reinterpret_cast<const uint16_t*>(shared->indexData + submesh.firstByte) : nullptr;
            record.topology = topology;
            record.channelMask = meshChannels;
            record.stride = stride;
            if (hasIndices && c > 0)
            {
                const uint16_t* source = record.indices[k];
                const uint16_t lastSource = quads ? source[(c / 6) * 4 - 1] : source[submesh.indexCount - 1];
                group.lastIndex = uint16_t(lastSource - submesh.firstVertex + group.vertices);
            }
            group.header->items[group.opened - 1].indexCount += reserved;
            group.vertices += submesh.vertexCount;
            group.indices += uint32_t(reserved);
            // A reference that cannot be remembered is not taken.
            if (shared->reference != nullptr && references.PushBack(shared->reference) != nullptr)
                shared->reference->Retain();
            if (record.nodeCount == kNodesPerRecord ||
                uint32_t(group.header->items[group.opened - 1].indexCount) >= budget)
                CloseRecord(group, stride);
        }
        if (group.recordOpen)
            CloseRecord(group, stride);
        if (group.opened == 0)
        {
            FreeJobBlock(group.header);
            continue;
        }
        DynamicGeometryChunkHandle chunk;
        device.DynamicBatchBegin(&DynamicBatchNodesJob, &FreeJobBlock, nullptr, group.header, group.opened,
                                 quads ? kTopologyTriangles : topology, &chunk);
        if (chunk.vertexData == nullptr)
            continue;
        if (const PropertySheetData* values = queue.GetRendererSheet(pairs[0].node))
            queue.ApplySheet(device, *values, true);
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetWorldMatrixAndType(&identity, 0);
        const DynamicGeometryDrawRange range{stride, 0, int32_t(group.vertices), 0, int32_t(group.indices)};
        device.FinishPendingJobChunk();
        buffer->DrawChunk(chunk, mask, meshChannels | fill, declaration, &range, 1);
    }
    device.SetCurrentBatchKind(0);
    for (RefCounted* reference : references)
        device.ReleaseSharedVertexData(reference);
}
