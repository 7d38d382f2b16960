/*
 * Implements the state a renderer component carries and its entry into and exit from the renderer
 * set. UpdateSceneMembership compares the enabled flag and the game object's activity with the
 * present state and calls AddToScene or RemoveFromScene, which mirror each other over the set, the
 * updater and a per-transform count. Settings live packed in m_NodeData, and those the scene node
 * copies must be written through to it while the renderer is in the scene. World matrix and bounds
 * are recomputed by UpdateTransformInfo, reached through the updater for scene members and
 * directly otherwise. The file-level statics are filled by the class callbacks or on first use and
 * dropped in CleanupClass.
 */
#include "Runtime/Rendering/Renderers/Renderer.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Objects/Transform/TransformTree.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Renderers/LODGroup.h"
#include "Runtime/Rendering/Renderers/RendererUpdater.h"
#include "Runtime/Rendering/Renderers/SortingGroup.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

namespace
{
GameObject* s_IdentityGameObject = nullptr;
// Negative until InitializeClass has registered the parent-change callback; SetHierarchyInterest
// does nothing while it is.
int s_HierarchySystem = -1;
// Scene renderers per transform instance id.
std::unordered_map<int32_t, int>* s_RendererCounts = nullptr;

// Every two-bit mode starts at 1 and shadow receiving starts on; the kind bits are added by the
// constructor.
constexpr uint32_t kRendererDefaultFlags = (1u << RendererFlags::kShadowCastingShift) | RendererFlags::kReceiveShadows |
                                           (1u << RendererFlags::kMotionVectorsShift) |
                                           (1u << RendererFlags::kReflectionProbeShift) |
                                           (1u << RendererFlags::kLightProbeShift);

// Replaces one field and leaves the other bits alone. The shifted value is masked as well, so an
// oversized value cannot spill into a neighbouring field. With mask 0xC0 and shift 6, writing 2
// into 0x140 clears it to 0x100 and gives 0x180.
void SetFlagBits(uint32_t& flags, uint32_t mask, int shift, uint32_t value)
{
    flags = (flags & ~mask) | ((value << shift) & mask);
}

// Creates the map on first use. Code that only looks up or removes tests s_RendererCounts itself,
// so that it does not create a map just to find it empty.
std::unordered_map<int32_t, int>& RendererCounts()
{
    if (s_RendererCounts == nullptr)
        s_RendererCounts = new std::unordered_map<int32_t, int>();
    return *s_RendererCounts;
}

// Switches parent-change notices for one transform node. AddToScene calls it for the first
// renderer on a transform and RemoveFromScene for the last, so renderers sharing a transform do
// not switch each other off.
void SetHierarchyInterest(Transform& transform, bool on)
{
    TransformHierarchyChangeDispatch* dispatch = TransformHierarchyChangeDispatch::Get();
    if (dispatch != nullptr && s_HierarchySystem >= 0 && transform.GetTree() != nullptr)
        dispatch->SetNodeInterest(*transform.GetTree(), transform.GetNodeIndex(), s_HierarchySystem, on);
}

// Before unused assets go, the identity transform's object is marked to stay.
void KeepIdentityTransform(UnusedAssetMarker&)
{
    if (s_IdentityGameObject != nullptr)
        s_IdentityGameObject->SetHideFlags(61);
}
} // namespace

Renderer::Renderer(MemoryLabel label, ObjectCreationMode mode, uint32_t kind)
    : Component(label, mode), RenderNodeSource(kind)
{
    // The kind is masked so that stray bits in it cannot alter the default settings next to it.
    m_NodeData.flags = (kind & RendererFlags::kKindMask) | kRendererDefaultFlags;
    m_TransformInfo.worldMatrix.SetIdentity();
}

Renderer::~Renderer()
{
    // The handle alone is not enough: it must be within the set and its node must still name this
    // renderer, or another renderer's node would be removed.
    if (RendererSet* set = GetRendererSet())
    {
        // Normally deactivation took it out already; a removal that is still
        // pending must not reach a dead object.
        if (IsInScene() && m_SceneHandle < set->GetNodeCount() && set->GetNode(m_SceneHandle).source == this)
            set->RemoveRenderer(m_SceneHandle);
        set->ForgetPendingSource(this);
    }
    ClearPropertyBlock();
}

