/*
 * Ties a set of detail levels to the LOD group manager and to the renderers that each level shows.
 * Registering takes a slot in the manager, claims the renderers and writes the slot index and a
 * mask of levels into their scene nodes; unregistering undoes this in reverse. The shared state is
 * m_Index: -1 when unregistered, 0 when renderers are claimed without a manager slot, and above 0
 * for a real slot. Changes to levels or size register the group again, while fade settings and
 * movement only update the existing slot.
 */
#include "Runtime/Rendering/Renderers/LODGroup.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Transform/TransformTree.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardRenderer.h"
#include "Runtime/Rendering/Renderers/LODGroupManager.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Renderers/RendererStartupObjects.h"

namespace
{
// Levels as data of version 1 stored them, each with its own fade mode.
struct StoredLODVersion1
{
    float screenRelativeHeight = 0.0f;
    int32_t fadeMode = 0;
    float fadeTransitionWidth = 0.0f;
    TransferVector<LODRenderer> renderers;

    static const char* GetTypeString() { return "LODStruct50"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
        transfer.Transfer(fadeMode, "fadeMode");
        transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
        transfer.Transfer(renderers, "renderers");
        transfer.Align();
    }
};

// Null for a renderer that is not in the scene. Callers then skip the node, though the renderer
// can still be claimed by the group.
SceneNode* SceneNodeOf(Renderer& renderer)
{
    RendererSet* set = GetRendererSet();
    return set != nullptr && renderer.IsInScene() ? &set->GetNode(renderer.GetSceneHandle()) : nullptr;
}

// Both fields are cleared whenever an index is written, so no table bits from an earlier group
// survive.
constexpr uint32_t kLODBits = SceneNodeFlags::kLODGroupIndexMask | SceneNodeFlags::kLODTableMask;

void TransformChangedHandler(Object* receiver, int, MessagePayload& data)
{
    // The handler is registered for LODGroup only, which makes the cast valid. The integer payload
    // carries the transform change bits.
    static_cast<LODGroup*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.GetInt()));
}
} // namespace

template <class TransferFunction> void LODRenderer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderer, "renderer");
}

template <class TransferFunction> void LOD::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
    transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
    transfer.Transfer(renderers, "renderers");
    transfer.Align();
}

template <class TransferFunction> void LODGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Version 2 has one fade mode for the whole group, where version 1 stored one per level.
    transfer.SetVersion(2);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_FadeMode, "m_FadeMode");
    transfer.Transfer(m_AnimateCrossFading, "m_AnimateCrossFading");
    transfer.Align();
    bool lodsDone = false;
    // Only a type-tree read can meet the older layout; for other transfers this branch is not
    // compiled.
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
    {
        if (transfer.IsVersionAtMost(1))
        {
            TransferVector<StoredLODVersion1> old;
            transfer.Transfer(old, "m_LODs");
            m_LODs.clear();
            for (const StoredLODVersion1& level : old)
            {
                LOD lod;
                lod.screenRelativeHeight = level.screenRelativeHeight;
                lod.fadeTransitionWidth = level.fadeTransitionWidth;
                lod.renderers = level.renderers;
                m_LODs.push_back(lod);
            }
            // The first level's mode: its numbers for cross-fade and percentage were swapped.
            if (!old.empty())
            {
                // Stored 2 becomes 1 and stored 1 becomes 2. Any other value leaves m_FadeMode as
                // the transfer above left it. The modes of later levels are dropped.
                if (old[0].fadeMode == 2)
                    m_FadeMode = 1;
                else if (old[0].fadeMode == 1)
                    m_FadeMode = 2;
            }
            lodsDone = true;
        }
    }
    if (!lodsDone)
        transfer.Transfer(m_LODs, "m_LODs");
    transfer.Align();
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(LODGroup)

LODGroup::LODGroup(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

LODGroup::~LODGroup()
{
    RemoveFromManager();
}

void LODGroup::InitializeClass()
{
    GetMessageDispatchTable().SetMessageHandler(TypeOf<LODGroup>(), kOnTransformChanged, &TransformChangedHandler,
                                                TypeOf<int>());
}

void LODGroup::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{205, "LODGroup"};
    info.initCallback = &LODGroup::InitializeClass;
    RegisterObjectClass<LODGroup>(registry, info);
}

