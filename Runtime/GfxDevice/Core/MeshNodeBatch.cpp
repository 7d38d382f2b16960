// Drawing runs of mesh render nodes: instanced, statically batched by merged
// index ranges, dynamically batched by jobs, or one by one.
#include "Runtime/GfxDevice/Core/MeshNodeBatch.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"

namespace
{
constexpr uint32_t kStaticBatchIndexLimit = 64000;
constexpr uint32_t kDynamicBatchIndexLimit = 32000;
constexpr uint32_t kDynamicBatchVertexLimit = 65535;

uint32_t CountedIndices(const SubMeshInfo& submesh, uint32_t stripExtra)
{
    return submesh.indexCount + (submesh.topology == kTopologyTriangleStrip ? stripExtra : 0);
}

uint32_t PresentChannels(const MeshNodeMeshData& mesh, uint32_t mask)
{
    return mesh.channelsPresent & mask;
}

const MeshNodeMeshData* SharedStateOf(const MeshNodeSource& queue, int32_t node, const MeshNodeMeshData** additional)
{
    const MeshNodeMeshData* shared = nullptr;
    const MeshNodeMeshData* extra = nullptr;
    queue.GetNodeMeshData(node, &shared, &extra);
    if (additional != nullptr)
        *additional = extra;
    return shared;
}

void DrawSingleNode(GfxDevice& device, MeshNodeSource& queue, const RenderNodePair& pair, uint32_t mask)
{
    device.SetWorldMatrixAndType(&queue.GetWorldMatrix(pair.node), queue.GetTransformFlags(pair.node));
    queue.DrawSingle(pair.node, mask, pair.subset);
}

// Length of the static run that starts at pairs[0].
int32_t StaticRunLength(MeshNodeSource& queue, const RenderNodePair* pairs, int32_t count, uint32_t mask,
                        const MeshNodeMeshData& first, const MeshDrawBuffers& buffers)
{
    const uint32_t identity = queue.GetMeshIdentity(pairs[0].node);
    const SubMeshInfo& firstSubmesh = ClampedSubMesh(first, pairs[0].subset);
    uint32_t indices = CountedIndices(firstSubmesh, 1);
    int32_t length = 1;
    for (; length < count; ++length)
    {
        const RenderNodePair& q = pairs[length];
        const MeshNodeMeshData* other = SharedStateOf(queue, q.node, nullptr);
        if (queue.GetMeshIdentity(q.node) != identity || other == nullptr)
            break;
        const SubMeshInfo& submesh = ClampedSubMesh(*other, q.subset);
        if (submesh.topology != firstSubmesh.topology)
            break;
        MeshDrawBuffers fresh;
        queue.PrepareDrawBuffers(q.node, mask, fresh);
        if (fresh.indexBuffer != buffers.indexBuffer || PresentChannels(*other, mask) != PresentChannels(first, mask))
            break;
        const uint32_t next = indices + CountedIndices(submesh, 3);
        if (next > kStaticBatchIndexLimit)
            break;
        indices = next;
    }
    return length;
}

struct DynamicRun
{
    int32_t length;
    uint32_t vertices;
    uint32_t indices;
};

DynamicRun DynamicRunOf(MeshNodeSource& queue, const RenderNodePair* pairs, int32_t count, uint32_t mask,
                        uint32_t gapMask, const MeshNodeMeshData& first, const MeshChannel formats[8],
                        uint32_t meshChannels)
{
    const SubMeshInfo& firstSubmesh = ClampedSubMesh(first, pairs[0].subset);
    DynamicRun run{1, firstSubmesh.vertexCount, CountedIndices(firstSubmesh, 1)};
    for (; run.length < count; ++run.length)
    {
        const RenderNodePair& q = pairs[run.length];
        const MeshNodeMeshData* additional = nullptr;
        const MeshNodeMeshData* other = SharedStateOf(queue, q.node, &additional);
        if (queue.GetStaticBatchSubmeshCount(q.node) != 0 || (queue.GetTransformFlags(q.node) & 4) != 0 ||
            other == nullptr || additional != nullptr)
            break;
        const SubMeshInfo& submesh = ClampedSubMesh(*other, q.subset);
        if (submesh.topology != firstSubmesh.topology || !CanDynamicBatchMesh(gapMask, submesh.vertexCount, *other))
            break;
        const uint32_t indices = run.indices + CountedIndices(submesh, 3);
        if (run.vertices + submesh.vertexCount > kDynamicBatchVertexLimit || indices > kDynamicBatchIndexLimit)
            break;
        MeshDrawBuffers buffers;
        queue.PrepareDrawBuffers(q.node, mask, buffers);
        if (buffers.indexBuffer == nullptr || !ChannelFormatsMatch(*other, gapMask, formats) ||
            PresentChannels(*other, gapMask) != meshChannels)
            break;
        run.vertices += submesh.vertexCount;
        run.indices = indices;
    }
    return run;
}
} // namespace

const SubMeshInfo& ClampedSubMesh(const MeshNodeMeshData& mesh, int32_t subset)
{
    const int32_t last = std::max(mesh.submeshCount - 1, 0);
    return mesh.submeshes[std::clamp(subset, 0, last)];
}

uint32_t FillChannelMaskGaps(uint32_t mask)
{
    const uint32_t middle = mask & 0x7Cu;
    if (middle == 0)
        return mask;
    const int low = std::countr_zero(middle);
    const int high = 31 - std::countl_zero(middle);
    const uint32_t filled = ((2u << high) - 1u) & ~((1u << low) - 1u);
    return mask | filled;
}