// One body serves reading and writing, so the order of the calls is the order of the data. The
// packed settings travel as separate bytes, filled from the flags beforehand, so a field that a
// read leaves untouched keeps its present value.
template <class TransferFunction> void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    uint32_t& flags = m_NodeData.flags;
    uint8_t castShadows = static_cast<uint8_t>(GetShadowCastingMode());
    uint8_t receiveShadows = GetReceiveShadows() ? 1 : 0;
    uint8_t motionVectors = static_cast<uint8_t>(GetMotionVectors());
    uint8_t lightProbeUsage = static_cast<uint8_t>(GetLightProbeUsage());
    uint8_t reflectionProbeUsage = static_cast<uint8_t>(GetReflectionProbeUsage());
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    transfer.Transfer(castShadows, "m_CastShadows", 0);
    transfer.Transfer(receiveShadows, "m_ReceiveShadows", 0x100);
    transfer.Transfer(motionVectors, "m_MotionVectors", 0);
    transfer.Transfer(lightProbeUsage, "m_LightProbeUsage", 0);
    transfer.Transfer(reflectionProbeUsage, "m_ReflectionProbeUsage", 0);
    transfer.Align();
    // Only a read packs the bytes back into the flags word. Each mode is cut to two bits, so a
    // stored 5 becomes 1.
    if (TransferFunction::IsReading())
    {
        SetFlagBits(flags, RendererFlags::kShadowCastingMask, RendererFlags::kShadowCastingShift, castShadows & 3u);
        SetFlagBits(flags, RendererFlags::kReceiveShadows, 8, receiveShadows & 1u);
        SetFlagBits(flags, RendererFlags::kMotionVectorsMask, RendererFlags::kMotionVectorsShift, motionVectors & 3u);
        SetFlagBits(flags, RendererFlags::kLightProbeMask, RendererFlags::kLightProbeShift, lightProbeUsage & 3u);
        SetFlagBits(flags, RendererFlags::kReflectionProbeMask, RendererFlags::kReflectionProbeShift,
                    reflectionProbeUsage & 3u);
    }
    transfer.Transfer(m_NodeData.lightmapIndex, "m_LightmapIndex", 0x800001);
    transfer.Transfer(m_NodeData.realtimeLightmapIndex, "m_LightmapIndexDynamic", 0x800001);
    transfer.Transfer(m_NodeData.lightmapST, "m_LightmapTilingOffset", 0x800001);
    transfer.Transfer(m_NodeData.realtimeLightmapST, "m_LightmapTilingOffsetDynamic", 0x800001);
    transfer.Transfer(m_Materials, "m_Materials", 0);
    transfer.Transfer(m_NodeData.staticBatch, "m_StaticBatchInfo", 1);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", 1);
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor", 0);
    transfer.Transfer(m_LightProbeVolumeOverride, "m_LightProbeVolumeOverride", 0);
    transfer.Align();
    // The layer is stored as its signed value, not as the unique id. The sorting key is not stored
    // at all; OnCreatedOrLoaded derives it again.
    transfer.Transfer(m_SortingLayer, "m_SortingLayer", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    transfer.Align();
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Renderer)

void Renderer::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{25, "Renderer", "", true};
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    info.initCallback = &Renderer::InitializeClass;
    info.postInitCallback = &Renderer::InitializeClassAfterRegistration;
    info.cleanupCallback = &Renderer::CleanupClass;
    RegisterObjectClass<Renderer>(registry, info);
}

void Renderer::InitializeClass()
{
    GetMessageDispatchTable().SetMessageHandler(TypeOf<Renderer>(), kOnLayersChanged, &Renderer::OnLayersChanged,
                                                nullptr);
    if (TransformHierarchyChangeDispatch* dispatch = TransformHierarchyChangeDispatch::Get())
        s_HierarchySystem = dispatch->RegisterSystem(kTransformHierarchyParentChanged, &OnTransformParentChanged);
    GetGlobalCallbacks().unusedAssetRoots.Register(&KeepIdentityTransform);
}

