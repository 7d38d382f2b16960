/*
 * Draws a mesh through render nodes and keeps the renderer linked to the meshes it uses. Setting a
 * mesh or additional streams stores a reference, and UpdateCachedMesh resolves it to the pointer
 * that bounds, upload checks and node adding read. The node walk asks each renderer to fill a node
 * and attach mesh data with its draw, batch draw and cleanup callbacks; on a job, renderers
 * waiting for an upload are deferred to the main thread. At draw time a batch is drawn instanced,
 * merged into dynamic chunks or node by node. Changes to a mesh arrive as messages that refresh
 * the bounds, and its deletion clears the cached pointers.
 */
#include "Runtime/Rendering/Renderers/MeshRenderer.h"

#include <algorithm>
#include <new>

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/InstancingLayout.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Mesh/MeshDynamicBatching.h"
#include "Runtime/Rendering/Mesh/MeshRendererLink.h"
#include "Runtime/Rendering/Renderers/ScriptInstancedDrawing.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Shaders/Material.h"

namespace
{
constexpr uint32_t kMeshUploadFlags = kMeshVertexDataDirty | kMeshIndexDataDirty;

// The custom data must not be null and must come from AttachMeshRenderData; callers test for null
// first, as ReleaseMeshNode clears the pointer.
MeshRenderNodeData& NodeDataOf(const RenderNode& node)
{
    return *static_cast<MeshRenderNodeData*>(node.customData);
}

// Draws one submesh of a mesh node; passArgs, when set, points at the
// channel mask the pass reads.
void DrawMeshNode(RenderNodeQueue& queue, int32_t nodeIndex, int32_t subMesh, void* passArgs)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    GfxDevice* device = GetGfxDevice();
    if (node.customData == nullptr || device == nullptr)
        return;
    // Without pass arguments every channel is asked for; the draw call below narrows the mask to
    // the channels that the buffers really have.
    const uint32_t channels = passArgs != nullptr ? *static_cast<const uint32_t*>(passArgs) : ~0u;
    MeshDrawBuffers buffers;
    DrawBuffersRange range;
    if (!NodeDataOf(node).rendering.PrepareSubMesh(buffers, subMesh, channels, range) || range.indexCount == 0)
        return;
    device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration,
                        channels & buffers.availableChannels);
}

