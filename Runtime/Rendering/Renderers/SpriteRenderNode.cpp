/*
 * Turns sprite renderers into render nodes and draws those nodes. The registered builders walk a
 * scene list and ask each sprite renderer to add itself, which ends in AttachSpriteRenderNodeData
 * copying colour, flips and counted references into the node. Drawing then reads the node's copy
 * and not the renderer. The batched callback takes one of three paths: instancing, merging
 * neighbours into one dynamic batch, or single draws. ReleaseSpriteNode has to run once for an
 * attached node, as it gives back the references taken when the data was attached.
 */
#include "Runtime/Rendering/Renderers/SpriteRenderNode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/InstancingLayout.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshDynamicBatching.h"
#include "Runtime/Rendering/Mesh/MeshRenderingData.h"
#include "Runtime/Rendering/Renderers/ScriptInstancedDrawing.h"
#include "Runtime/Rendering/Renderers/SpriteRenderer.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Sprites/SpriteRenderData.h"

namespace
{
constexpr uint32_t kMaxBatchVertices = 300;
// Caps vertices times channels, so wide vertex layouts batch smaller meshes. With 3 channels a
// mesh may have 300 vertices, where both limits meet; with 6 channels it may have 150.
constexpr uint32_t kMaxBatchChannelVertices = 900;
constexpr uint32_t kBatchVertexLimit = 65535;
constexpr uint32_t kBatchIndexLimit = 32000;

FastPropertyName s_RendererColor, s_Flip;

// The static is initialised on the first call only, and C++ makes other threads wait for that, so
// this can be called before every draw at little cost.
void RegisterDrawPropertyNames()
{
    static const bool s_Named = []
    {
        s_RendererColor.Init("_RendererColor");
        s_Flip.Init("_Flip");
        return true;
    }();
    (void)s_Named;
}

// The caller must have checked customData for null. The cast holds for nodes filled by
// AttachSpriteRenderNodeData, which stores this type there.
SpriteRenderNodeData& NodeDataOf(const RenderNode& node)
{
    return *static_cast<SpriteRenderNodeData*>(node.customData);
}

// The draw buffers of a node; false when there is nothing to draw.
bool PrepareDrawBuffers(const SpriteRenderNodeData& data, uint32_t channels, MeshDrawBuffers& out,
                        DrawBuffersRange& range)
{
    // A node can be attached without a mesh, because AttachSpriteRenderNodeData drops empty ones;
    // such a node stays valid and ends here without a draw.
    if (data.meshData == nullptr || data.buffers == nullptr || data.buffers->vertexFormat == nullptr ||
        data.meshData->vertexData.GetVertexCount() == 0 || data.meshData->subMeshes.Empty())
        return false;
    MeshRenderingData rendering;
    rendering.shared = data.meshData;
    rendering.buffers = data.buffers;
    if (!rendering.PrepareBuffers(out, channels, false))
        return false;
    // The first submesh; quads are drawn from their triangle range.
    range = GetSubMeshDrawRange(Mesh::RangeOf(data.meshData->subMeshes[0], false));
    // A submesh without indices also counts as nothing to draw, even though its buffers were
    // prepared.
    return range.indexCount != 0;
}

// Sends the two values that differ between sprites sharing a material. Flips become signs: flipX
// set and flipY clear gives (-1, 1, 0, 0), which leaves y as it is. The sheet is temporary and
// ends with this call.
void ApplyDrawProperties(GfxDevice& device, const ColorRGBA& color, bool flipX, bool flipY)
{
    RegisterDrawPropertyNames();
    PropertyValueSheet sheet(kMemTempAlloc);
    sheet.Reserve(2);
    sheet.SetVector(s_RendererColor, Vector4f(color.r, color.g, color.b, color.a));
    sheet.SetVector(s_Flip, Vector4f(flipX ? -1.0f : 1.0f, flipY ? -1.0f : 1.0f, 0, 0));
    device.ApplyShaderProperties(&sheet);
}

// Does not set the world matrix, so the caller has to do that first, as DrawSpriteNodeAlone does.
// The submesh argument is ignored because a sprite node draws submesh 0.
void DrawSpriteNode(RenderNodeQueue& queue, int32_t nodeIndex, int32_t, void* passArgs)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    GfxDevice* device = GetGfxDevice();
    if (node.customData == nullptr || device == nullptr)
        return;
    const SpriteRenderNodeData& data = NodeDataOf(node);
    // Without pass arguments all channels are requested; the draw call below masks them with those
    // the buffers really have.
    const uint32_t channels = passArgs != nullptr ? *static_cast<const uint32_t*>(passArgs) : ~0u;
    MeshDrawBuffers buffers;
    DrawBuffersRange range;
    if (!PrepareDrawBuffers(data, channels, buffers, range))
        return;
    ApplyDrawProperties(*device, data.color, data.flipX != 0, data.flipY != 0);
    device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration,
                        channels & buffers.availableChannels);
}