void Renderer::InitializeClassAfterRegistration()
{
    CreateRendererUpdater();
    GameObject* gameObject = Object::Produce<GameObject>();
    // Without the object GetIdentityTransform returns null, and UpdateTransformInfo then falls
    // back to an identity matrix.
    if (gameObject == nullptr)
        return;
    gameObject->Reset();
    gameObject->SetName("InternalIdentityTransform");
    gameObject->SetHideFlags(125);
    Transform* transform = Object::Produce<Transform>();
    if (transform != nullptr)
    {
        transform->Reset();
        gameObject->AttachComponent(*transform);
    }
    s_IdentityGameObject = gameObject;
}

// After this the helpers find null pointers and a negative system index, so a count query returns
// 0 and SetHierarchyInterest does nothing.
void Renderer::CleanupClass()
{
    GetGlobalCallbacks().unusedAssetRoots.Unregister(&KeepIdentityTransform);
    s_IdentityGameObject = nullptr;
    DestroyRendererUpdater();
    delete s_RendererCounts;
    s_RendererCounts = nullptr;
    s_HierarchySystem = -1;
}

// The scene node keeps its own copy of the layer, so a change on the game object has to be written
// through.
void Renderer::OnLayersChanged(Object* receiver, int, MessagePayload&)
{
    Renderer* renderer = static_cast<Renderer*>(static_cast<Component*>(receiver));
    RendererSet* set = GetRendererSet();
    if (renderer->IsInScene() && set != nullptr)
        set->GetNode(renderer->m_SceneHandle).layer = renderer->GetLayer();
}

void Renderer::OnTransformParentChanged(const TransformAccess* transforms, int count)
{
    // A renderer moved under or out of a sorting group joins or leaves it.
    for (int i = 0; i < count; ++i)
    {
        Transform* transform = transforms[i].tree->transforms[transforms[i].nodeIndex];
        GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
        if (gameObject == nullptr)
            continue;
        // A game object can carry several renderers, and all are marked. The call bypasses
        // MarkSortingGroupDirty because that skips renderers without a group, and one that has
        // just moved under a group may not have its group id yet.
        for (size_t c = 0; c < gameObject->GetComponentCount(); ++c)
            if (Renderer* renderer = ObjectCast<Renderer>(gameObject->GetComponentAtIndex(c)))
                SortingGroup::MarkEnclosingGroupDirty(*renderer);
    }
}

Transform* GetIdentityTransform()
{
    return s_IdentityGameObject != nullptr ? s_IdentityGameObject->GetTransform() : nullptr;
}

int Renderer::GetRendererCountForTransform(int32_t transformInstanceID)
{
    if (s_RendererCounts == nullptr)
        return 0;
    auto found = s_RendererCounts->find(transformInstanceID);
    return found != s_RendererCounts->end() ? found->second : 0;
}

// ---- lifecycle ----

void Renderer::BeforeDestroy()
{
    Super::BeforeDestroy();
    // The group keeps this renderer in its cache and must drop it before the object goes.
    if (m_LODGroup != nullptr)
        m_LODGroup->RemoveCachedRenderer(*this);
}

// Brings everything derived from the loaded fields up to date. Membership comes first because the
// last step needs a scene handle.
void Renderer::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    UpdateSceneMembership();
    RecomputeSortingKey();
    MarkSortingGroupDirty();
    // A renderer that was already in the scene does not pass through AddToScene again, so its node
    // would keep the old shadow mode without this.
    if (IsInScene())
        WriteSceneNodeShadowBits();
}

void Renderer::MarkSortingGroupDirty()
{
    if (GetSortingGroupID() != kNoSortingGroupID)
        SortingGroup::MarkEnclosingGroupDirty(*this);
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    StaticBatchInfo& info = m_NodeData.staticBatch;
    // A batch cannot span more submeshes than there are materials: 4 submeshes with 2 materials
    // become 2. With no materials the count becomes 0, which means the renderer is not batched.
    info.subMeshCount = static_cast<uint16_t>(std::min<size_t>(info.subMeshCount, m_Materials.Size()));
}

void Renderer::Reset()
{
    Super::Reset();
    ResetDefaults();
}

void Renderer::ResetDefaults()
{
    SetMaterialCount(1);
}