// What instanced drawing reads of the mesh nodes of one batch.
class MeshNodeInstances : public InstancedNodeSource
{
public:
    // Keeps references to the queue and the batch, so it may live only as long as the batch is
    // being drawn.
    MeshNodeInstances(RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask)
        : m_Queue(queue), m_Batch(batch), m_ChannelMask(channelMask)
    {
    }
    // Gathers the values by which nodes are compared for instancing. A node without a property
    // block gives layout hash 0. Each call moves the cursor in SubsetOf, so calls have to follow
    // pair order.
    InstancingNodeKeys GetKeys(int32_t node) const override
    {
        const RenderNode& n = m_Queue.GetNode(node);
        const PropertyValueSheet* block = n.nodeData.propertyBlock;
        return InstancingNodeKeys{n.propertyBlockHash[0], block != nullptr ? block->GetLayoutHash() : 0u,
                                  uint32_t(n.geometryKey), SubsetOf(node)};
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
    // Mesh nodes carry no sprite data; the outputs are left untouched.
    bool GetSpriteData(int32_t, float[4], bool&, bool&) const override { return false; }
    bool PrepareSubMesh(int32_t node, int32_t subset, InstancedDraw& out) override
    {
        const RenderNode& n = m_Queue.GetNode(node);
        MeshDrawBuffers buffers;
        DrawBuffersRange range;
        // A node without data or with nothing to draw is refused, and out then keeps its old
        // content.
        if (n.customData == nullptr || !NodeDataOf(n).rendering.PrepareSubMesh(buffers, subset, m_ChannelMask, range) ||
            range.indexCount == 0)
            return false;
        out = ToInstancedDraw(buffers, range);
        return true;
    }
    void ApplySheet(GfxDevice& device, const PropertySheetData& sheet, bool shared) override
    {
        m_Applier.ApplySheet(device, sheet, shared);
    }

private:
    // The subset of the node's pair; the batch is read in pair order.
    int32_t SubsetOf(int32_t node) const
    {
        // A node can occur in several pairs, one for each submesh, so the search starts after the
        // last match. With pairs (A,0), (A,1), (B,0), asking for A twice gives 0 and then 1. The
        // search wraps around, so a node with a single pair is found from any position; a node not
        // in the batch gives 0.
        for (int32_t k = 0; k < m_Batch.count; ++k)
        {
            const int32_t i = (m_Cursor + k) % m_Batch.count;
            if (m_Batch.pairs[i].node == node)
            {
                m_Cursor = (i + 1) % m_Batch.count;
                return m_Batch.pairs[i].subset;
            }
        }
        return 0;
    }

    RenderNodeQueue& m_Queue;
    const RenderNodeBatch& m_Batch;
    uint32_t m_ChannelMask;
    // Mutable because the const GetKeys advances it.
    mutable int32_t m_Cursor = 0;
    DeviceSheetApplier m_Applier;
};

void DrawMeshNodeAlone(RenderNodeQueue& queue, const RenderNodePair& pair, uint32_t channelMask)
{
    const RenderNode& node = queue.GetNode(pair.node);
    // The matrix is device state, so it must be set before the draw that uses it.
    SetDeviceWorldMatrix(node, node.nodeData.transformType);
    DrawMeshNode(queue, pair.node, pair.subset, &channelMask);
}

// The mesh of a node that dynamic batching can take (no additional streams,
// no skinned output, a transform that allows it), or null.
const MeshSharedState* BatchableMeshOf(RenderNodeQueue& queue, const RenderNodePair& pair, uint32_t channelMask)
{
    const RenderNode& node = queue.GetNode(pair.node);
    if (node.customData == nullptr || (node.nodeData.transformType & 4) != 0)
        return nullptr;
    const MeshRenderingData& rendering = NodeDataOf(node).rendering;
    // Merging copies vertices from the shared mesh alone, so a node that also reads other vertex
    // buffers would lose that data.
    if (rendering.shared == nullptr || rendering.additionalShared != nullptr ||
        rendering.vertexBufferOverride != nullptr)
        return nullptr;
    return MeshDynamicBatch::CanBatch(*rendering.shared, pair.subset, channelMask) ? rendering.shared : nullptr;
}

// Indices of one batch stay 16-bit and within the device's batch size.
constexpr uint32_t kBatchVertexLimit = 0xFFFF;
constexpr uint32_t kBatchIndexLimit = 32000;

// How many nodes from first form one batch of one vertex layout (1 when the
// first cannot be batched); their vertex and index totals.
int32_t BatchRunLength(RenderNodeQueue& queue, const RenderNodeBatch& batch, int32_t first, uint32_t channelMask,
                       uint32_t& vertices, uint32_t& indices)
{
    vertices = indices = 0;
    const MeshSharedState* mesh = BatchableMeshOf(queue, batch.pairs[first], channelMask);
    if (mesh == nullptr)
        return 1;
    MeshDynamicBatch::CountSubMesh(*mesh, batch.pairs[first].subset, vertices, indices);
    int32_t length = 1;
    for (; first + length < batch.count; ++length)
    {
        const RenderNodePair& next = batch.pairs[first + length];
        const MeshSharedState* other = BatchableMeshOf(queue, next, channelMask);
        // Layouts are compared with the first node's and not the previous one's, as the whole run
        // is written in the first one's layout.
        if (other == nullptr || !MeshDynamicBatch::SameLayout(*mesh, batch.pairs[first].subset, *other, next.subset))
            break;
        // The next submesh is added to copies of the totals. If it would pass a limit the run ends
        // and the outputs still describe only the accepted nodes: at 31,990 indices, one with 36
        // more makes 32,026 and is left for the next run.
        uint32_t v = vertices, n = indices;
        MeshDynamicBatch::CountSubMesh(*other, next.subset, v, n);
        if (v > kBatchVertexLimit || n > kBatchIndexLimit)
            break;
        vertices = v;
        indices = n;
    }
    return length;
}

// Runs of two or more batchable nodes are transformed into one chunk and
// drawn at once; the other nodes are drawn one by one.
void DrawMeshNodesDynamic(GfxDevice& device, RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask)
{
    // The loop header has no step because each branch moves i itself. Six pairs in runs of 3, 1
    // and 2 are handled at i = 0, 3 and 4: a merged draw, a single draw and another merged draw.
    for (int32_t i = 0; i < batch.count;)
    {
        uint32_t vertices = 0, indices = 0;
        const int32_t length = BatchRunLength(queue, batch, i, channelMask, vertices, indices);
        if (length < 2)
        {
            DrawMeshNodeAlone(queue, batch.pairs[i++], channelMask);
            continue;
        }
        MeshDynamicBatch dynamic;
        // The dereference holds because a run of two or more contains only nodes for which
        // BatchableMeshOf returned a mesh.
        const MeshSharedState& first = *NodeDataOf(queue.GetNode(batch.pairs[i].node)).rendering.shared;
        // The totals from BatchRunLength size the chunk, so exactly the counted nodes must be
        // added between Begin and End.
        dynamic.Begin(device, first, batch.pairs[i].subset, channelMask, vertices, indices);
        for (int32_t k = i; k < i + length; ++k)
        {
            const RenderNode& node = queue.GetNode(batch.pairs[k].node);
            // Each node's own matrix goes in here because a merged draw cannot switch matrices
            // between nodes.
            dynamic.Add(*NodeDataOf(node).rendering.shared, batch.pairs[k].subset, node.nodeData.worldMatrix,
                        (node.nodeData.transformType & 2) != 0);
        }
        dynamic.End();
        i += length;
    }
}

// With the pass's instancing layout the nodes are drawn instanced; with
// dynamic batching allowed small meshes share draws; else each node's
// submesh is drawn with that node's world matrix.
void DrawMeshNodesBatched(RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask)
{
    GfxDevice* device = GetGfxDevice();
    // Instancing comes before dynamic batching, and a batch with an instancing layout does not
    // fall back to the other paths.
    if (batch.instancing != nullptr)
    {
        MeshNodeInstances nodes(queue, batch, channelMask);
        if (device != nullptr)
            batch.instancing->DrawInstancedBatch(*device, nodes, batch.pairs, batch.count, channelMask);
        return;
    }
    // A single node gains nothing from merging, and without a dynamic geometry buffer there is
    // nowhere to write the chunk; both cases fall through to the plain loop.
    if (batch.allowDynamicBatching && batch.count > 1 && device != nullptr &&
        device->GetDynamicGeometryBuffer() != nullptr)
    {
        DrawMeshNodesDynamic(*device, queue, batch, channelMask);
        return;
    }
    for (int32_t i = 0; i < batch.count; ++i)
        DrawMeshNodeAlone(queue, batch.pairs[i], channelMask);
}

void ReleaseMeshNode(RenderNodeQueue& queue, int32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    if (node.customData == nullptr)
        return;
    // Ends what Init began in AttachMeshRenderData. The memory itself is not freed here, as it
    // belongs to the list or the queue. Clearing the pointer makes a second call do nothing and
    // makes DrawMeshNode skip the node.
    NodeDataOf(node).rendering.Release();
    node.customData = nullptr;
}

// Walks a run of kind-1 renderers. On a job a renderer whose mesh waits for
// an upload goes to the main-thread pass, which uploads it.
void AddMeshNodes(RenderNodeListContext& list, bool onJob)
{
    while (list.cursor < list.end)
    {
        const SceneNode& node = list.CurrentNode();
        if (node.source == nullptr || (node.flags & SceneNodeFlags::kRemovalPending))
        {
            ++list.cursor;
            continue;
        }
        // Stops at the first renderer of another kind with the cursor still on it, so that entry
        // is not lost.
        if (node.source->GetKind() != kRendererMesh)
            break;
        MeshRenderer* renderer = static_cast<MeshRenderer*>(node.source);
        if (onJob && renderer->NeedsUpload())
        {
            // The loop continues without stepping, so it relies on DeferRenderNodeEntry to move
            // the cursor on; otherwise the same entry would be read again.
            DeferRenderNodeEntry(list);
            continue;
        }
        const int32_t added = renderer->AddNode(*list.queue, {renderer, list.CurrentLODFade(), list.nextNode}, &list);
        if (added == kRenderNodeRetryOnMainThread)
        {
            DeferRenderNodeEntry(list);
            continue;
        }
        // A negative result leaves nextNode as it was, so the next renderer gets the same slot: a
        // node added at 7 makes it 8, while -1 keeps 7.
        if (added >= 0)
            list.nextNode = added + 1;
        ++list.cursor;
    }
}

void AddMeshNodesOnMainThread(RenderNodeListContext& list)
{
    AddMeshNodes(list, false);
}

void AddMeshNodesOnJob(RenderNodeListContext& list)
{
    AddMeshNodes(list, true);
}

// Relinks a user node from one mesh to another.
void Relink(MeshUserNode& node, Mesh* mesh)
{
    // A user node sits in one mesh's list at a time, so it leaves the old list before joining the
    // new one. A null mesh leaves it unlinked.
    node.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddUser(node);
}
} // namespace