void DrawSpriteNodeAlone(RenderNodeQueue& queue, const RenderNodePair& pair, uint32_t channels)
{
    const RenderNode& node = queue.GetNode(pair.node);
    SetDeviceWorldMatrix(node, node.nodeData.transformType);
    DrawSpriteNode(queue, pair.node, pair.subset, &channels);
}

// A node that may start or join a dynamic batch.
bool IsBatchable(const RenderNode& node, uint32_t channelCount)
{
    // These tests also guard the batching loop, which reads meshData and subMeshes[0] of an
    // accepted node without checking them again.
    if (node.customData == nullptr || (node.nodeData.transformType & 4) != 0)
        return false;
    const SpriteRenderNodeData& data = NodeDataOf(node);
    if (data.meshData == nullptr || data.meshData->indexBuffer.Empty() || data.meshData->subMeshes.Empty() ||
        data.meshData->vertexData.GetDataPtr() == nullptr)
        return false;
    const uint32_t vertices = data.meshData->vertexData.GetVertexCount();
    const SubMesh& subMesh = data.meshData->subMeshes[0];
    return vertices <= kMaxBatchVertices && vertices * channelCount <= kMaxBatchChannelVertices &&
           subMesh.indexCount < kBatchIndexLimit;
}

// Sprites of one batch share colour and flips, which the draw values carry:
// the sprite shader tints and mirrors with them rather than with vertex colours.
bool SameDrawValues(const SpriteRenderNodeData& a, const SpriteRenderNodeData& b)
{
    // The colour is compared bit for bit, so 0.0 and -0.0 count as different. That can split a
    // batch but cannot merge sprites whose colours differ.
    return memcmp(&a.color, &b.color, sizeof(a.color)) == 0 && a.flipX == b.flipX && a.flipY == b.flipY;
}

class SpriteNodeInstances : public InstancedNodeSource
{
public:
    SpriteNodeInstances(RenderNodeQueue& queue, uint32_t channelMask) : m_Queue(queue), m_ChannelMask(channelMask) {}
    InstancingNodeKeys GetKeys(int32_t node) const override
    {
        const RenderNode& n = m_Queue.GetNode(node);
        const PropertyValueSheet* block = n.nodeData.propertyBlock;
        // A node without a property block reports layout hash 0, so such nodes agree on this key.
        // The geometry key comes from the mesh address, which lets nodes sharing a mesh match.
        return InstancingNodeKeys{n.propertyBlockHash[0], block != nullptr ? block->GetLayoutHash() : 0u,
                                  uint32_t(n.geometryKey), 0};
    }
    const PropertySheetData* GetRendererSheet(int32_t node) const override
    {
        return m_Queue.GetNode(node).nodeData.propertyBlock;
    }
    const Matrix4x4f& GetWorldMatrix(int32_t node) const override { return m_Queue.GetNode(node).nodeData.worldMatrix; }
    uint32_t GetTransformFlags(int32_t node) const override
    {
        return uint32_t(m_Queue.GetNode(node).nodeData.transformType);
    }
    float GetLODFade(int32_t node) const override { return m_Queue.GetNode(node).lodFade; }
    bool GetSpriteData(int32_t node, float color[4], bool& flipX, bool& flipY) const override
    {
        const RenderNode& n = m_Queue.GetNode(node);
        if (n.customData == nullptr)
            return false;
        const SpriteRenderNodeData& data = NodeDataOf(n);
        color[0] = data.color.r;
        color[1] = data.color.g;
        color[2] = data.color.b;
        color[3] = data.color.a;
        flipX = data.flipX != 0;
        flipY = data.flipY != 0;
        return true;
    }
    bool GetSpriteGeometry(int32_t node, SpriteGeometryKey& out) const override
    {
        const RenderNode& n = m_Queue.GetNode(node);
        // Cleared before the checks, so a caller that gets false still finds a default key and no
        // values left from an earlier node.
        out = SpriteGeometryKey{};
        if (n.customData == nullptr || NodeDataOf(n).meshData == nullptr)
            return false;
        const SpriteRenderNodeData& data = NodeDataOf(n);
        out.indexCount = data.meshData->subMeshes.Empty() ? 0 : data.meshData->subMeshes[0].indexCount;
        out.geometry[0] = data.uvTransform.x;
        out.geometry[1] = data.uvTransform.y;
        out.geometry[2] = data.uvTransform.z;
        out.geometry[3] = data.uvTransform.w;
        return true;
    }
    // A sprite has a single drawable submesh, so the submesh index is dropped and both entry
    // points give the same draw.
    bool PrepareSubMesh(int32_t node, int32_t, InstancedDraw& out) override { return PrepareSprite(node, out); }
    bool PrepareSprite(int32_t node, InstancedDraw& out) override
    {
        const RenderNode& n = m_Queue.GetNode(node);
        MeshDrawBuffers buffers;
        DrawBuffersRange range;
        if (n.customData == nullptr || !PrepareDrawBuffers(NodeDataOf(n), m_ChannelMask, buffers, range))
            return false;
        out = ToInstancedDraw(buffers, range);
        return true;
    }
    void ApplySheet(GfxDevice& device, const PropertySheetData& sheet, bool shared) override
    {
        m_Applier.ApplySheet(device, sheet, shared);
    }

private:
    RenderNodeQueue& m_Queue;
    uint32_t m_ChannelMask;
    DeviceSheetApplier m_Applier;
};

