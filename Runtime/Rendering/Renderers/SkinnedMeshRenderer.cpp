#include "Runtime/Rendering/Renderers/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Lighting/RenderNodeQueue.h"
#include "Runtime/Rendering/Mesh/MeshRenderingData.h"
#include "Runtime/Rendering/Mesh/Skinning.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Renderers/RendererUpdater.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"

namespace
{
constexpr float kActiveBlendShapeWeight = 0.0001f;
constexpr uint32_t kSkinnedVertexTarget = 1; // vertex buffer
constexpr uint32_t kGpuSkinningUsage = 3;
constexpr uint32_t kCpuSkinningUsage = 1;

// The two lists of renderers kept updated: seen by a camera, and updated offscreen.
ListNode& VisibleList()
{
    static ListNode list;
    if (list.next == nullptr)
        list.InitSentinel();
    return list;
}

ListNode& OffscreenList()
{
    static ListNode list;
    if (list.next == nullptr)
        list.InitSentinel();
    return list;
}

bool Contains(const ListNode& list, const ListNode& node)
{
    for (const ListNode* n = list.next; n != &list; n = n->next)
        if (n == &node)
            return true;
    return false;
}

// Draws one submesh of the node's mesh data, clamped to its last submesh.
void DrawSkinnedNode(RenderNodeQueue& queue, int32_t nodeIndex, int32_t subMesh, void* passArgs)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    GfxDevice* device = GetGfxDevice();
    if (node.customData == nullptr || device == nullptr)
        return;
    const MeshRenderingData& data = static_cast<const MeshRenderNodeData*>(node.customData)->rendering;
    const uint32_t channels = passArgs != nullptr ? *static_cast<const uint32_t*>(passArgs) : ~0u;
    if (data.shared != nullptr)
        subMesh = std::min(subMesh, std::max(int32_t(data.shared->subMeshes.Size()) - 1, 0));
    MeshDrawBuffers buffers;
    DrawBuffersRange range;
    if (!data.PrepareSubMesh(buffers, subMesh, channels, range) || range.indexCount == 0)
        return;
    if (node.nodeData.propertyBlock != nullptr)
        device->ApplyShaderPropertiesShared(node.nodeData.propertyBlock);
    device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration,
                        channels & buffers.availableChannels);
}

void ReleaseSkinnedNode(RenderNodeQueue& queue, int32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    if (node.customData == nullptr)
        return;
    static_cast<MeshRenderNodeData*>(node.customData)->rendering.Release();
    node.customData = nullptr;
}
} // namespace

SkinnedMeshRenderer::SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererSkinnedMesh)
{
    m_MeshNode.owner = this;
    m_UpdateNode.owner = this;
    m_SecondNode.owner = this;
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    WaitForJobGroup(m_BoneMatrixFence);
    UnlinkLists();
    m_MeshNode.RemoveFromList();
    ReleaseDeviceResources();
}

void SkinnedMeshRenderer::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{137, "SkinnedMeshRenderer"};
    info.initCallback = &SkinnedMeshRenderer::InitializeClass;
    RegisterObjectClass<SkinnedMeshRenderer>(registry, info);
}

void SkinnedMeshRenderer::InitializeClass()
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    table.SetMessageHandler(TypeOf<SkinnedMeshRenderer>(), kOnDidModifyMeshDelete, &SkinnedMeshRenderer::OnMeshDeleted,
                            nullptr);
    table.SetMessageHandler(TypeOf<SkinnedMeshRenderer>(), kOnDidModifyMesh, &SkinnedMeshRenderer::IgnoreMessage,
                            nullptr);
}

void SkinnedMeshRenderer::OnMeshDeleted(Object* receiver, int, MessagePayload&)
{
    SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(static_cast<Component*>(receiver));
    renderer->m_CachedMesh = nullptr;
    renderer->m_MeshNode.RemoveFromList();
}

void SkinnedMeshRenderer::MarkListedRenderersChanged(RendererSet*, int32_t)
{
    RendererUpdater* updater = GetRendererUpdater();
    if (updater == nullptr)
        return;
    for (ListNode* list : {&VisibleList(), &OffscreenList()})
        for (ListNode* n = list->next; n != list; n = n->next)
            updater->MarkDirty(*static_cast<UpdateListNode*>(n)->owner);
}