namespace
{
// The mesh filters' hand-over of their mesh to the renderer beside them.
class MeshRendererLink final : public MeshRendererLinkInterface
{
public:
    void AssignMeshReference(GameObject& gameObject, const PPtr<Mesh>& mesh) override
    {
        MeshRenderer* renderer = gameObject.FindComponent<MeshRenderer>();
        // An unchanged reference returns early, which spares the resolve and the bounds update.
        if (renderer == nullptr || renderer->GetMeshReference() == mesh)
            return;
        renderer->SetMeshReference(mesh);
        // Setting the reference alone leaves the cached pointer on the old mesh, so this call has
        // to follow.
        renderer->UpdateCachedMesh();
    }
    void ClearMeshReference(GameObject& gameObject) override
    {
        MeshRenderer* renderer = gameObject.FindComponent<MeshRenderer>();
        // Instance id 0 is taken as no mesh being set, so there is nothing to clear.
        if (renderer == nullptr || renderer->GetMeshReference().GetInstanceID() == 0)
            return;
        renderer->SetMeshReference(PPtr<Mesh>());
        renderer->UpdateCachedMesh();
    }
    void SetMesh(GameObject& gameObject, Mesh* mesh) override
    {
        if (MeshRenderer* renderer = gameObject.FindComponent<MeshRenderer>())
            renderer->SetMesh(mesh);
    }
};

// Has static storage, so the pointer handed out by InstallMeshRendererLink stays valid while the
// program runs.
MeshRendererLink s_MeshRendererLink;
} // namespace