// Every requested channel between the lowest and highest of 2 to 6.
uint32_t WidenChannels(uint32_t channels)
{
    // Bits 2 to 6 are looked at and gaps between the lowest and highest set one are filled. For
    // 0x25 (bits 0, 2 and 5) the middle is 0x24, the filled range 0x3C and the result 0x3D. With
    // no middle bit set there is no range to fill, and the early return also keeps the bit scans
    // away from zero.
    const uint32_t middle = channels & 0x7Cu;
    if (middle == 0)
        return channels;
    const int low = std::countr_zero(middle), high = 31 - std::countl_zero(middle);
    uint32_t filled = 0;
    for (int c = low; c <= high; ++c)
        filled |= 1u << c;
    return channels | filled;
}

void DrawSpriteNodesBatched(RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    if (batch.instancing != nullptr)
    {
        SpriteNodeInstances nodes(queue, channelMask);
        batch.instancing->DrawInstancedSpriteBatch(*device, nodes, batch.pairs, batch.count, channelMask);
        return;
    }
    // The widened mask serves only to count channels for the size limit. Drawing and the dynamic
    // batch still receive channelMask, so 0x25 is budgeted as 6 channels though 3 are requested.
    const uint32_t channels = WidenChannels(channelMask);
    const uint32_t channelCount = uint32_t(std::popcount(channels));
    const bool dynamic = batch.allowDynamicBatching && batch.count > 1 && device->GetDynamicGeometryBuffer() != nullptr;
    for (int32_t i = 0; i < batch.count;)
    {
        const RenderNode& first = queue.GetNode(batch.pairs[i].node);
        if (!dynamic || !IsBatchable(first, channelCount))
        {
            DrawSpriteNodeAlone(queue, batch.pairs[i++], channelMask);
            continue;
        }
        const SpriteRenderNodeData& firstData = NodeDataOf(first);
        uint32_t vertices = firstData.meshData->vertexData.GetVertexCount();
        uint32_t indices = firstData.meshData->subMeshes[0].indexCount;
        int32_t length = 1;
        // Grows the run over directly following pairs and stops at the first that does not fit.
        // Skipping over a misfit would change the order in which sprites are drawn, and with it
        // how overlapping ones blend.
        for (; i + length < batch.count; ++length)
        {
            const RenderNode& next = queue.GetNode(batch.pairs[i + length].node);
            if (!IsBatchable(next, channelCount))
                break;
            const SpriteRenderNodeData& data = NodeDataOf(next);
            if (!SameDrawValues(firstData, data) ||
                !MeshDynamicBatch::SameLayout(*firstData.meshData, 0, *data.meshData, 0))
                break;
            const uint32_t v = vertices + data.meshData->vertexData.GetVertexCount();
            const uint32_t n = indices + data.meshData->subMeshes[0].indexCount;
            // The totals are committed only after this test, so a rejected sprite starts the next
            // run. For quads of 4 vertices and 6 indices the index limit acts first: 5333 sprites
            // make 31998 indices and 21332 vertices, and one more would exceed 32000.
            if (v > kBatchVertexLimit || n > kBatchIndexLimit)
                break;
            vertices = v;
            indices = n;
        }
        if (length < 2)
        {
            DrawSpriteNodeAlone(queue, batch.pairs[i++], channelMask);
            continue;
        }
        // One upload serves the whole run, since SameDrawValues held for all its members.
        ApplyDrawProperties(*device, firstData.color, firstData.flipX != 0, firstData.flipY != 0);
        MeshDynamicBatch run;
        uint32_t capacityVertices = 0, capacityIndices = 0;
        // The capacity is summed over the same nodes that are added below. Both loops must cover
        // the same range, or the space requested in Begin would not match what is written.
        for (int32_t k = i; k < i + length; ++k)
            MeshDynamicBatch::CountSubMesh(*NodeDataOf(queue.GetNode(batch.pairs[k].node)).meshData, 0,
                                           capacityVertices, capacityIndices);
        run.Begin(*device, *firstData.meshData, 0, channelMask, capacityVertices, capacityIndices);
        for (int32_t k = i; k < i + length; ++k)
        {
            const RenderNode& node = queue.GetNode(batch.pairs[k].node);
            // The world matrix goes in with each mesh because one draw covers sprites with
            // different transforms.
            run.Add(*NodeDataOf(node).meshData, 0, node.nodeData.worldMatrix, false);
        }
        run.End();
        i += length;
    }
}