// Keeps the node's flag in step with whether the game object handles the will-render message.
// Outside the scene there is no node to change, and AddToScene works the flag out afresh.
void Renderer::HandledMessagesChanged(uint32_t handledMessages)
{
    Super::HandledMessagesChanged(handledMessages);
    RendererSet* set = GetRendererSet();
    if (!IsInScene() || set == nullptr)
        return;
    SceneNode& node = set->GetNode(m_SceneHandle);
    GameObject* gameObject = GetGameObject();
    const bool handles = gameObject != nullptr && (gameObject->GetHandledMessages() & kOnWillRenderObject.GetMaskBit());
    node.flags = handles ? node.flags | SceneNodeFlags::kHasWillRenderObject
                         : node.flags & ~SceneNodeFlags::kHasWillRenderObject;
}

// Removes the renderer whatever m_Enabled says and leaves that field alone, so a later
// UpdateSceneMembership can bring it back.
void Renderer::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    if (IsInScene())
        RemoveFromScene();
}

void Renderer::SetEnabled(bool value)
{
    m_Enabled = value;
    UpdateSceneMembership();
}

// Acts only on a difference between the wanted and the present state, so repeated calls neither
// add nor remove a renderer twice.
void Renderer::UpdateSceneMembership()
{
    GameObject* gameObject = GetGameObject();
    const bool wanted = m_Enabled && gameObject != nullptr && gameObject->IsActiveInHierarchy();
    if (wanted && !IsInScene())
        AddToScene();
    else if (!wanted && IsInScene())
        RemoveFromScene();
}

void Renderer::AddToScene()
{
    RendererSet* set = GetRendererSet();
    if (set == nullptr)
        return;
    // The handle decides IsInScene, which the later steps rely on: WriteSceneNodeShadowBits
    // returns early without it. If the set gives no valid handle, nothing further is registered
    // and there is nothing to undo.
    m_SceneHandle = set->AddRenderer(*this);
    if (m_SceneHandle == kInvalidSceneHandle)
        return;
    SceneNode& node = set->GetNode(m_SceneHandle);
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && (gameObject->GetHandledMessages() & kOnWillRenderObject.GetMaskBit()))
        node.flags |= SceneNodeFlags::kHasWillRenderObject;
    else
        node.flags &= ~SceneNodeFlags::kHasWillRenderObject;
    WriteSceneNodeShadowBits();
    uint32_t lodIndex = 0;
    uint32_t lodMask = 0;
    if (m_LODGroup != nullptr)
        m_LODGroup->GetLODGroupIndexAndMask(*this, lodIndex, lodMask);
    // Old LOD bits are cleared even without a group, in which case index and mask are both 0.
    node.flags = (node.flags & ~(SceneNodeFlags::kLODGroupIndexMask | SceneNodeFlags::kLODTableMask)) |
                 (lodIndex & SceneNodeFlags::kLODGroupIndexMask);
    node.lodMask = lodMask;
    // Marks the transform history as void: the next UpdateTransformInfo takes the current matrix
    // as the previous one too, so no motion appears from where the renderer was before.
    m_UpdateStamp = -1;
    if (RendererUpdater* updater = GetRendererUpdater())
        updater->AddRenderer(*this);
    if (Transform* transform = GetTransform())
    {
        // The first renderer on a transform inserts a count of 1 and turns notices on; a second
        // finds the entry and raises it to 2. Removal counts back down, and only the step to 0
        // turns notices off and erases the entry.
        auto inserted = RendererCounts().emplace(transform->GetInstanceID(), 1);
        if (inserted.second)
            SetHierarchyInterest(*transform, true);
        else
            ++inserted.first->second;
    }
    // The hook runs last, so a derived class finds the node, updater and count in place.
    OnAddedToScene();
}

// Undoes AddToScene. The updater and the set come first, while the handle is still valid; the
// handle is cleared before any message goes out, so handlers already see the renderer outside the
// scene.
void Renderer::RemoveFromScene()
{
    if (RendererUpdater* updater = GetRendererUpdater())
        updater->RemoveRenderer(*this);
    if (RendererSet* set = GetRendererSet())
        set->RemoveRenderer(m_SceneHandle);
    m_SceneHandle = kInvalidSceneHandle;
    // A renderer that leaves while visible is still told that it became invisible, which keeps the
    // two notices paired.
    if (IsVisibleInScene())
        RendererBecameInvisible();
    // The count is found by the current transform's id, so the transform must be the one the
    // renderer was added with.
    if (Transform* transform = GetTransform(); transform != nullptr && s_RendererCounts != nullptr)
    {
        auto found = s_RendererCounts->find(transform->GetInstanceID());
        if (found != s_RendererCounts->end() && --found->second <= 0)
        {
            SetHierarchyInterest(*transform, false);
            s_RendererCounts->erase(found);
        }
    }
    OnRemovedFromScene();
}