bool LODGroup::IsActive() const
{
    GameObject* go = GetGameObject();
    return go != nullptr && go->IsActiveInHierarchy();
}

void LODGroup::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // An object loaded again may still be registered with its old data, so it is taken out before
    // the new data goes in.
    if (IsRegistered())
        RemoveFromManager();
    if (IsActive())
        AddToManager();
}

void LODGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // Surplus levels are cut from the end, so the first ones keep their positions and with them
    // their bits in the level masks.
    if (m_LODs.size() > size_t(kMaximumLODLevels))
        m_LODs.resize(size_t(kMaximumLODLevels));
}

void LODGroup::Reset()
{
    Super::Reset();
    m_LocalReferencePoint = Vector3f(0, 0, 0);
    m_Size = 1.0f;
    // Leaves the group without levels; the three starting levels come from ResetDefaults.
    m_LODs.clear();
}

void LODGroup::ResetDefaults()
{
    m_LODs.clear();
    // The heights fall from level to level, and these levels start without renderers.
    for (float height : {0.6f, 0.3f, 0.1f})
    {
        LOD lod;
        lod.screenRelativeHeight = height;
        m_LODs.push_back(lod);
    }
}

void LODGroup::BeforeDestroy()
{
    // Renderers and slot are given up before the base class does its own part of the teardown.
    RemoveFromManager();
    Super::BeforeDestroy();
}

void LODGroup::Deactivate(DeactivateMode mode)
{
    RemoveFromManager();
    Super::Deactivate(mode);
}

void LODGroup::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    // An active group that is disabled does not let go of its renderers. AddToManager gives it
    // index 0 and claims them again, so their nodes keep a level mask but point to no slot.
    Reregister();
}

void LODGroup::Reregister()
{
    if (IsRegistered())
        RemoveFromManager();
    if (IsActive())
        AddToManager();
}

void LODGroup::SetLocalReferencePoint(const Vector3f& point)
{
    m_LocalReferencePoint = point;
    if (IsRegistered())
        Reregister();
}

void LODGroup::SetSize(float size)
{
    m_Size = size;
    if (IsRegistered())
        Reregister();
}

void LODGroup::SetFadeMode(int32_t mode)
{
    m_FadeMode = mode;
    // The fade mode does not affect which renderers are claimed, so updating the slot is enough.
    UpdateManagerEntry();
}

void LODGroup::SetAnimateCrossFading(bool animate)
{
    m_AnimateCrossFading = animate;
    UpdateManagerEntry();
}

void LODGroup::SetLODs(const std::vector<LOD>& lods)
{
    // Replacing the levels before unregistering is fine, because ClearCachedRenderers walks
    // m_CachedRenderers and not m_LODs.
    m_LODs.assign(lods.begin(), lods.end());
    if (IsRegistered())
        Reregister();
}

void LODGroup::ForceLOD(int32_t index)
{
    LODGroupManager* manager = GetLODGroupManager();
    // Only the upper bound is tested, so a negative index goes on to the manager. An unregistered
    // group gets the same warning as an index that is too high.
    if (index >= GetLODCount() || !IsRegistered() || manager == nullptr)
    {
        WarningStringObject("SetLODs: Attempting to force a LOD outside the number available LODs", this);
        return;
    }
    // A group registered with index 0 has no slot to force, and the call ends without a warning.
    if (m_Index > 0)
        manager->ForceLOD(m_Index, index, this);
}

void LODGroup::WorldPlacement(Vector3f& point, float& size) const
{
    point = m_LocalReferencePoint;
    size = m_Size;
    if (Transform* transform = GetTransform())
    {
        const Vector3f scale = transform->GetLossyScale();
        // The largest absolute axis scale is used, so mirroring does not matter. A scale of (2,
        // -3, 1) and an m_Size of 1.5 give 3 * 1.5 = 4.5.
        size = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)}) * m_Size;
        point = transform->TransformPoint(m_LocalReferencePoint);
    }
}