void InstallMeshRendererLink()
{
    MeshRendererLinkSeam().Install(&s_MeshRendererLink);
}

MeshRenderer::MeshRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode, kRendererMesh)
{
    // The user nodes sit in the meshes' lists and lead back to this renderer through owner.
    m_MeshNode.owner = this;
    m_AdditionalStreamsNode.owner = this;
    UpdateLocalBounds();
}

MeshRenderer::~MeshRenderer()
{
    // Both nodes are members, so they have to leave the meshes' lists before their memory goes; a
    // mesh would otherwise keep links into a destroyed renderer.
    m_MeshNode.RemoveFromList();
    m_AdditionalStreamsNode.RemoveFromList();
}

template <class TransferFunction> void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Only the additional streams are stored here. The main mesh reference is not; it is set at
    // run time through SetMesh or the link used by the mesh filters.
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", 0);
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)

void MeshRenderer::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{23, "MeshRenderer"};
    info.facts.families = kFamilyMeshRenderers;
    info.facts.conflictsWith = kFamilySpriteRenderers;
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    info.facts.primitivePart = kPrimitivePartRenderer;
    info.facts.primitiveShapes = kEveryPrimitiveShape;
    info.initCallback = &MeshRenderer::InitializeClass;
    RegisterObjectClass<MeshRenderer>(registry, info);
}