// Copies the shadow mode from the renderer's flags to the node's, where it sits under a separate
// mask and shift. Outside the scene it does nothing, since AddToScene calls it again.
void Renderer::WriteSceneNodeShadowBits()
{
    RendererSet* set = GetRendererSet();
    if (!IsInScene() || set == nullptr)
        return;
    SceneNode& node = set->GetNode(m_SceneHandle);
    node.flags = (node.flags & ~SceneNodeFlags::kShadowCastingMask) |
                 (static_cast<uint32_t>(GetShadowCastingMode()) << SceneNodeFlags::kShadowCastingShift);
}

// Outside the scene no mark is needed, because GetTransformInfo recomputes directly there.
void Renderer::MarkDirtyWhenInScene()
{
    if (RendererUpdater* updater = GetRendererUpdater(); updater != nullptr && IsInScene())
        updater->MarkDirty(*this);
}

// ---- render-node interface ----

void Renderer::RendererBecameVisible()
{
    // The flag changes before anyone is told, so a handler that reads it sees the new state.
    m_NodeData.flags |= RendererFlags::kVisible;
    NotifyObservers(kObjectEventBecameVisible);
    SendMessage(kOnBecameVisible);
}

// Mirrors RendererBecameVisible with the notices reversed: here the message goes out before the
// observers hear of it.
void Renderer::RendererBecameInvisible()
{
    m_NodeData.flags &= ~RendererFlags::kVisible;
    SendMessage(kOnBecameInvisible);
    NotifyObservers(kObjectEventBecameInvisible);
}

int Renderer::GetLayer() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? static_cast<int>(gameObject->GetLayer()) : 0;
}

// Maps a material slot to a submesh. In a batch, surplus materials repeat the last submesh: with
// firstSubMesh 4 and subMeshCount 2, slots 0, 1 and 2 give 4, 5 and 5.
int Renderer::GetSubsetIndex(int materialIndex) const
{
    const StaticBatchInfo& info = m_NodeData.staticBatch;
    if (info.subMeshCount > 0)
        return info.firstSubMesh + std::min(materialIndex, info.subMeshCount - 1);
    return info.firstSubMesh + materialIndex;
}

// ---- materials ----

void Renderer::SetMaterialCount(int count)
{
    // A negative count is treated as 0.
    const size_t n = static_cast<size_t>(std::max(count, 0));
    if (n == m_Materials.Size())
        return;
    m_Materials.resize(n);
    StaticBatchInfo& info = m_NodeData.staticBatch;
    // Shrinking the list must shrink the batch range too, the same rule CheckConsistency applies.
    info.subMeshCount = static_cast<uint16_t>(std::min<size_t>(info.subMeshCount, n));
    MarkDirtyWhenInScene();
}

void Renderer::SetMaterialAtIndex(int32_t materialInstanceID, int index)
{
    m_Materials[static_cast<size_t>(index)] = PPtr<Material>::FromInstanceID(materialInstanceID);
}

// ---- flags ----

void Renderer::SetShadowCastingMode(int mode)
{
    SetFlagBits(m_NodeData.flags, RendererFlags::kShadowCastingMask, RendererFlags::kShadowCastingShift,
                static_cast<uint32_t>(mode) & 3u);
    WriteSceneNodeShadowBits();
}

void Renderer::SetReceiveShadows(bool value)
{
    // The shift of 8 has to match the position of kReceiveShadows; Transfer uses the same number.
    SetFlagBits(m_NodeData.flags, RendererFlags::kReceiveShadows, 8, value ? 1u : 0u);
}

void Renderer::SetMotionVectors(int mode)
{
    SetFlagBits(m_NodeData.flags, RendererFlags::kMotionVectorsMask, RendererFlags::kMotionVectorsShift,
                static_cast<uint32_t>(mode) & 3u);
}

void Renderer::SetLightProbeUsage(int usage)
{
    SetFlagBits(m_NodeData.flags, RendererFlags::kLightProbeMask, RendererFlags::kLightProbeShift,
                static_cast<uint32_t>(usage) & 3u);
}