void LODGroup::FillParameters(LODGroupParameters& parameters) const
{
    parameters.fadeMode = m_FadeMode;
    parameters.animateCrossFading = m_AnimateCrossFading;
    parameters.context = this;
    parameters.levels.clear();
    // The third value tells the manager whether the level has any renderer entries, even ones that
    // do not resolve.
    for (const LOD& lod : m_LODs)
        parameters.levels.push_back({lod.screenRelativeHeight, lod.fadeTransitionWidth, !lod.renderers.empty()});
    parameters.lastLevelIsSingleBillboard = false;
    // True only when the last level has exactly one entry and it resolves to a billboard renderer;
    // a missing renderer gives false.
    if (!m_LODs.empty() && m_LODs.back().renderers.size() == 1)
        parameters.lastLevelIsSingleBillboard =
            ObjectCast<BillboardRenderer>(m_LODs.back().renderers[0].renderer.Resolve()) != nullptr;
}

void LODGroup::AddToManager()
{
    LODGroupManager* manager = GetLODGroupManager();
    if (m_Enabled && manager != nullptr)
    {
        Vector3f point;
        float size;
        WorldPlacement(point, size);
        LODGroupParameters parameters;
        FillParameters(parameters);
        // The index has to be known before RegisterCachedRenderers runs, since that writes it into
        // the scene nodes.
        m_Index = manager->AddLODGroup(this, parameters, point, size);
    }
    else
        m_Index = 0;
    // Also runs for index 0, so a disabled group, or one without a manager, still claims its
    // renderers.
    RegisterCachedRenderers();
}

void LODGroup::RemoveFromManager()
{
    if (!IsRegistered())
        return;
    ClearCachedRenderers();
    // The manager may fill the freed slot with another group and return it. If the group from slot
    // 5 moves into slot 2, it must be told that its index is now 2, or its renderers would keep
    // pointing to slot 5.
    if (m_Index != 0)
        if (LODGroupManager* manager = GetLODGroupManager())
            if (LODGroup* moved = manager->RemoveLODGroup(m_Index))
                moved->SetLODGroupIndex(m_Index);
    // Reset last, because the steps above still need the old index.
    m_Index = -1;
}

void LODGroup::UpdateManagerEntry()
{
    LODGroupManager* manager = GetLODGroupManager();
    // Covers both the unregistered -1 and the slotless 0.
    if (m_Index <= 0 || manager == nullptr)
        return;
    Vector3f point;
    float size;
    WorldPlacement(point, size);
    LODGroupParameters parameters;
    FillParameters(parameters);
    manager->UpdateLODGroupParameters(m_Index, this, parameters, point, size);
}

void LODGroup::OnTransformChanged(uint32_t changes)
{
    LODGroupManager* manager = GetLODGroupManager();
    if (m_Index <= 0 || manager == nullptr)
        return;
    // Scale changes the world size as well as the point, so the whole entry is updated. Moving or
    // rotating changes only the reference point, which has a cheaper path.
    if ((changes & kTransformScaleChanged) != 0)
    {
        UpdateManagerEntry();
        return;
    }
    Vector3f point;
    float size;
    WorldPlacement(point, size);
    manager->SetWorldReferencePoint(m_Index, point);
}

// Claims each renderer that has no group yet and gathers its levels in a mask. A renderer listed
// in levels 0 and 2 is claimed at level 0 with mask 1, then gets 1 << 2 added, which makes 5.
void LODGroup::RegisterCachedRenderers()
{
    const uint32_t index = static_cast<uint32_t>(std::max(m_Index, 0));
    for (size_t level = 0; level < m_LODs.size(); ++level)
        for (const LODRenderer& entry : m_LODs[level].renderers)
        {
            if (entry.renderer.GetInstanceID() == 0)
                continue;
            Renderer* renderer = entry.renderer.Resolve();
            if (renderer == nullptr)
                continue;
            LODGroup* owner = renderer->GetLODGroup();
            if (owner == nullptr)
            {
                renderer->SetLODGroup(this);
                if (SceneNode* node = SceneNodeOf(*renderer))
                {
                    node->flags = (node->flags & ~kLODBits) | (index & SceneNodeFlags::kLODGroupIndexMask);
                    // Assigned and not merged, so a mask left from before is dropped.
                    node->lodMask = 1u << level;
                }
                // Reached once per renderer, because from then on its owner is this group. The
                // cache therefore holds no duplicates.
                m_CachedRenderers.push_back(renderer);
            }
            else if (owner == this)
            {
                if (SceneNode* node = SceneNodeOf(*renderer))
                    node->lodMask |= 1u << level;
            }
            else
            {
                // The group that came first keeps the renderer; this one only warns and leaves the
                // node alone.
                WarningStringObject(FormatString("Renderer '%s' is registered with more than one LODGroup ('%s' and "
                                                 "'%s').",
                                                 renderer->GetName(), GetName(), owner->GetName())
                                        .CStr(),
                                    renderer);
            }
        }
}

