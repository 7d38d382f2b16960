/*
 * Deforms meshes by bones, blend shapes or a cloth and puts the result into render nodes.
 * Renderers link themselves into a visible or an offscreen list; the visible ones are skinned once
 * per frame through PrepareSkin, which builds a request that is then run by worker jobs or by the
 * device. The resulting vertices replace stream 0 of the mesh when the node is drawn. Bones come
 * from transforms or, failing that, from an animator's skeleton through the animation seam, and a
 * cloth takes its vertices in three steps: prepare, skin, upload. Requests are counted, so each
 * holder must release its own reference.
 */
#include "Runtime/Rendering/Renderers/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Jobs/JobBatch.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GpuSkinningInfo.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Mesh/MeshRenderingData.h"
#include "Runtime/Rendering/Mesh/Skinning.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Renderers/RendererUpdater.h"
#include "Runtime/Rendering/Renderers/SkinAnimationInterface.h"
#include "Runtime/Rendering/Renderers/SkinnedClothInterface.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"

SORVI_DEFINE_SEAM(SkinAnimationSeam, SkinAnimationInterface, NullSkinAnimationInterface, Rendering,
                  OptionalUntil(Animation))
SORVI_DEFINE_SEAM(SkinnedClothSeam, SkinnedClothInterface, NullSkinnedClothInterface, Rendering,
                  OptionalUntil(Physics3D))

namespace
{
// Weights at or below this count as off, but only at the end of the weight array:
// GetActiveBlendShapeCount trims the tail and keeps zeros in the middle.
constexpr float kActiveBlendShapeWeight = 0.0001f;
constexpr uint32_t kSkinnedVertexTarget = 1; // vertex buffer
// The two buffer modes that GetSkinnedVertexBuffer chooses between, by whether the device or the
// CPU writes the vertices.
constexpr uint32_t kGpuSkinningUsage = 3;
constexpr uint32_t kCpuSkinningUsage = 1;
// Node flags bit of skinned motion vectors.
constexpr uint32_t kSkinnedMotionVectorsNodeBit = 1u << 9;

// The two lists of renderers kept updated: seen by a camera, and updated offscreen.
ListNode& VisibleList()
{
    static ListNode list;
    // A null next pointer means the sentinel was not set up yet. Afterwards the list is circular,
    // so an empty list points at itself and loops end on reaching the sentinel.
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

// Compares node addresses in a linear walk, so the cost grows with the number of listed renderers.
bool Contains(const ListNode& list, const ListNode& node)
{
    for (const ListNode* n = list.next; n != &list; n = n->next)
        if (n == &node)
            return true;
    return false;
}

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

Matrix4x4f Inverse(const Matrix4x4f& m)
{
    Matrix4x4f out;
    // A matrix that cannot be inverted, such as that of a root scaled to zero on one axis, gives
    // the identity, so callers need no failure path.
    if (!InvertMatrix4x4Full(m, out))
        out.SetIdentity();
    return out;
}

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

// Draws one submesh of the node's mesh data (stream 0 replaced by the
// skinned vertices), clamped to its last submesh.
void DrawSkinnedNode(RenderNodeQueue& queue, int32_t nodeIndex, int32_t subMesh, void* passArgs)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    GfxDevice* device = GetGfxDevice();
    if (node.customData == nullptr || device == nullptr)
        return;
    const MeshRenderingData& data = static_cast<const MeshRenderNodeData*>(node.customData)->rendering;
    // The pass may hand over a mask of the channels it wants; without one all channels are asked
    // for. The mask is cut down to what the mesh offers in the draw call below.
    const uint32_t channels = passArgs != nullptr ? *static_cast<const uint32_t*>(passArgs) : ~0u;
    // With three submeshes a request for index 5 draws min(5, 2) = 2. The inner max keeps the
    // index at 0 for a mesh without submeshes.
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

// Installed as the node's cleanup. It gives back what the rendering data holds but does not free
// the block, which came from the queue's node memory. Clearing customData makes a second call, or
// a later draw, do nothing.
void ReleaseSkinnedNode(RenderNodeQueue& queue, int32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    if (node.customData == nullptr)
        return;
    static_cast<MeshRenderNodeData*>(node.customData)->rendering.Release();
    node.customData = nullptr;
}

// Fits the callback shape the device expects for skin source data, with the request itself as the
// owner.
void ReleaseSkinningJobOwner(void* owner)
{
    ReleaseSkinningJob(static_cast<SkinningRequest*>(owner));
}

// One request's bone matrices from an animator's pose: the animation module's
// job function over a copy of the skeleton indices, written into the
// request's matrices. The request waits for it before reading or freeing
// them, and holds the mesh data the bind poses belong to.
struct BoneMatrixJob
{
    SkinAnimationInterface* animation;
    Component* animator;
    int32_t count;
    int32_t rootIndex;
    const Matrix4x4f* bindPoses;
    Matrix4x4f* output;

    // The indices lie directly behind the struct in the same allocation, so three bones need 12
    // bytes past its end. ScheduleBoneMatrixJob must allocate struct and indices together for this
    // to hold.
    int32_t* Indices() { return reinterpret_cast<int32_t*>(this + 1); }
};

void RunBoneMatrixJob(void* userData)
{
    BoneMatrixJob* job = static_cast<BoneMatrixJob*>(userData);
    if (!job->animation->ComputeSkinMatrices(*job->animator, job->Indices(), job->count, job->rootIndex, job->bindPoses,
                                             job->output))
        for (int32_t i = 0; i < job->count; ++i)
            job->output[i].SetIdentity(); // no pose: the bind pose
    // The job owns its block and frees it here, whether or not there was a pose; the scheduling
    // side must not touch the block once the job is submitted.
    LabelFree(job, kMemTempJobAlloc);
}

// Builds a skinned mesh's per-bone boxes on the main thread, so that the
// transform jobs only read them; a skin that uses bones past its bind poses
// has none (the skinning reports it).
void PrepareBoneBounds(Mesh* mesh)
{
    if (mesh != nullptr && !mesh->GetSkin().Empty() && mesh->ValidateBoneIndices(int(mesh->GetBindPoses().Size())))
        mesh->GetBonesBounds();
}

void UpdateSkinnedMeshRenderers()
{
    // Without a device there is no buffer to fill, so the whole pass is skipped. The argument
    // leaves cloth-driven renderers out; the cloth module drives those itself.
    if (GetGfxDevice() != nullptr)
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
}
} // namespace

void InstallSkinnedMeshPhase()
{
    SetPlayerLoopPhase(PlayerLoopPhase::kUpdateSkinnedMeshRenderers, &UpdateSkinnedMeshRenderers);
}

SkinnedMeshRenderer::SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererSkinnedMesh)
{
    // The lists link nodes, not renderers. Code that walks them gets back to the renderer through
    // this pointer, so it must be set before either node is linked.
    m_MeshNode.owner = this;
    m_UpdateNode.owner = this;
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // Repeats the releases of BeforeDestroy for an object that is destroyed without it. The steps
    // clear the pointers they let go of, so nothing is given back twice.
    ReleaseClothPreparation();
    UnregisterCloth();
    DropAnimatorBinding();
    UnlinkLists();
    m_MeshNode.RemoveFromList();
    ReleaseDeviceResources();
}