void Renderer::SetReflectionProbeUsage(int usage)
{
    SetFlagBits(m_NodeData.flags, RendererFlags::kReflectionProbeMask, RendererFlags::kReflectionProbeShift,
                static_cast<uint32_t>(usage) & 3u);
}

// ---- lightmaps ----

bool Renderer::SetLightmapIndex(int index, int which)
{
    return StoreLightmapIndex(which == 0 ? m_NodeData.lightmapIndex : m_NodeData.realtimeLightmapIndex, index);
}

// The index is held in 16 unsigned bits with one value reserved for none, which callers see as -1.
// Any which other than 0 selects the realtime slot.
int Renderer::GetLightmapIndex(int which) const
{
    const uint16_t value = which == 0 ? m_NodeData.lightmapIndex : m_NodeData.realtimeLightmapIndex;
    return value == kNoLightmapIndex ? -1 : value;
}

void Renderer::SetLightmapST(const Vector4f& scaleOffset, int which)
{
    Vector4f& slot = which == 0 ? m_NodeData.lightmapST : m_NodeData.realtimeLightmapST;
    // Compares bytes, not numbers: 0.0 and -0.0 count as different, while identical NaN patterns
    // count as equal.
    if (memcmp(&slot, &scaleOffset, sizeof(Vector4f)) != 0)
        slot = scaleOffset;
}

const Vector4f& Renderer::GetLightmapST(int which) const
{
    return which == 0 ? m_NodeData.lightmapST : m_NodeData.realtimeLightmapST;
}

// ---- static batching and transforms ----

void Renderer::SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount)
{
    m_NodeData.staticBatch.firstSubMesh = firstSubMesh;
    m_NodeData.staticBatch.subMeshCount = subMeshCount;
}

void Renderer::ResetStaticBatchInfo()
{
    m_NodeData.staticBatch = StaticBatchInfo();
    // Leaving the batch changes the rendering transform back to the renderer's own, so matrix and
    // bounds are out of date.
    MarkDirtyWhenInScene();
}

void Renderer::SetStaticBatchRoot(Transform* root)
{
    m_StaticBatchRoot = PPtr<Transform>(root);
}

void Renderer::BoundsChanged()
{
    MarkDirtyWhenInScene();
}

Transform* Renderer::GetRenderingTransform() const
{
    if (!IsPartOfStaticBatch())
        return GetTransform();
    // The root is a reference that may be unset or no longer resolve, so it is looked up on each
    // call.
    if (Transform* root = m_StaticBatchRoot.Resolve())
        return root;
    return GetIdentityTransform();
}

// Recomputes in a fixed order: matrix, adjustment by the derived class, its update hook, then
// bounds. The hook must precede ComputeLocalAABB because it may record points that the bounds have
// to include.
void Renderer::UpdateTransformInfo(int32_t stamp)
{
    Matrix4x4f world;
    world.SetIdentity();
    int transformType = 0;
    if (const Transform* rendering = GetRenderingTransform())
    {
        world = rendering->GetLocalToWorldMatrix();
        transformType = rendering->GetScaleFlags();
    }
    world[3] = world[7] = world[11] = 0.0f;
    world[15] = 1.0f;
    RendererNodeData& data = m_NodeData;
    AdjustRenderMatrix(world, transformType);
    OnTransformInfoUpdate(world);
    data.localAABB = ComputeLocalAABB();
    TransformAABB(data.localAABB, world, data.worldAABB);
    data.transformType = transformType;
    // The previous matrix moves on once per stamp. If the last stamp was 7, the first call with 8
    // saves the old world matrix as previous, and a second call with 8 leaves it alone, so
    // repeated updates do not erase the motion.
    if (m_UpdateStamp != stamp)
    {
        data.previousWorldMatrix = m_UpdateStamp == -1 ? world : data.worldMatrix;
        m_UpdateStamp = stamp;
    }
    // Comes last, since the step above still reads the old matrix from this field.
    data.worldMatrix = world;
}

// The result refers to a member that the next call overwrites, so a caller that needs older values
// must copy them.
const TransformInfo& Renderer::GetTransformInfo()
{
    RendererUpdater* updater = GetRendererUpdater();
    if (updater != nullptr && IsInScene())
        updater->UpdateRenderer(*this, GetRendererSet());
    else
        UpdateTransformInfo(updater != nullptr ? updater->GetStamp() : 0);
    m_TransformInfo.worldMatrix = m_NodeData.worldMatrix;
    m_TransformInfo.worldAABB = m_NodeData.worldAABB;
    m_TransformInfo.localAABB = m_NodeData.localAABB;
    return m_TransformInfo;
}