void ReleaseSpriteNode(RenderNodeQueue& queue, int32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    if (node.customData == nullptr)
        return;
    SpriteRenderNodeData& data = NodeDataOf(node);
    if (data.buffers != nullptr)
        data.buffers->Release();
    if (data.meshData != nullptr)
        data.meshData->Release();
    // The memory came from a page allocator through placement new, so the destructor is called by
    // hand and nothing is freed here.
    data.~SpriteRenderNodeData();
    // Makes a second call return early instead of releasing the references twice.
    node.customData = nullptr;
}

// Walks a run of kind-3 renderers; on a job, a renderer whose render data is
// not ready goes to the main-thread pass.
void AddSpriteNodes(RenderNodeListContext& list, bool onJob)
{
    while (list.cursor < list.end)
    {
        const SceneNode& node = list.CurrentNode();
        if (node.source == nullptr || (node.flags & SceneNodeFlags::kRemovalPending))
        {
            ++list.cursor;
            continue;
        }
        // The cursor stays on the foreign entry, so whoever handles the next kind starts there.
        if (node.source->GetKind() != kRendererSprite)
            break;
        SpriteRenderer* renderer = static_cast<SpriteRenderer*>(node.source);
        if (renderer->GetSprite() == nullptr)
        {
            ++list.cursor;
            continue;
        }
        const int32_t added =
            renderer->AddNode(*list.queue, {renderer, list.CurrentLODFade(), list.nextNode}, &list, onJob);
        // The cursor is not stepped in this branch; moving past the entry is left to the deferring
        // call, without which this loop would meet the same entry again.
        if (added == kRenderNodeRetryOnMainThread)
        {
            DeferRenderNodeEntry(list);
            continue;
        }
        // Entries that added nothing return a negative value and use up no node slot.
        if (added >= 0)
            list.nextNode = added + 1;
        ++list.cursor;
    }
}

void AddSpriteNodesOnMainThread(RenderNodeListContext& list)
{
    AddSpriteNodes(list, false);
}

void AddSpriteNodesOnJob(RenderNodeListContext& list)
{
    AddSpriteNodes(list, true);
}
} // namespace

bool AttachSpriteRenderNodeData(RenderNodeQueue& queue, int32_t nodeIndex, const SpriteRenderer& renderer,
                                const SpriteRenderData& data, RenderNodeListContext* list, int32_t batchFlags)
{
    void* memory = list != nullptr ? list->Allocate(sizeof(SpriteRenderNodeData))
                                   : queue.AllocateNodeMemory(sizeof(SpriteRenderNodeData));
    // Checked before any reference is acquired, so this failure leaves nothing to release.
    if (memory == nullptr)
        return false;
    SpriteRenderNodeData* nodeData = new (memory) SpriteRenderNodeData();
    nodeData->buffers = data.AcquireBuffers();
    MeshSharedState* mesh = data.AcquireMeshData();
    // The reference just acquired must be given back here, since ReleaseSpriteNode will find null
    // and skip it.
    if (mesh != nullptr && (mesh->vertexData.GetVertexCount() == 0 || mesh->indexBuffer.Size() <= 1))
    {
        mesh->Release();
        mesh = nullptr;
    }
    nodeData->meshData = mesh;
    nodeData->uvTransform = data.uvTransform;
    nodeData->color = renderer.GetColor();
    nodeData->flipX = renderer.GetFlipX() ? 1 : 0;
    nodeData->flipY = renderer.GetFlipY() ? 1 : 0;
    RenderNode& node = queue.GetNode(nodeIndex);
    // Drops the low four address bits and keeps the next 32: 0x7f0012345670 becomes 0x01234567.
    // Nodes with the same mesh get the same key, and a null mesh gives 0.
    node.geometryKey = int32_t(reinterpret_cast<uintptr_t>(mesh) >> 4);
    node.customData = nodeData;
    node.draw = &DrawSpriteNode;
    node.batchDraw = &DrawSpriteNodesBatched;
    node.cleanup = &ReleaseSpriteNode;
    node.batchFlags = batchFlags;
    return true;
}

void RegisterSpriteRenderNodeBuilders()
{
    RegisterRenderNodeKindCallbacks(kRendererSprite, &AddSpriteNodesOnMainThread, &AddSpriteNodesOnJob, nullptr,
                                    nullptr);
}