template <class TransferFunction> void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The order of the fields and the places of the Align calls are the stored layout. Moving,
    // adding or dropping a field changes how existing data is read.
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(m_Quality, "m_Quality");
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen");
    transfer.Transfer(m_SkinnedMotionVectors, "m_SkinnedMotionVectors");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones");
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB");
    transfer.Align();
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)

void SkinnedMeshRenderer::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{137, "SkinnedMeshRenderer"};
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    info.initCallback = &SkinnedMeshRenderer::InitializeClass;
    info.cleanupCallback = &SkinnedMeshRenderer::CleanupClass;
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

void SkinnedMeshRenderer::CleanupClass()
{
    // The hook is removed only while it is still the one installed by UpdateListMembership; a
    // different callback is left alone.
    if (RendererUpdater* updater = GetRendererUpdater())
        if (updater->GetEntry(kRendererSkinnedMesh).kindCallback == &MarkListedRenderersChanged)
            updater->SetKindCallback(kRendererSkinnedMesh, nullptr);
}

void SkinnedMeshRenderer::OnMeshDeleted(Object* receiver, int, MessagePayload&)
{
    SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(static_cast<Component*>(receiver));
    // The cached pointer is used without a check for deletion throughout the class, so it has to
    // go before the mesh does. The serialized reference m_Mesh stays, and UpdateCachedMesh
    // resolves it again later.
    renderer->m_CachedMesh = nullptr;
    renderer->m_BlendShapeCount = 0;
    renderer->m_MeshNode.RemoveFromList();
}

// Runs on the main thread before the kind's transform jobs: listed renderers
// follow their bones every frame, and their meshes' bone boxes are built
// here so that the jobs only read them.
void SkinnedMeshRenderer::MarkListedRenderersChanged(RendererSet*, int32_t)
{
    RendererUpdater* updater = GetRendererUpdater();
    if (updater == nullptr)
        return;
    // A node is linked into one list at most, so a renderer is marked once per frame by this walk.
    for (ListNode* list : {&VisibleList(), &OffscreenList()})
        for (ListNode* n = list->next; n != list; n = n->next)
        {
            SkinnedMeshRenderer& renderer = *static_cast<UpdateListNode*>(n)->owner;
            PrepareBoneBounds(renderer.m_CachedMesh);
            updater->MarkDirty(renderer);
        }
}

void SkinnedMeshRenderer::OnCreatedOrLoaded(AwakeMode mode)
{
    // Created once and kept until ReleaseDeviceResources. When no device exists it stays null, and
    // PrepareSkin then chooses the CPU.
    if (m_SkinningInfo == nullptr)
        if (GfxDevice* device = GetGfxDevice())
            m_SkinningInfo = device->CreateGpuSkinningInfo();
    Super::OnCreatedOrLoaded(mode);
    UpdateCachedMesh();
    // The previous vertices belong to the state before this load, so they must not serve as the
    // last frame's pose for motion vectors.
    if (m_PreviousFrameBuffer != nullptr)
    {
        m_PreviousFrameBuffer->Release();
        m_PreviousFrameBuffer = nullptr;
    }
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
}