bool CanDynamicBatchMesh(uint32_t mask, uint32_t vertexCount, const MeshNodeMeshData& mesh)
{
    if (mesh.indexBytes == 0 || vertexCount > 300)
        return false;
    if (uint32_t(std::popcount(mask)) * vertexCount > 900)
        return false;
    return mesh.batchableLayout;
}

bool ChannelFormatsMatch(const MeshNodeMeshData& mesh, uint32_t mask, const MeshChannel formats[8])
{
    for (int c = 2; c <= 6; ++c)
        if ((mask & (1u << c)) != 0 &&
            (mesh.channels[c].format != formats[c].format || mesh.channels[c].dimension != formats[c].dimension))
            return false;
    return true;
}

void DrawStaticBatchRanges(GfxDevice& device, Matrix4x4f world, const MeshNodeMeshData& combined,
                           const MeshDrawBuffers& buffers, const RenderNodePair* pairs, int32_t count, uint32_t mask)
{
    device.SetCurrentBatchKind(1);
    device.SetWorldMatrixAndType(&world, 0);
    const bool tessellation = device.IsShaderActive(4) || device.IsShaderActive(5);
    DynamicArray<DrawBuffersRange> ranges(kMemTempAlloc);
    if (!ranges.Reserve(size_t(count)))
        return;
    const SubMeshInfo* previous = nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        const SubMeshInfo& s = ClampedSubMesh(combined, pairs[i].subset);
        const bool extends = previous != nullptr && s.firstByte == previous->firstByte + 2 * previous->indexCount &&
                             (s.topology == kTopologyTriangles || s.topology == kTopologyQuads) &&
                             s.topology == previous->topology;
        if (extends)
        {
            DrawBuffersRange& r = ranges.Back();
            r.indexCount += s.indexCount;
            const uint32_t end = std::max(r.firstVertex + r.vertexCount, s.firstVertex + s.vertexCount);
            r.firstVertex = std::min(r.firstVertex, s.firstVertex);
            r.vertexCount = end - r.firstVertex;
        }
        else
        {
            DrawBuffersRange r;
            r.topology = s.topology;
            r.firstIndexByte = s.firstByte;
            r.indexCount = s.indexCount;
            r.firstVertex = s.firstVertex;
            r.vertexCount = s.vertexCount;
            if ((tessellation && s.topology == kTopologyTriangleStrip) ||
                (!tessellation && s.topology == kTopologyQuads))
            {
                r.topology = kTopologyTriangles;
                r.firstIndexByte = s.triangulatedFirstByte;
                r.indexCount = s.triangulatedIndexCount;
            }
            ranges.PushBack(r);
        }
        previous = &s;
    }
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, ranges.Data(), int32_t(ranges.Size()),
                       buffers.declaration, mask);
    device.SetCurrentBatchKind(0);
}

void DrawMeshNodeBatch(MeshNodeSource& queue, const RenderNodeBatch& batch, uint32_t mask)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || batch.count <= 0)
        return;
    if (batch.instancing != nullptr)
    {
        batch.instancing->DrawInstancedBatch(*device, queue, batch.pairs, batch.count, mask);
        return;
    }
    if (const PropertySheetData* values = queue.GetRendererSheet(batch.pairs[0].node))
        queue.ApplySheet(*device, *values, true);
    const uint32_t gapMask = FillChannelMaskGaps(mask);
    for (int32_t i = 0; i < batch.count;)
    {
        const RenderNodePair& p = batch.pairs[i];
        const MeshNodeMeshData* additional = nullptr;
        const MeshNodeMeshData* shared = SharedStateOf(queue, p.node, &additional);
        MeshDrawBuffers buffers;
        if (shared == nullptr || shared->submeshCount <= 0 || !queue.PrepareDrawBuffers(p.node, mask, buffers))
        {
            ++i;
            continue;
        }
        const SubMeshInfo& submesh = ClampedSubMesh(*shared, p.subset);
        if (queue.GetStaticBatchSubmeshCount(p.node) != 0)
        {
            const int32_t length = StaticRunLength(queue, batch.pairs + i, batch.count - i, mask, *shared, buffers);
            DrawStaticBatchRanges(*device, queue.GetWorldMatrix(p.node), *shared, buffers, batch.pairs + i, length,
                                  mask);
            i += length;
            continue;
        }
        const bool dynamic = buffers.indexBuffer != nullptr && batch.allowDynamicBatching &&
                             CountedIndices(submesh, 1) < kDynamicBatchIndexLimit &&
                             submesh.topology != kTopologyLineStrip && additional == nullptr &&
                             (queue.GetTransformFlags(p.node) & 4) == 0 &&
                             CanDynamicBatchMesh(gapMask, submesh.vertexCount, *shared);
        if (!dynamic)
        {
            DrawSingleNode(*device, queue, p, mask);
            ++i;
            continue;
        }
        MeshChannel formats[8];
        memcpy(formats, shared->channels, sizeof(formats));
        const uint32_t meshChannels = PresentChannels(*shared, gapMask);
        const DynamicRun run =
            DynamicRunOf(queue, batch.pairs + i, batch.count - i, mask, gapMask, *shared, formats, meshChannels);
        // A run without vertices or indices draws nothing.
        const bool drawable = run.vertices != 0 && run.indices != 0;
        if (drawable && run.length > 1)
            DynamicBatchMeshNodes(*device, queue, batch.pairs + i, run.length, mask, meshChannels, formats,
                                  submesh.topology);
        else if (drawable)
            DrawSingleNode(*device, queue, p, mask);
        i += run.length;
    }
}