void SkinnedMeshRenderer::Reset()
{
    Super::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_SkinnedMotionVectors = true;
    m_DirtyAABB = false;
    m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void SkinnedMeshRenderer::UnlinkLists()
{
    m_UpdateNode.RemoveFromList();
    m_SecondNode.RemoveFromList();
}

void SkinnedMeshRenderer::ReleaseDeviceResources()
{
    if (m_SkinningInfo != nullptr)
    {
        if (GfxDevice* device = GetGfxDevice())
            device->DeleteGpuSkinningInfo(m_SkinningInfo);
        m_SkinningInfo = nullptr;
    }
    for (MeshBuffer** holder : {&m_SkinnedBuffer, &m_PreviousFrameBuffer})
        if (*holder != nullptr)
        {
            (*holder)->Release();
            *holder = nullptr;
        }
}

void SkinnedMeshRenderer::BeforeDestroy()
{
    UnlinkLists();
    ReleaseDeviceResources();
    Super::BeforeDestroy();
}

void SkinnedMeshRenderer::Deactivate(DeactivateMode mode)
{
    m_UpdateNode.RemoveFromList();
    Super::Deactivate(mode);
    ReleaseSkinningData();
}

void SkinnedMeshRenderer::RendererBecameVisible()
{
    Super::RendererBecameVisible();
    UpdateListMembership();
}

void SkinnedMeshRenderer::RendererBecameInvisible()
{
    Super::RendererBecameInvisible();
    UpdateListMembership();
}

void SkinnedMeshRenderer::OnAddedToScene()
{
    UpdateListMembership();
}

void SkinnedMeshRenderer::OnRemovedFromScene()
{
    UpdateListMembership();
}

void SkinnedMeshRenderer::UpdateListMembership()
{
    m_UpdateNode.RemoveFromList();
    ListNode* list = nullptr;
    if (IsVisibleInScene())
        list = &VisibleList();
    else if (IsInScene() && (m_UpdateWhenOffscreen || !m_RootBone.IsNull()))
        list = &OffscreenList();
    if (list == nullptr)
        return;
    m_UpdateNode.InsertBefore(*list);
    // The kind's pre-update hook marks the listed renderers changed each frame.
    if (RendererUpdater* updater = GetRendererUpdater())
        if (updater->GetEntry(kRendererSkinnedMesh).kindCallback != &MarkListedRenderersChanged)
            updater->SetKindCallback(kRendererSkinnedMesh, &MarkListedRenderersChanged);
}

bool SkinnedMeshRenderer::IsInVisibleList() const
{
    return Contains(VisibleList(), m_UpdateNode);
}

bool SkinnedMeshRenderer::IsInOffscreenList() const
{
    return Contains(OffscreenList(), m_UpdateNode);
}

void SkinnedMeshRenderer::SetSharedMesh(Mesh* mesh)
{
    if (mesh == m_CachedMesh)
        return;
    m_MeshNode.RemoveFromList();
    m_CachedMesh = mesh;
    if (mesh != nullptr)
        mesh->AddUser(m_MeshNode);
    BoundsChanged();
}

void SkinnedMeshRenderer::SetRootBone(Transform* transform)
{
    m_RootBone = PPtr<Transform>(transform);
}

bool SkinnedMeshRenderer::CalculateBoneBounds(const Matrix4x4f* skinningMatrices, int boneCount, AABB& out) const
{
    if (m_CachedMesh == nullptr || boneCount < 0)
        return false;
    for (const BoneInfluence& influence : m_CachedMesh->GetSkin())
        for (int i = 0; i < 4; ++i)
            if (influence.boneIndex[i] >= boneCount)
                return false;
    const DynamicArray<MinMaxAABB>& boxes = m_CachedMesh->GetBonesBounds();
    if (boxes.Size() < size_t(boneCount))
        return false;
    MinMaxAABB result;
    bool any = false;
    for (int b = 0; b < boneCount; ++b)
    {
        const MinMaxAABB& box = boxes[size_t(b)];
        if (box.m_Min.x == std::numeric_limits<float>::infinity() ||
            box.m_Max.x == -std::numeric_limits<float>::infinity())
            continue;
        AABB moved;
        TransformAABB(box.ToAABB(), skinningMatrices[b], moved);
        result.Encapsulate(moved.GetMin());
        result.Encapsulate(moved.GetMax());
        any = true;
    }
    // No bone with a box: the zero box ("no bounds") rather than a box of infinities.
    out = any ? result.ToAABB() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return true;
}

int SkinnedMeshRenderer::GetActiveBlendShapeCount() const
{
    int count = int(m_BlendShapeWeights.Size());
    if (m_CachedMesh != nullptr)
        count = std::min(count, m_CachedMesh->GetBlendShapeChannelCount());
    while (count > 0 && !(m_BlendShapeWeights[size_t(count - 1)] > kActiveBlendShapeWeight))
        --count;
    return count;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const
{
    const int channels = m_CachedMesh != nullptr ? m_CachedMesh->GetBlendShapeChannelCount() : 0;
    return index >= 0 && index < channels && size_t(index) < m_BlendShapeWeights.Size()
               ? m_BlendShapeWeights[size_t(index)]
               : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight)
{
    const int channels = m_CachedMesh != nullptr ? m_CachedMesh->GetBlendShapeChannelCount() : 0;
    if (index < 0 || index >= channels)
    {
        char message[96];
        std::snprintf(message, sizeof message, "Array index (%d) is out of bounds (size=%d)", index, channels);
        ErrorString(message);
        return;
    }
    if (m_BlendShapeWeights.Size() < size_t(channels))
        m_BlendShapeWeights.Resize(size_t(channels), 0.0f);
    m_BlendShapeWeights[size_t(index)] = weight;
}

bool SkinnedMeshRenderer::CanSkinOnGPU() const
{
    const PlayerSettings* settings = GetPlayerSettings();
    return m_SkinningInfo != nullptr && settings != nullptr && settings->gpuSkinning;
}

bool SkinnedMeshRenderer::NeedsBoneMatrixJob() const
{
    if (!m_SuppliedMatrices.Empty())
        return false;
    return m_CachedMesh != nullptr && !m_CachedMesh->GetBindPoses().Empty();
}

MeshBuffer* SkinnedMeshRenderer::GetSkinnedVertexBuffer(bool gpuSkinning)
{
    if (m_CachedMesh == nullptr)
        return nullptr;
    GfxBufferDesc desc;
    desc.size = m_CachedMesh->GetVertexCount() * m_CachedMesh->GetVertexData().GetStream(0).stride;
    desc.target = kSkinnedVertexTarget;
    desc.mode = gpuSkinning ? kGpuSkinningUsage : kCpuSkinningUsage;
    m_SkinnedBuffer = MeshBuffer::ReuseOrCreate(m_SkinnedBuffer, desc, false);
    return m_SkinnedBuffer;
}

void SkinnedMeshRenderer::ReleaseSkinningData()
{
    WaitForJobGroup(m_BoneMatrixFence);
    m_BoneMatrices.ClearDealloc();
}

const DynamicArray<Matrix4x4f>& SkinnedMeshRenderer::GetBoneMatrices()
{
    if (!m_BoneMatrixFence.IsEmpty())
        WaitForJobGroup(m_BoneMatrixFence);
    return m_BoneMatrices;
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool value)
{
    m_UpdateWhenOffscreen = value;
    UpdateListMembership();
}

void SkinnedMeshRenderer::SetSkinnedMotionVectors(bool value)
{
    m_SkinnedMotionVectors = value;
    if (!value && m_PreviousFrameBuffer != nullptr)
    {
        m_PreviousFrameBuffer->Release();
        m_PreviousFrameBuffer = nullptr;
    }
}

AABB SkinnedMeshRenderer::GetLocalBounds() const
{
    return m_AABB;
}

void SkinnedMeshRenderer::SetLocalBounds(const AABB& bounds)
{
    m_AABB = bounds;
    m_DirtyAABB = false;
    BoundsChanged();
}

AABB SkinnedMeshRenderer::ComputeLocalAABB() const
{
    return m_AABB;
}

int32_t SkinnedMeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request)
{
    if (m_CachedMesh == nullptr)
        return -1;
    PrepareMeshForDrawing(*m_CachedMesh);
    const int32_t index = queue.FillRenderNode(request);
    if (index < 0 || !AttachMeshRenderData(queue, index, *m_CachedMesh, nullptr, GetInstanceID(), nullptr))
        return -1;
    // Skinning is not scheduled yet, so the node draws the mesh's own (bind pose) vertices.
    RenderNode& node = queue.GetNode(index);
    node.draw = &DrawSkinnedNode;
    node.batchDraw = nullptr;
    node.cleanup = &ReleaseSkinnedNode;
    return index;
}