// ---- property block ----

PropertyValueSheet& Renderer::GetWritablePropertyBlock()
{
    return MakeWritablePropertySheet(m_NodeData.propertyBlock);
}

void Renderer::SetPropertyBlock(PropertyValueSheet* block)
{
    if (block == nullptr)
    {
        ClearPropertyBlock();
        return;
    }
    // Equal hashes are taken as equal contents, and the copy is skipped.
    const uint32_t hash = block->ComputeHash();
    if (m_NodeData.propertyBlock != nullptr && m_NodeData.propertyBlock->GetHash() == hash)
        return;
    PropertyValueSheet& writable = GetWritablePropertyBlock();
    writable.CopyFrom(*block);
    // The next call compares against the stored hash, so it has to be computed for the fresh copy
    // now.
    writable.ComputeHash();
}

// Without a block the destination is emptied, so values from an earlier use do not remain in it.
void Renderer::GetPropertyBlock(PropertyValueSheet& dest) const
{
    if (m_NodeData.propertyBlock != nullptr)
        dest.CopyFrom(*m_NodeData.propertyBlock);
    else
        dest.Clear();
}

// Gives up the renderer's reference. Clearing the pointer makes a second call harmless, which
// matters because the destructor calls it as well.
void Renderer::ClearPropertyBlock()
{
    if (m_NodeData.propertyBlock != nullptr)
        m_NodeData.propertyBlock->Release();
    m_NodeData.propertyBlock = nullptr;
}

// ---- sorting ----

void Renderer::RecomputeSortingKey()
{
    m_NodeData.sortingKey = ComputeSortingKey(m_SortingLayer, m_SortingOrder);
}

void Renderer::SetSortingLayerID(uint32_t id)
{
    TagManager* tags = GetTagManager();
    // Id 0 passes without a lookup and is the only id accepted when there is no tag manager. A
    // rejected id leaves the present layer as it was.
    if (id != 0 && (tags == nullptr || !tags->IsValidSortingLayerID(id)))
    {
        ErrorString("Invalid layer id. Please use the unique id of the layer (which is not the same as its index in "
                    "the list).");
        return;
    }
    m_SortingLayer = static_cast<int16_t>(tags != nullptr ? tags->SortingLayerValueFromId(id) : 0);
    RecomputeSortingKey();
    MarkSortingGroupDirty();
}

void Renderer::SetSortingLayerName(const char* name)
{
    TagManager* tags = GetTagManager();
    // A null name or a missing tag manager selects id 0.
    SetSortingLayerID(tags != nullptr && name != nullptr ? tags->SortingLayerIdFromName(name) : 0);
}

void Renderer::SetSortingOrder(int order)
{
    // Keeps the low 16 bits as a signed number, so 40000 becomes -25536 and 65541 becomes 5. The
    // comparison below uses the wrapped value.
    const int16_t value = static_cast<int16_t>(order & 0xFFFF);
    if (value == m_SortingOrder)
        return;
    m_SortingOrder = value;
    RecomputeSortingKey();
    MarkSortingGroupDirty();
}

uint32_t Renderer::GetSortingLayerID() const
{
    TagManager* tags = GetTagManager();
    if (tags == nullptr)
        return 0;
    // The stored layer is an offset from the default layer's position: with the default at 2, a
    // stored -1 means position 1. An offset that falls outside the list yields id 0.
    const int position = tags->GetDefaultSortingLayerIndex() + m_SortingLayer;
    return position >= 0 && position < tags->SortingLayerCount() ? tags->SortingLayerIdAt(position) : 0;
}

String Renderer::GetSortingLayerName() const
{
    TagManager* tags = GetTagManager();
    if (tags != nullptr)
    {
        // Applies the same range test as GetSortingLayerID, but a layer outside the list gets the
        // placeholder text.
        const int position = tags->GetDefaultSortingLayerIndex() + m_SortingLayer;
        if (position >= 0 && position < tags->SortingLayerCount())
            return tags->SortingLayerNameFromValue(m_SortingLayer);
    }
    return String("<unknown layer>");
}