void MeshRenderer::InitializeClass()
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    // Changed bounds and changed contents share one handler, since in both cases this renderer
    // only has its bounds to refresh.
    table.SetMessageHandler(TypeOf<MeshRenderer>(), kOnDidModifyMeshBounds, &MeshRenderer::OnMeshChanged, nullptr);
    table.SetMessageHandler(TypeOf<MeshRenderer>(), kOnDidModifyMesh, &MeshRenderer::OnMeshChanged, nullptr);
    table.SetMessageHandler(TypeOf<MeshRenderer>(), kOnDidModifyMeshDelete, &MeshRenderer::OnMeshDeleted, nullptr);
    RegisterRenderNodeKindCallbacks(kRendererMesh, &AddMeshNodesOnMainThread, &AddMeshNodesOnJob, nullptr, nullptr);
}

void MeshRenderer::OnMeshChanged(Object* receiver, int, MessagePayload&)
{
    static_cast<MeshRenderer*>(static_cast<Component*>(receiver))->UpdateLocalBounds();
}

void MeshRenderer::OnMeshDeleted(Object* receiver, int, MessagePayload&)
{
    MeshRenderer* renderer = static_cast<MeshRenderer*>(static_cast<Component*>(receiver));
    // Both pointers are dropped whichever mesh is being deleted, as the payload is not read. The
    // stored references stay, so the next UpdateCachedMesh resolves them and links again to a mesh
    // that still exists. Until then AddNode returns -1 and the local box is empty.
    renderer->m_CachedMesh = nullptr;
    renderer->m_CachedAdditionalStreams = nullptr;
    renderer->UpdateLocalBounds();
}

void MeshRenderer::BeforeDestroy()
{
    // Unlinks before the base class tears down, so that meshes no longer reach this renderer while
    // it is being destroyed.
    m_MeshNode.RemoveFromList();
    m_AdditionalStreamsNode.RemoveFromList();
    Super::BeforeDestroy();
}

void MeshRenderer::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // Loading fills in references only; the cached pointers and list links are made from them
    // here.
    UpdateCachedMesh();
}

void MeshRenderer::SetMesh(Mesh* mesh)
{
    m_MeshReference = PPtr<Mesh>(mesh);
    UpdateCachedMesh();
}

void MeshRenderer::SetAdditionalVertexStreams(Mesh* mesh)
{
    m_AdditionalVertexStreams = PPtr<Mesh>(mesh);
    UpdateCachedMesh();
}

// Must run after every change of either reference. It relinks a user node only when the resolved
// mesh differs from the cached one, so repeated calls leave the lists alone, while the bounds are
// marked as changed each time.
void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_MeshReference.Resolve();
    if (mesh != m_CachedMesh)
    {
        if (m_CachedMesh != nullptr)
            BoundsChanged();
        m_CachedMesh = mesh;
        Relink(m_MeshNode, mesh);
    }
    Mesh* additional = m_AdditionalVertexStreams.Resolve();
    if (additional != m_CachedAdditionalStreams)
    {
        if (m_CachedAdditionalStreams != nullptr)
            BoundsChanged();
        m_CachedAdditionalStreams = additional;
        Relink(m_AdditionalStreamsNode, additional);
    }
    UpdateLocalBounds();
}

AABB MeshRenderer::ComputeLocalAABB() const
{
    if (m_CachedMesh == nullptr)
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    const StaticBatchInfo& batch = GetStaticBatchInfo();
    // A renderer in a static batch shares a combined mesh and owns only a range of its submeshes,
    // so the whole mesh's bounds would be too large for it.
    if (batch.subMeshCount == 0)
        return m_CachedMesh->GetBounds();
    const size_t count = m_CachedMesh->GetSubMeshCount();
    if (batch.firstSubMesh >= count)
        return m_CachedMesh->GetBounds();
    MinMaxAABB box(m_CachedMesh->GetSubMesh(batch.firstSubMesh).localAABB);
    // The range is cut at the submesh count. First 4 with 3 submeshes covers 4, 5 and 6 in a mesh
    // of 10, but only 4 and 5 in a mesh of 6. A start past the end was already answered with the
    // whole bounds.
    const size_t last = std::min<size_t>(count, size_t(batch.firstSubMesh) + batch.subMeshCount);
    for (size_t i = size_t(batch.firstSubMesh) + 1; i < last; ++i)
    {
        const AABB& part = m_CachedMesh->GetSubMesh(i).localAABB;
        box.Encapsulate(part.GetMin());
        box.Encapsulate(part.GetMax());
    }
    return box.ToAABB();
}