void SkinnedMeshRenderer::ReleaseDeviceResources()
{
    if (m_SkinningInfo != nullptr)
    {
        // Only a living device can delete the info; without one the pointer is merely dropped.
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
    // The prepared request goes before the cloth record it was made for, and the animator binding
    // goes before the object does, since the animator's callback list holds a raw pointer to this
    // renderer.
    ReleaseClothPreparation();
    UnregisterCloth();
    DropAnimatorBinding();
    UnlinkLists();
    m_MeshNode.RemoveFromList();
    ReleaseDeviceResources();
    Super::BeforeDestroy();
}

void SkinnedMeshRenderer::Deactivate(DeactivateMode mode)
{
    ReleaseClothPreparation();
    UnregisterCloth();
    Super::Deactivate(mode);
    // Unlinked after the base call, so that a link made by a scene or visibility hook during that
    // call does not survive deactivation.
    UnlinkLists();
    DropAnimatorBinding();
}

void SkinnedMeshRenderer::RendererBecameVisible()
{
    Super::RendererBecameVisible();
    UpdateListMembership();
    // Makes AddAsRenderNode skin at once. A renderer that was not in the visible list when the
    // frame's skinning pass ran would otherwise be drawn with old vertices.
    m_BecameVisible = true;
    // These are the renderers whose bounds follow something other than their own transform, the
    // bones or a root bone, so their transform info is refreshed as they come into view.
    if (m_UpdateWhenOffscreen || !m_RootBone.IsNull())
        if (RendererUpdater* updater = GetRendererUpdater(); updater != nullptr && IsInScene())
            updater->MarkDirty(*this);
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
    // Always unlinked first, which keeps the node in one list at most and makes repeated calls
    // harmless to the links.
    m_UpdateNode.RemoveFromList();
    ListNode* list = nullptr;
    // Being visible wins. The offscreen list takes renderers in the scene whose bounds can move
    // without their own transform moving; they are marked changed each frame but not skinned, as
    // the skinning pass walks only the visible list.
    if (IsVisibleInScene())
        list = &VisibleList();
    else if (IsInScene() && (m_UpdateWhenOffscreen || !m_RootBone.IsNull()))
        list = &OffscreenList();
    if (list == nullptr)
        return;
    // Linked at the front.
    m_UpdateNode.InsertBefore(*list->next);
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

// ---- mesh, bones, root ----

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Resolve();
    if (mesh != m_CachedMesh)
    {
        // The node must leave the old mesh's user list before it is added to the new one, because
        // a node can sit in a single list.
        m_MeshNode.RemoveFromList();
        m_CachedMesh = mesh;
        if (mesh != nullptr)
        {
            mesh->AddUser(m_MeshNode);
            PrepareBoneBounds(mesh);
        }
        BoundsChanged();
    }
    // Read on every call, not just for a different mesh, so the count also follows a change within
    // the same mesh.
    m_BlendShapeCount = mesh != nullptr ? mesh->GetBlendShapeChannelCount() : 0;
    // The skeleton indices were resolved from the old mesh's bone name hashes and mean nothing for
    // another mesh. PrepareSkin binds again when it next needs bones.
    DropAnimatorBinding();
    // A cloth-driven renderer hands the new mesh's skinned vertices over at once.
    if (m_Cloth != nullptr && mesh != nullptr)
    {
        // Without this release PrepareSkin would hand back the request prepared for the previous
        // mesh instead of building one for the new mesh.
        ReleaseClothPreparation();
        if (SkinningRequest* job = PrepareSkin(kSkinKeepVertexBuffer | kSkinIntoOutputVertices))
        {
            SkinCPU(job);
            HandSkinnedVerticesToCloth(*job, true);
            ReleaseSkinningJob(job);
        }
    }
}

void SkinnedMeshRenderer::SetBones(const Transform* const* bones, size_t count)
{
    m_Bones.clear();
    for (size_t i = 0; i < count; ++i)
        m_Bones.push_back(PPtr<Transform>(bones[i]));
    // Explicit bones take the place of the animator's skeleton, as PrepareSkin would prefer
    // existing skeleton indices over them. An empty list keeps the binding, since the animator is
    // then the only source of bones.
    if (count != 0)
        DropAnimatorBinding();
    BoundsChanged();
}

void SkinnedMeshRenderer::SetRootBone(Transform* transform)
{
    m_RootBone = PPtr<Transform>(transform);
}

Transform* SkinnedMeshRenderer::GetRootBone() const
{
    return m_RootBone.Resolve();
}

Transform* SkinnedMeshRenderer::GetActualRootBone() const
{
    // Falls back to the renderer's own rendering transform, so bounds and skinning have a root
    // even when none is assigned.
    Transform* root = m_RootBone.Resolve();
    return root != nullptr ? root : GetRenderingTransform();
}

Matrix4x4f SkinnedMeshRenderer::GetBoneWorldMatrix(size_t index) const
{
    // A missing index or a bone that no longer resolves counts as an unmoved bone at the world
    // origin. This lets the bone list be shorter than the bind poses without reading past its end.
    const Transform* bone = index < m_Bones.size() ? m_Bones[index].Resolve() : nullptr;
    return bone != nullptr ? bone->GetLocalToWorldMatrix() : Identity();
}

void SkinnedMeshRenderer::DropAnimatorBinding()
{
    if (m_Animator != nullptr)
        SkinAnimationSeam()->UnregisterAnimatorCallback(*m_Animator, &SkinnedMeshRenderer::OnAnimatorEvent, this);
    // A bone-matrix job still running holds the animator pointer and reads its pose, so it must
    // finish before the binding is forgotten.
    WaitForJobGroup(m_BoneJobFence);
    m_AnimatorBones.ClearDealloc();
    m_Animator = nullptr;
}

void SkinnedMeshRenderer::OnAnimatorEvent(void* receiver, int event)
{
    // The drop takes this entry out of the animator's list during the entry's own call, which that
    // list allows.
    if (event == kSkinAnimatorBindingDropped)
        static_cast<SkinnedMeshRenderer*>(receiver)->DropAnimatorBinding();
}

bool SkinnedMeshRenderer::BindBonesToAnimator()
{
    // Starts from no binding, so each early return leaves the renderer unbound and a registered
    // callback never doubles.
    DropAnimatorBinding();
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return false;
    const DynamicArray<uint32_t>& hashes = mesh->GetBoneNameHashes();
    // Each bind pose needs one hash, because the indices resolved from the hashes are later paired
    // with the bind poses by position.
    if (hashes.Size() != mesh->GetBindPoses().Size())
    {
        ErrorStringObject("Bones do not match bindpose.", mesh);
        return false;
    }
    SkinAnimationInterface* animation = SkinAnimationSeam().Installed();
    GameObject* gameObject = GetGameObject();
    Component* animator =
        animation != nullptr && gameObject != nullptr ? animation->FindAnimator(*gameObject) : nullptr;
    if (animator == nullptr)
        return false;
    // Stays 0 when the animator sits on the renderer's own game object; only an animator further
    // up needs the root looked up by hash.
    int32_t rootIndex = 0;
    if (animator->GetGameObject() != gameObject)
    {
        // The hash stored in the mesh is preferred. Otherwise the path is built upwards, without
        // the animator's own name: a renderer Body under Model under the animator's object gives
        // first Body, then Model/Body.
        uint32_t rootHash = mesh->GetRootBoneNameHash();
        if (rootHash == 0)
        {
            // The path from the animator down to the renderer.
            std::string path;
            for (Transform* t = gameObject->GetTransform();
                 t != nullptr && t->GetGameObject() != animator->GetGameObject(); t = t->GetParent())
                path = t->GetGameObject() == nullptr ? path
                       : path.empty()                ? std::string(t->GetGameObject()->GetName())
                                                     : std::string(t->GetGameObject()->GetName()) + "/" + path;
            rootHash = ComputeCRC32OfString(path.c_str());
        }
        if (rootHash == 0 || !animation->BindBoneHashes(*animator, &rootHash, 1, &rootIndex))
            return false;
    }
    if (!m_AnimatorBones.Resize(hashes.Size()) ||
        !animation->BindBoneHashes(*animator, hashes.Data(), int(hashes.Size()), m_AnimatorBones.Data()))
    {
        // PrepareSkin takes a non-empty index array as a sign of bound bones, so an array that was
        // only partly resolved has to be emptied.
        m_AnimatorBones.ClearDealloc();
        return false;
    }
    // The members are set only after both lookups succeeded, and the callback is registered last,
    // so an event never meets a half-made binding.
    m_AnimatorRootIndex = rootIndex;
    m_Animator = animator;
    animation->RegisterAnimatorCallback(*animator, &SkinnedMeshRenderer::OnAnimatorEvent, this);
    return true;
}

// ---- bounds ----

bool SkinnedMeshRenderer::CalculateBoneBounds(const Matrix4x4f* boneMatrices, int boneCount, AABB& out) const
{
    if (m_CachedMesh == nullptr || boneCount < 0)
        return false;
    // Built on the main thread (mesh cache, the kind's pre-update hook); a
    // mesh whose skin uses bones past the count has none.
    const DynamicArray<MinMaxAABB>* boxes = m_CachedMesh->GetCachedBonesBounds();
    // Requiring a box for each bone and no influence beyond the count keeps the loop within the
    // array and the result around all skinned vertices.
    if (boxes == nullptr || boxes->Size() < size_t(boneCount) || m_CachedMesh->GetMaxBoneIndex() >= boneCount)
        return false;
    // The boxes are in bone space, so the result is in the space the matrices lead to: world
    // matrices give a world box, root-relative ones a box in root space. Boxes from -1 to 1 on
    // bones at x = 0 and x = 5 join to -1 through 6.
    MinMaxAABB result;
    bool any = false;
    for (int b = 0; b < boneCount; ++b)
    {
        const MinMaxAABB& box = (*boxes)[size_t(b)];
        // An inverted box marks a bone that moves no vertex. Written as a negation, the test also
        // skips a box holding NaN.
        if (!(box.m_Min.x <= box.m_Max.x))
            continue;
        AABB moved;
        TransformAABB(box.ToAABB(), boneMatrices[b], moved);
        result.Encapsulate(moved.GetMin());
        result.Encapsulate(moved.GetMax());
        any = true;
    }
    // No bone with a box: the zero box ("no bounds") rather than a box of infinities.
    out = any ? result.ToAABB() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return true;
}

void SkinnedMeshRenderer::AdjustRenderMatrix(Matrix4x4f& world, int& transformType)
{
    const Transform* root = GetActualRootBone();
    if (root == nullptr)
        return;
    // A renderer without a mesh is treated as skinned here. An unskinned mesh keeps the full
    // matrix, because its vertices have not been through any bone.
    const bool skinned = m_CachedMesh == nullptr || !m_CachedMesh->GetSkin().Empty() || m_Cloth != nullptr;
    if (skinned || root->GetScaleFlags() == 0)
    {
        // Bone world matrices already carry the scale into the skinned vertices, so a render
        // matrix with scale would apply it twice. PrepareSkin takes the inverse of this same
        // scale-free matrix, and the two must stay in step.
        world = root->GetLocalToWorldMatrixNoScale();
        transformType = root->GetScaleFlags() & 4;
    }
    else
    {
        world = root->GetLocalToWorldMatrix();
        transformType = root->GetScaleFlags();
    }
}

void SkinnedMeshRenderer::OnTransformInfoUpdate(const Matrix4x4f& world)
{
    const Transform* root = GetActualRootBone();
    const Matrix4x4f rootMatrix = root != nullptr ? root->GetLocalToWorldMatrix() : Identity();
    Mesh* mesh = m_CachedMesh;
    const bool skinned = mesh != nullptr && !mesh->GetSkin().Empty();
    const int boneCount = mesh != nullptr ? int(mesh->GetBindPoses().Size()) : 0;
    if (m_UpdateWhenOffscreen && skinned)
    {
        // Refits the box to the bones on each update and writes only m_RenderLocalBounds; the
        // stored m_AABB is left as it is. When no bone boxes are available the last render bounds
        // remain.
        std::vector<Matrix4x4f> bones(static_cast<size_t>(boneCount));
        for (int i = 0; i < boneCount; ++i)
            bones[size_t(i)] = GetBoneWorldMatrix(size_t(i));
        AABB worldBounds;
        if (CalculateBoneBounds(bones.data(), boneCount, worldBounds))
            TransformAABB(worldBounds, Inverse(world), m_RenderLocalBounds);
        return;
    }
    // A dirty box is computed once and then kept. For a skinned mesh the flag is cleared only on
    // success, so a mesh whose bone boxes are not built yet gets a zero box for now and another
    // try at the next update.
    if (m_DirtyAABB && mesh != nullptr)
    {
        if (!skinned)
        {
            m_AABB = mesh->GetBounds();
            m_DirtyAABB = false;
        }
        else
        {
            const Matrix4x4f toRoot = Inverse(rootMatrix);
            std::vector<Matrix4x4f> relative(static_cast<size_t>(boneCount));
            for (int i = 0; i < boneCount; ++i)
                relative[size_t(i)] = Multiply(toRoot, GetBoneWorldMatrix(size_t(i)));
            AABB bounds;
            if (CalculateBoneBounds(relative.data(), boneCount, bounds))
            {
                m_AABB = bounds;
                m_DirtyAABB = false;
            }
            else
                m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        }
    }
    // m_AABB is in the root's full space; the render matrix may have dropped its scale.
    TransformAABB(m_AABB, Multiply(Inverse(world), rootMatrix), m_RenderLocalBounds);
}

AABB SkinnedMeshRenderer::ComputeLocalAABB() const
{
    return m_RenderLocalBounds;
}

AABB SkinnedMeshRenderer::GetLocalBounds()
{
    const TransformInfo& info = GetTransformInfo();
    // The two boxes are in different spaces: the refitted one in that of the render matrix, m_AABB
    // in the root's full space including scale.
    return m_UpdateWhenOffscreen ? info.localAABB : m_AABB;
}

void SkinnedMeshRenderer::SetLocalBounds(const AABB& bounds)
{
    m_AABB = bounds;
    // Clearing the flag keeps the next transform update from replacing the caller's box with a
    // computed one.
    m_DirtyAABB = false;
    BoundsChanged();
}

// ---- blend shapes ----

int SkinnedMeshRenderer::GetActiveBlendShapeCount() const
{
    // Bounded by both the stored weights and the mesh's channels, so weights left from a mesh with
    // more channels are ignored. Weights 50, 0, 20, 0 on four channels give 3: the last zero is
    // trimmed, the inner one stays so that positions still match channels.
    int count = std::min(int(m_BlendShapeWeights.Size()), m_CachedMesh != nullptr ? m_BlendShapeCount : 0);
    while (count > 0 && !(m_BlendShapeWeights[size_t(count - 1)] > kActiveBlendShapeWeight))
        --count;
    return count;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const
{
    const int channels = m_CachedMesh != nullptr ? m_BlendShapeCount : 0;
    return index >= 0 && index < channels && size_t(index) < m_BlendShapeWeights.Size()
               ? m_BlendShapeWeights[size_t(index)]
               : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight)
{
    const int channels = m_CachedMesh != nullptr ? m_BlendShapeCount : 0;
    if (index < 0 || index >= channels)
    {
        char message[96];
        std::snprintf(message, sizeof message, "Array index (%d) is out of bounds (size=%d)", index, channels);
        ErrorString(message);
        return;
    }
    // The array grows to the full channel count at the first write, with zeros for the channels
    // not set. It never shrinks here, so weights beyond the channels of a smaller mesh survive.
    if (m_BlendShapeWeights.Size() < size_t(channels))
        m_BlendShapeWeights.Resize(size_t(channels), 0.0f);
    m_BlendShapeWeights[size_t(index)] = weight;
}

// ---- settings ----

int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    // A non-zero quality is itself the number of bones per vertex; zero defers to the current
    // quality level, and 4 applies when there are no settings.
    if (m_Quality != 0)
        return m_Quality;
    const QualitySettings* quality = GetQualitySettings();
    return quality != nullptr ? quality->GetCurrent().blendWeights : 4;
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool value)
{
    m_UpdateWhenOffscreen = value;
    // The flag is part of the rule for the offscreen list, so membership has to be worked out
    // again.
    UpdateListMembership();
}

void SkinnedMeshRenderer::SetSkinnedMotionVectors(bool value)
{
    m_SkinnedMotionVectors = value;
    // PrepareSkin swaps buffers only while the setting is on, so a buffer kept here would hold an
    // ever older pose.
    if (!value && m_PreviousFrameBuffer != nullptr)
    {
        m_PreviousFrameBuffer->Release();
        m_PreviousFrameBuffer = nullptr;
    }
}

MeshBuffer* SkinnedMeshRenderer::GetSkinnedVertexBuffer(bool gpuSkinning)
{
    if (m_CachedMesh == nullptr)
        return nullptr;
    GfxBufferDesc desc;
    // Sized for stream 0 alone, the only stream skinning replaces: 1000 vertices of 40 bytes need
    // 40000 bytes. The other streams are drawn from the mesh's own buffers.
    desc.size = m_CachedMesh->GetVertexCount() * m_CachedMesh->GetVertexData().GetStream(0).stride;
    desc.target = kSkinnedVertexTarget;
    desc.mode = gpuSkinning ? kGpuSkinningUsage : kCpuSkinningUsage;
    m_SkinnedBuffer = MeshBuffer::ReuseOrCreate(m_SkinnedBuffer, desc, false);
    return m_SkinnedBuffer;
}

// ---- skinning ----

SkinningRequest* SkinnedMeshRenderer::PrepareSkin(uint32_t flags, JobSubmitBatch* batch)
{
    // The cloth's batch takes the request made early on the main thread.
    if ((flags & kSkinIntoOutputVertices) != 0 && m_PreSkinnedRequest != nullptr && m_Cloth != nullptr &&
        m_SkinReference == nullptr)
    {
        // Adds a reference for the caller, who releases it as usual. The renderer's own reference
        // stays until ReleaseClothPreparation.
        m_PreSkinnedRequest->refCount.fetch_add(1);
        return m_PreSkinnedRequest;
    }
    m_BecameVisible = false;
    // Assumed failed until the end of the method, so that each early return keeps AddAsRenderNode
    // from drawing a stale pose.
    m_LastSkinFailed = true;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return nullptr;
    if (!CanSkinVertices(*mesh))
        return nullptr;
    const VertexData& vertices = mesh->GetVertexData();
    const uint32_t vertexCount = vertices.GetVertexCount();
    const uint32_t stride = vertices.GetStream(0).stride;

    int boneCount = int(mesh->GetBindPoses().Size());
    const int blendCount = GetActiveBlendShapeCount();
    const DynamicArray<BoneInfluence>& skin = mesh->GetSkin();
    // Checked before anything is allocated or scheduled, since the skinning job is later told that
    // the influences need no further check.
    if (!SkinInfluencesFit(*mesh, boneCount))
    {
        ErrorStringObject("Bone influences do not match bones.", this);
        return nullptr;
    }
    // The order matters: assigned bones come first, then an existing animator binding, and a new
    // binding is attempted only when both are missing. If that fails, the mesh is still processed
    // for its blend shapes, with no bones, and the binding is tried again next time.
    const bool skinning =
        boneCount > 0 && !skin.Empty() && (HasBones() || !m_AnimatorBones.Empty() || BindBonesToAnimator());
    if (!skinning)
        boneCount = 0;
    // The device receives only bone matrices and the mesh's skin stream, so active blend shapes
    // rule it out, and a cloth needs its vertices in memory. A request without bones also stays on
    // the CPU.
    const PlayerSettings* settings = GetPlayerSettings();
    // The device's stream-output capability is its GPU skinning.
    const bool gpu = (flags & kSkinAllowGpu) != 0 && skinning && blendCount == 0 && m_Cloth == nullptr &&
                     m_SkinningInfo != nullptr && settings != nullptr && settings->gpuSkinning &&
                     GetGraphicsCaps().hasStreamOutput;

    // Unskinned cloth vertices go through one matrix: the root's rotation and scale.
    const bool clothMatrix = !skinning && m_Cloth != nullptr;
    SkinningRequest* job = AllocateSkinningJob(boneCount, uint32_t(blendCount), clothMatrix);
    if (job == nullptr)
        return nullptr;
    if (clothMatrix)
        job->boneMatrices[0] = m_HasPreSkinnedMatrix ? m_PreSkinnedMatrix : GetRootRotationAndScale();
    SetSkinningSource(*mesh, *job);
    job->gpuSkinning = gpu;
    // Holds the mesh's shared data for the life of the request, as the skin weights, bind poses
    // and blend shapes used by the jobs are read from it.
    job->sharedState = mesh->AcquireSharedState();
    if (skinning)
    {
        job->bonesPerVertex = GetBonesPerVertex();
        job->skinData = mesh->GetSharedState().GetSkinWeights(job->bonesPerVertex);
        // The mesh checked every influence against the bind poses above.
        job->influencesChecked = true;
        const DynamicArray<Matrix4x4f>& bindPoses = mesh->GetBindPoses();
        if (!m_AnimatorBones.Empty() && m_Animator != nullptr)
            ScheduleBoneMatrixJob(*job, bindPoses.Data(), batch);
        else
        {
            // Each matrix takes a bind-pose vertex to the bone's world place and then into root
            // space. With the root at x = 10, the bone at x = 12 and identity rotations and bind
            // pose, the result is a shift of 2. A reference matrix from PrepareSkinWithMatrix
            // stands in for the root.
            const Transform* root = GetActualRootBone();
            const Matrix4x4f toRoot =
                m_SkinReference != nullptr
                    ? Inverse(*m_SkinReference)
                    : Inverse(root != nullptr ? root->GetLocalToWorldMatrixNoScale() : Identity());
            for (int i = 0; i < boneCount; ++i)
                job->boneMatrices[i] = Multiply(toRoot, Multiply(GetBoneWorldMatrix(size_t(i)), bindPoses[size_t(i)]));
        }
    }
    if (blendCount > 0)
    {
        // The weights are copied, so a later SetBlendShapeWeight does not reach a running job; the
        // shapes themselves are only pointed at.
        memcpy(job->blendWeights, m_BlendShapeWeights.Data(), sizeof(float) * size_t(blendCount));
        job->blendShapes = &mesh->GetBlendShapeData();
    }
    if ((flags & kSkinKeepVertexBuffer) == 0)
    {
        // With motion vectors the last frame's vertices stay in the previous buffer.
        const int32_t stamp = GetRendererUpdater() != nullptr ? GetRendererUpdater()->GetStamp() : 0;
        // The stamp limits the swap to the first skinning of a frame. A second swap, for instance
        // after SkinNow, would put this frame's vertices where the last frame's belong. The buffer
        // swapped in may be null or of another size; GetSkinnedVertexBuffer deals with both.
        if (m_SkinnedMotionVectors && m_MotionStamp != stamp && m_SkinnedBuffer != nullptr)
            std::swap(m_SkinnedBuffer, m_PreviousFrameBuffer);
        m_MotionStamp = stamp;
        if (GetSkinnedVertexBuffer(gpu) == nullptr)
        {
            ReleaseSkinningJob(job);
            return nullptr;
        }
    }
    m_SkinnedChannelMask = vertices.GetStream(0).channelMask;
    if (!gpu)
    {
        // The request writes straight into this array, so it must not be resized or freed until
        // the skinning is finished. GPU requests leave it untouched and keep a null-free path of
        // their own through the device buffer.
        if (!m_OutputVertices.Resize(size_t(vertexCount) * stride))
        {
            ReleaseSkinningJob(job);
            return nullptr;
        }
        job->destVertices = m_OutputVertices.Data();
    }
    m_LastSkinFailed = false;
    return job;
}

void SkinnedMeshRenderer::ScheduleBoneMatrixJob(SkinningRequest& request, const Matrix4x4f* bindPoses,
                                                JobSubmitBatch* batch)
{
    SkinAnimationInterface* animation = &SkinAnimationSeam().Get();
    const int32_t count = request.boneCount;
    BoneMatrixJob* job =
        static_cast<BoneMatrixJob*>(LabelAlloc(sizeof(BoneMatrixJob) + sizeof(int32_t) * size_t(count),
                                               alignof(BoneMatrixJob), kMemTempJobAlloc, 0, __FILE__, __LINE__));
    if (job == nullptr)
    {
        // Without memory for the job the mesh is skinned in its bind pose instead of with unset
        // matrices, and there is nothing to wait for.
        for (int32_t i = 0; i < count; ++i)
            request.boneMatrices[i].SetIdentity();
        return;
    }
    *job = BoneMatrixJob{animation, m_Animator, count, m_AnimatorRootIndex, bindPoses, request.boneMatrices};
    // The indices are copied so that the job does not depend on m_AnimatorBones, which a dropped
    // binding frees.
    memcpy(job->Indices(), m_AnimatorBones.Data(), sizeof(int32_t) * size_t(count));
    // After the animator's own job of the frame, which writes the pose.
    const JobGroupHandle animatorJob = animation->GetAnimatorJobFence(*m_Animator);
    if (batch != nullptr)
        batch->SubmitJobAfter(request.matricesFence, &RunBoneMatrixJob, job, animatorJob);
    else
        SubmitJobAfter(request.matricesFence, &RunBoneMatrixJob, job, animatorJob);
    // A second handle to the same job, kept so that DropAnimatorBinding can wait for it after the
    // request has left the renderer's hands.
    m_BoneJobFence = request.matricesFence;
}

void SkinnedMeshRenderer::UploadOutputVertices()
{
    GfxDevice* device = GetGfxDevice();
    // The device reads as many bytes as the buffer holds, so a shorter vertex array is not
    // uploaded at all.
    if (device == nullptr || m_SkinnedBuffer == nullptr || m_SkinnedBuffer->buffer == nullptr ||
        m_OutputVertices.Size() < m_SkinnedBuffer->buffer->GetDesc().size)
        return;
    device->UpdateBuffer(m_SkinnedBuffer->buffer, m_OutputVertices.Data(), 0);
}

bool SkinnedMeshRenderer::IssueGpuSkinning(SkinningRequest* job)
{
    GfxDevice* device = GetGfxDevice();
    Mesh* mesh = m_CachedMesh;
    // All checks that can fail come before the extra reference is taken, so a false return leaves
    // the request's count as it was.
    if (device == nullptr || mesh == nullptr || m_SkinnedBuffer == nullptr || m_SkinningInfo == nullptr)
        return false;
    GfxBuffer* skinStream = mesh->GetSkinBuffer(job->bonesPerVertex);
    const MeshBuffers::Stream& stream0 = mesh->GetMeshBuffers().streams[0];
    if (skinStream == nullptr || stream0.buffer == nullptr)
        return false;
    // The device drops the reference once it has read the matrices.
    job->refCount.fetch_add(1);
    SkinSourceData source;
    source.boneCount = job->boneCount;
    source.boneMatrices = job->boneMatrices;
    // The matrices may still be being written by an animator job at this point; the fence travels
    // with them so that the device can wait before it reads.
    source.matricesFence = job->matricesFence;
    source.release = &ReleaseSkinningJobOwner;
    source.owner = job;
    device->UpdateSkinSourceData(m_SkinningInfo, &source);
    SkinOnGpuSource vertexSource;
    vertexSource.vertexBuffer = stream0.buffer;
    vertexSource.stride = stream0.stride;
    device->SkinOnGpu(&vertexSource, skinStream, m_SkinningInfo, m_SkinnedBuffer->buffer, int32_t(job->vertexCount),
                      job->boneCount, job->bonesPerVertex, true);
    GfxDeviceStats& stats = device->GetFrameStats();
    if (stats.IsTimerRunning())
    {
        stats.GetCounters().skinnedVertices += int32_t(job->vertexCount);
        ++stats.GetCounters().skinnedMeshes;
    }
    return true;
}

Matrix4x4f SkinnedMeshRenderer::GetRootRotationAndScale() const
{
    const Transform* root = GetActualRootBone();
    Matrix4x4f m = root != nullptr ? root->GetLocalToWorldMatrix() : Identity();
    // Drops the translation only, so cloth vertices are turned and scaled as in the world but stay
    // relative to the root's position.
    m.Get(0, 3) = m.Get(1, 3) = m.Get(2, 3) = 0.0f;
    return m;
}

void SkinnedMeshRenderer::HandSkinnedVerticesToCloth(const SkinningRequest& job, bool meshChanged)
{
    if (m_Cloth == nullptr || job.destVertices == nullptr)
        return;
    uint8_t* vertices = job.destVertices;
    // The pointers lead into the interleaved output vertices: positions at the start, normals and
    // tangents at their offsets, or null where the mesh lacks them.
    SkinnedClothSeam()->SetSkinnedVertices(*m_Cloth, vertices, job.hasNormal ? vertices + job.normalOffset : nullptr,
                                           job.hasTangent ? vertices + job.tangentOffset : nullptr, job.vertexCount,
                                           job.destStride, meshChanged);
}

void SkinnedMeshRenderer::ReleaseClothPreparation()
{
    // Gives up only the renderer's own reference; a batch that fetched the request through
    // PrepareSkin still holds its own.
    ReleaseSkinningJob(m_PreSkinnedRequest);
    m_PreSkinnedRequest = nullptr;
    m_HasPreSkinnedMatrix = false;
}

void SkinnedMeshRenderer::UnregisterCloth()
{
    if (m_Cloth == nullptr)
        return;
    ClothRecord* cloth = m_Cloth;
    // Cleared before the call, so that code reached from the cloth module already sees a renderer
    // without a cloth.
    m_Cloth = nullptr;
    SkinnedClothSeam()->UnregisterRenderer(*cloth);
}

void SkinnedMeshRenderer::PrepareClothSkinning(DynamicArray<SkinnedMeshRenderer*>& out)
{
    ListNode& list = VisibleList();
    for (ListNode* n = list.next; n != &list; n = n->next)
    {
        SkinnedMeshRenderer* renderer = static_cast<UpdateListNode*>(n)->owner;
        if (renderer->m_Cloth == nullptr)
            continue;
        // Drops a request left from a frame whose skinning job never took it; otherwise
        // PrepareSkin would return that old one.
        renderer->ReleaseClothPreparation();
        // Must be stored before PrepareSkin, which reads it as the single matrix of an unskinned
        // cloth mesh.
        renderer->m_PreSkinnedMatrix = renderer->GetRootRotationAndScale();
        renderer->m_HasPreSkinnedMatrix = true;
        renderer->m_PreSkinnedRequest = renderer->PrepareSkin(kSkinKeepVertexBuffer | kSkinIntoOutputVertices);
        if (renderer->m_PreSkinnedRequest != nullptr)
            out.PushBack(renderer);
    }
}

void SkinnedMeshRenderer::UploadClothVertices(const DynamicArray<SkinnedMeshRenderer*>& list)
{
    GfxDevice* device = GetGfxDevice();
    for (SkinnedMeshRenderer* renderer : list)
    {
        if (renderer == nullptr || renderer->m_OutputVertices.Empty())
            continue;
        MeshBuffer* holder = renderer->GetSkinnedVertexBuffer(false);
        if (device != nullptr && holder != nullptr && holder->buffer != nullptr)
            if (void* into = device->BeginBufferWrite(holder->buffer, 0, 0))
            {
                // The smaller of the two sizes, so neither the array is read nor the buffer
                // written past its end.
                const size_t bytes =
                    std::min(renderer->m_OutputVertices.Size(), size_t(holder->buffer->GetDesc().size));
                memcpy(into, renderer->m_OutputVertices.Data(), bytes);
                device->EndBufferWrite(holder->buffer, bytes);
            }
        if (renderer->m_Cloth == nullptr)
            continue;
        const Transform* root = renderer->GetActualRootBone();
        // The cloth's bounds are in world space, while m_AABB is in the root's full space, so the
        // inverse includes the scale here, unlike the one used for skinning.
        const Matrix4x4f worldToRoot = Inverse(root != nullptr ? root->GetLocalToWorldMatrix() : Identity());
        TransformAABB(renderer->m_Cloth->bounds, worldToRoot, renderer->m_AABB);
        renderer->m_DirtyAABB = false;
        renderer->BoundsChanged();
    }
}

SkinningRequest* SkinnedMeshRenderer::PrepareSkinWithMatrix(const Matrix4x4f& matrix)
{
    // Points at the caller's matrix for the length of the call only. While it is set, PrepareSkin
    // also passes over a request prepared for the cloth, as that one was made relative to the
    // root. The caller owns the returned request, which may be null.
    m_SkinReference = &matrix;
    SkinningRequest* job = PrepareSkin(kSkinKeepVertexBuffer | kSkinIntoOutputVertices);
    m_SkinReference = nullptr;
    return job;
}

bool SkinnedMeshRenderer::SkinNow()
{
    SkinningRequest* job = PrepareSkin(kSkinAllowGpu);
    if (job == nullptr)
        return false;
    bool done = true;
    if (job->gpuSkinning)
        done = IssueGpuSkinning(job);
    else
    {
        SkinCPU(job);
        UploadOutputVertices();
    }
    ReleaseSkinningJob(job);
    // PrepareSkin has already reported success by clearing the flag, so a device that refused the
    // request has to set it again.
    m_LastSkinFailed = !done;
    return done;
}

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes(bool withoutCloth, DynamicArray<SkinnedMeshRenderer*>* list)
{
    if (!withoutCloth)
    {
        if (list != nullptr)
            SkinClothBatch(*list);
        return;
    }
    struct Work
    {
        SkinnedMeshRenderer* renderer;
        SkinningRequest* job;
        JobGroupHandle fence;
    };
    std::vector<Work> batch;
    {
        // The bone-matrix jobs of animator-driven renderers go out together.
        JobSubmitBatch boneJobs(0, JobSubmitBatch::kNeverKick);
        ListNode& visible = VisibleList();
        for (ListNode* n = visible.next; n != &visible; n = n->next)
        {
            SkinnedMeshRenderer* renderer = static_cast<UpdateListNode*>(n)->owner;
            // The cloth replaces these vertices after its simulation; skinning them here as well
            // would overwrite them or waste the work.
            if (renderer->m_Cloth != nullptr)
                continue;
            if (list != nullptr)
                list->PushBack(renderer);
            if (SkinningRequest* job = renderer->PrepareSkin(kSkinAllowGpu, &boneJobs))
                batch.push_back({renderer, job, JobGroupHandle()});
        }
        // Sends off the queued bone-matrix jobs before any skinning is scheduled, because the
        // skinning and the device wait on them.
        boneJobs.KickJobs();
    }
    // CPU requests on worker jobs, GPU requests through the device meanwhile.
    for (Work& work : batch)
        if (!work.job->gpuSkinning)
            ScheduleSkinCPU(work.job, work.fence);
    for (Work& work : batch)
        if (work.job->gpuSkinning)
            work.renderer->m_LastSkinFailed = !work.renderer->IssueGpuSkinning(work.job);
    for (Work& work : batch)
    {
        if (!work.job->gpuSkinning)
        {
            // Uploading must wait for the worker that fills the output vertices, and the request
            // can be released only after that. Waiting in a last loop lets all workers run while
            // the GPU requests are issued.
            WaitForJobGroup(work.fence);
            work.renderer->UploadOutputVertices();
        }
        ReleaseSkinningJob(work.job);
    }
}

void SkinnedMeshRenderer::SkinClothBatch(const DynamicArray<SkinnedMeshRenderer*>& list)
{
    std::vector<std::pair<SkinnedMeshRenderer*, SkinningRequest*>> requests;
    std::vector<JobGroupHandle> fences;
    for (SkinnedMeshRenderer* renderer : list)
    {
        if (renderer == nullptr || renderer->m_Cloth == nullptr || renderer->m_PreSkinnedRequest == nullptr)
            continue;
        // Returns the request made by PrepareClothSkinning with one more reference, as the check
        // above made sure that it exists. No transform is read here, which matters because this
        // runs in a job.
        SkinningRequest* job = renderer->PrepareSkin(kSkinKeepVertexBuffer | kSkinIntoOutputVertices);
        SkinnedClothSeam()->BeginSkinning(*renderer->m_Cloth);
        requests.emplace_back(renderer, job);
        fences.emplace_back();
        ScheduleSkinCPU(job, fences.back());
    }
    for (JobGroupHandle& fence : fences)
        WaitForJobGroup(fence);
    for (auto& [renderer, job] : requests)
    {
        renderer->HandSkinnedVerticesToCloth(*job, false);
        // Two references end here, the one just fetched and the one the renderer kept since the
        // preparation.
        ReleaseSkinningJob(job);
        renderer->ReleaseClothPreparation();
    }
}

void SkinnedMeshRenderer::BakeMesh(Mesh& target)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || &target == mesh)
        return;
    // Without the GPU flag the vertices end up in memory, where they can be copied. Keeping the
    // vertex buffer leaves what is drawn this frame, and the motion-vector swap, untouched.
    SkinningRequest* job = PrepareSkin(kSkinKeepVertexBuffer);
    if (job == nullptr)
        return;
    if (job->gpuSkinning || job->destVertices == nullptr)
    {
        ReleaseSkinningJob(job);
        return;
    }
    SkinCPU(job);
    ReleaseSkinningJob(job);
    // The source's layout, skinned vertices, submeshes and indices.
    target.Clear(false);
    // The target must own its data alone before it is rewritten, or meshes sharing that data would
    // change with it.
    target.UnshareData();
    MeshSharedState& into = target.GetSharedState();
    const MeshSharedState& from = mesh->GetSharedState();
    VertexData copy(from.vertexData);
    into.vertexData.Swap(copy);
    uint8_t* stream0 = into.vertexData.GetDataPtr();
    // Overwrites stream 0 only; the other streams keep the copy of the source's data. The array
    // has exactly the size of that stream, vertex count times stride, from the skinning just done.
    if (stream0 != nullptr && m_OutputVertices.Size() != 0)
        memcpy(stream0 + into.vertexData.GetStream(0).offset, m_OutputVertices.Data(), m_OutputVertices.Size());
    into.indexBuffer = from.indexBuffer;
    into.subMeshes = from.subMeshes;
    target.SetChannelsDirty(true, true);
    const int boneCount = int(mesh->GetBindPoses().Size());
    const Transform* root = GetActualRootBone();
    // The bounds are taken relative to the root's full matrix.
    const Matrix4x4f toRoot = Inverse(root != nullptr ? root->GetLocalToWorldMatrix() : Identity());
    std::vector<Matrix4x4f> relative(static_cast<size_t>(boneCount));
    for (int i = 0; i < boneCount; ++i)
        relative[size_t(i)] = Multiply(toRoot, GetBoneWorldMatrix(size_t(i)));
    AABB bounds;
    if (!mesh->GetSkin().Empty() && CalculateBoneBounds(relative.data(), boneCount, bounds))
        target.SetBounds(bounds);
    else
        target.SetBounds(mesh->GetBounds());
}