void LODGroup::ClearCachedRenderers()
{
    // The cache holds plain pointers, so a renderer that goes away earlier has to be taken out
    // through RemoveCachedRenderer.
    for (Renderer* renderer : m_CachedRenderers)
    {
        renderer->SetLODGroup(nullptr);
        if (SceneNode* node = SceneNodeOf(*renderer))
        {
            node->flags &= ~kLODBits;
            node->lodMask = 0;
        }
    }
    m_CachedRenderers.clear();
}

// Called on the group that was moved to another slot. The levels have not changed, so lodMask
// stays as it is.
void LODGroup::SetLODGroupIndex(int32_t index)
{
    m_Index = index;
    for (Renderer* renderer : m_CachedRenderers)
        if (SceneNode* node = SceneNodeOf(*renderer))
            node->flags = (node->flags & ~kLODBits) |
                          (static_cast<uint32_t>(std::max(index, 0)) & SceneNodeFlags::kLODGroupIndexMask);
}

// Works the mask out from the levels and not from the scene node, so it also serves a renderer
// that has no node. Entries are compared by instance ID without resolving them; a renderer in no
// level gets mask 0.
void LODGroup::GetLODGroupIndexAndMask(const Renderer& renderer, uint32_t& index, uint32_t& mask) const
{
    index = static_cast<uint32_t>(std::max(m_Index, 0));
    mask = 0;
    const int32_t id = renderer.GetInstanceID();
    for (size_t level = 0; level < m_LODs.size(); ++level)
        for (const LODRenderer& entry : m_LODs[level].renderers)
            if (entry.renderer.GetInstanceID() == id)
                mask |= 1u << level;
}

void LODGroup::RemoveCachedRenderer(Renderer& renderer)
{
    auto found = std::find(m_CachedRenderers.begin(), m_CachedRenderers.end(), &renderer);
    if (found == m_CachedRenderers.end())
        return;
    *found = m_CachedRenderers.back();
    // The last entry has taken the removed one's place, which avoids shifting the rest but does
    // not keep the order.
    m_CachedRenderers.pop_back();
}

void LODGroup::RecalculateBounds()
{
    MinMaxAABB merged;
    bool any = false;
    Transform* own = GetTransform();
    const Matrix4x4f worldToLocal = own != nullptr ? own->GetWorldToLocalMatrix() : Matrix4x4f().SetIdentity();
    for (const LOD& lod : m_LODs)
        for (const LODRenderer& entry : lod.renderers)
        {
            Renderer* renderer = entry.renderer.Resolve();
            if (renderer == nullptr || renderer->GetGameObject() == nullptr)
                continue;
            Transform* rendering = renderer->GetRenderingTransform();
            if (rendering == nullptr)
                continue;
            Matrix4x4f toGroup;
            // Takes the renderer's local space through world space into the group's, so the merged
            // box is in the same space as m_LocalReferencePoint.
            MultiplyMatrices4x4(worldToLocal, rendering->GetLocalToWorldMatrix(), toGroup);
            AABB box;
            TransformAABB(renderer->GetLocalAABB(), toGroup, box);
            merged.Encapsulate(box.GetMin());
            merged.Encapsulate(box.GetMax());
            any = true;
        }
    // For a merged box from (-1, 0, -1) to (1, 4, 1) the point becomes (0, 2, 0) and the size 4,
    // its longest edge. If no renderer counted, the values that Reset uses are restored.
    if (any && merged.m_Min.x <= merged.m_Max.x)
    {
        const Vector3f edge = merged.m_Max - merged.m_Min;
        m_LocalReferencePoint = merged.GetCenter();
        m_Size = std::max({edge.x, edge.y, edge.z});
    }
    else
    {
        m_LocalReferencePoint = Vector3f(0, 0, 0);
        m_Size = 1.0f;
    }
    // Passes the new point and size on to the manager; without a slot they are just stored until
    // the group is next added.
    UpdateManagerEntry();
}