void MeshRenderer::UpdateLocalBounds()
{
    BoundsChanged();
}

int MeshRenderer::GetStaticBatchIndex() const
{
    // Renderers that share a combined mesh get the same index, its instance id; 0 stands for no
    // static batch.
    return IsPartOfStaticBatch() && m_CachedMesh != nullptr ? m_CachedMesh->GetInstanceID() : 0;
}

bool MeshRenderer::NeedsUpload() const
{
    // Only reads flags, so a job can ask before deciding to defer. A mesh that is not set counts
    // as needing nothing.
    return (m_CachedMesh != nullptr && (m_CachedMesh->GetMeshFlags() & kMeshUploadFlags) != 0) ||
           (m_CachedAdditionalStreams != nullptr &&
            (m_CachedAdditionalStreams->GetMeshFlags() & kMeshUploadFlags) != 0);
}

int32_t MeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request)
{
    return AddNode(queue, request, nullptr);
}

int32_t MeshRenderer::AddNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request, RenderNodeListContext* list)
{
    if (m_CachedMesh == nullptr)
        return -1;
    // A call without a list prepares the meshes every time. With a list it happens only when an
    // upload is pending, and AddMeshNodes has already deferred those renderers when it runs on a
    // job, so uploads stay on the main thread.
    if (list == nullptr || NeedsUpload())
    {
        PrepareMeshForDrawing(*m_CachedMesh);
        if (m_CachedAdditionalStreams != nullptr)
            PrepareMeshForDrawing(*m_CachedAdditionalStreams);
    }
    const int32_t index = queue.FillRenderNode(request, list);
    // Passed on unchanged so that AddMeshNodes can tell kRenderNodeRetryOnMainThread from a plain
    // refusal.
    if (index < 0)
        return index;
    if (!AttachMeshRenderData(queue, index, *m_CachedMesh, m_CachedAdditionalStreams, GetInstanceID(), list))
        return -1;
    // Value 1 is set when m_NoBatchingFlag is 0 and value 2 when the renderer is outside a static
    // batch. An ordinary renderer gets 3, one in a static batch 1, and one outside it with the
    // flag set 2.
    queue.GetNode(index).batchFlags = (m_NoBatchingFlag == 0 ? 1 : 0) | (IsPartOfStaticBatch() ? 0 : 2);
    return index;
}

void PrepareMeshForDrawing(Mesh& mesh)
{
    mesh.RebuildIfLost();
    // The flags are read after RebuildIfLost, so data it marks as changed is uploaded in the same
    // call.
    if (mesh.GetMeshFlags() & kMeshUploadFlags)
        mesh.UploadMeshData();
}

bool AttachMeshRenderData(RenderNodeQueue& queue, int32_t nodeIndex, Mesh& mesh, Mesh* additionalStreams,
                          int32_t rendererInstanceID, RenderNodeListContext* list)
{
    // Memory comes from the list's own pages when there is a list, else from the queue. On failure
    // the node is left without mesh data or callbacks, and the caller must not use it.
    void* memory = list != nullptr ? list->Allocate(sizeof(MeshRenderNodeData))
                                   : queue.AllocateNodeMemory(sizeof(MeshRenderNodeData));
    if (memory == nullptr)
        return false;
    MeshRenderNodeData* data = new (memory) MeshRenderNodeData();
    // Paired with the Release in ReleaseMeshNode, which is why the cleanup callback is set
    // together with the data.
    data->rendering.Init(mesh, additionalStreams, 0, nullptr, nullptr);
    data->rendererInstanceID = rendererInstanceID;
    RenderNode& node = queue.GetNode(nodeIndex);
    // Nodes of the same mesh get the same key; GetKeys hands it to instancing as part of the
    // comparison.
    node.geometryKey = static_cast<int32_t>(mesh.GetUniqueID());
    node.customData = data;
    node.draw = &DrawMeshNode;
    node.batchDraw = &DrawMeshNodesBatched;
    node.cleanup = &ReleaseMeshNode;
    return true;
}