int32_t SkinnedMeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request)
{
    if (m_CachedMesh == nullptr)
        return -1;
    PrepareMeshForDrawing(*m_CachedMesh);
    // A mesh that keeps no vertices in memory and has nothing to deform draws
    // its own vertex buffers.
    if (!CanSkinVertices(*m_CachedMesh) && (m_CachedMesh->GetSkin().Empty() || m_CachedMesh->GetBindPoses().Empty()) &&
        GetActiveBlendShapeCount() == 0)
    {
        // The node draws the mesh as it is, with no skinned buffer, so the checks on a failed
        // skinning further down do not apply to it.
        const int32_t index = queue.FillRenderNode(request);
        if (index < 0 || !AttachMeshRenderData(queue, index, *m_CachedMesh, nullptr, GetInstanceID(), nullptr))
            return -1;
        return index;
    }
    if (m_BecameVisible || m_SkinnedBuffer == nullptr || m_SkinnedBuffer->buffer == nullptr ||
        m_SkinnedBuffer->buffer->IsContentsLost())
        SkinNow();
    // A renderer whose skinning failed is not drawn (rather than in a stale pose).
    if (m_LastSkinFailed || m_SkinnedBuffer == nullptr || m_SkinnedBuffer->buffer == nullptr)
        return -1;
    const int32_t index = queue.FillRenderNode(request);
    if (index < 0)
        return -1;
    // The data lives in the queue's memory, so it is constructed in place and never deleted;
    // ReleaseSkinnedNode only gives back what it holds.
    void* memory = queue.AllocateNodeMemory(sizeof(MeshRenderNodeData));
    if (memory == nullptr)
        return -1;
    MeshRenderNodeData* data = new (memory) MeshRenderNodeData();
    // Hands over the skinned buffer as the replacement for stream 0. It has to be fetched after
    // SkinNow, which may swap or recreate the buffer.
    data->rendering.Init(*m_CachedMesh, nullptr, 0, m_SkinnedBuffer, m_SkinnedBuffer->buffer);
    data->rendererInstanceID = GetInstanceID();
    RenderNode& node = queue.GetNode(index);
    node.customData = data;
    node.draw = &DrawSkinnedNode;
    node.batchDraw = nullptr;
    node.cleanup = &ReleaseSkinnedNode;
    // Written both ways, because the flags filled in from the request may already have the bit
    // set.
    if (m_SkinnedMotionVectors)
        node.nodeData.flags |= kSkinnedMotionVectorsNodeBit;
    else
        node.nodeData.flags &= ~kSkinnedMotionVectorsNodeBit;
    return index;
}
