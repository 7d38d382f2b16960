/*
 * Writes wind properties into the property block of a tree's renderer whenever that renderer is
 * about to be drawn. A tree without a wind asset gets a single vector from the wind zones. With an
 * asset, the renderers of a level-of-detail group that share it pick one owner, whose wind is
 * computed once per time value, and the others copy the owner's block. This keeps all levels of
 * one tree moving alike, and it depends on the owner's block being written before it is copied.
 */
#include "Runtime/Landscape/Terrain/Tree.h"

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Landscape/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Landscape/Wind/WindZone.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardRenderer.h"
#include "Runtime/Rendering/Renderers/LODGroup.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Tree)

namespace
{
FastPropertyName Named(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id;
}

// The cast holds because RegisterClass binds this handler to the Tree type only. The result of the
// update isn't needed here.
void OnWillRenderObject(Object* receiver, int, MessagePayload&)
{
    static_cast<Tree*>(receiver)->UpdateWind();
}

// The tree of a renderer's game object when it names the asset.
Tree* TreeWithAsset(Renderer& renderer, const SpeedTreeWindAsset& asset)
{
    GameObject* go = renderer.GetGameObject();
    Tree* tree = go != nullptr ? go->FindComponent<Tree>() : nullptr;
    return tree != nullptr && tree->GetWindAsset() == &asset ? tree : nullptr;
}

// Walks the levels in order and skips references that no longer resolve. A renderer listed in two
// levels is visited twice and the walk can't be stopped early, so the function passed in must
// allow for both.
template <class Function> void ForEachGroupRenderer(LODGroup& group, Function&& function)
{
    for (const LOD& lod : group.GetLODs())
        for (const LODRenderer& entry : lod.renderers)
            if (Renderer* renderer = entry.renderer.Resolve())
                function(*renderer);
}

// A tree renderer's first material holds a non-zero "_WindQuality".
bool HasWindQuality(Renderer& renderer)
{
    // Slot 0 may be read only when there is at least one material.
    if (renderer.GetMaterialCount() == 0)
        return false;
    Material* material = renderer.GetMaterial(0).Resolve();
    const FastPropertyName quality = Named("_WindQuality");
    return material != nullptr && material->HasProperty(quality) && material->GetFloat(quality) != 0.0f;
}
} // namespace

template <class TransferFunction> void Tree::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Only the asset reference is transferred here; the wind record, local wind and last time are
    // runtime state.
    transfer.Transfer(m_SpeedTreeWindAsset, "m_SpeedTreeWindAsset");
}

Tree::~Tree()
{
    // The renderer may already be gone; only the local wind is given back.
    if (WindManager* manager = GetWindManager())
        manager->ReleaseLocalWind(m_LocalWind);
}

// Returns whether asset wind is switched on. The path without an asset returns false even when it
// has written a non-zero wind.
bool Tree::UpdateWind()
{
    GameObject* go = GetGameObject();
    Renderer* renderer = go != nullptr ? go->FindComponent<Renderer>() : nullptr;
    if (renderer == nullptr)
        return false;
    if (SpeedTreeWindAsset* asset = GetWindAsset())
        return UpdateAssetWind(*renderer, *asset);

    // No asset: the zones' plain wind, turned into the object's space.
    Vector4f wind = ComputeWindAtBounds(renderer->GetWorldAABB());
    PropertyValueSheet& block = renderer->GetWritablePropertyBlock();
    // The block is emptied first, so properties set by others don't survive and "_Wind" is its
    // only entry.
    block.Clear(true);
    if (wind.x != 0.0f || wind.y != 0.0f || wind.z != 0.0f || wind.w != 0.0f)
        if (const Transform* transform = GetTransform())
        {
            // Only the direction is turned. The w component is no part of it and is carried over
            // unchanged.
            const Vector3f local = transform->InverseTransformDirection(Vector3f(wind.x, wind.y, wind.z));
            wind = Vector4f(local.x, local.y, local.z, wind.w);
        }
    block.SetVector(Named("_Wind"), wind);
    block.ComputeHash();
    return false;
}

bool Tree::UpdateAssetWind(Renderer& renderer, SpeedTreeWindAsset& asset)
{
    // An exact type comparison, unlike the casts to MeshRenderer below.
    const bool billboard = renderer.GetType() == TypeOf<BillboardRenderer>();
    if (!HasWindQuality(renderer))
    {
        // The time is reset together with the block. Outside play mode t stays 0, so without the
        // -1 a later update would find the times equal and leave the renderer without wind.
        m_LastWindTime = -1.0f;
        renderer.SetPropertyBlock(nullptr);
        return false;
    }
    // The owner: the group's first mesh renderer whose tree shares the asset.
    LODGroup* group = renderer.GetLODGroup();
    // The tree is its own owner when it has no group, or when no mesh renderer in the group shares
    // the asset.
    Tree* owner = this;
    Renderer* ownerRenderer = &renderer;
    if (group != nullptr)
    {
        bool found = false;
        ForEachGroupRenderer(*group,
                             [&](Renderer& candidate)
                             {
                                 // The flag keeps the first match, so every member of the group
                                 // arrives at the same owner.
                                 if (found || ObjectCast<MeshRenderer>(&candidate) == nullptr)
                                     return;
                                 if (Tree* tree = TreeWithAsset(candidate, asset))
                                     owner = tree, ownerRenderer = &candidate, found = true;
                             });
    }
    const TimeManager* time = GetTimeManager();
    const float t = IsPlayModeActive() && time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
    WindManager* manager = GetWindManager();
    // The first member drawn at a new time does the work for the owner, whichever member it is.
    // The rest find the time equal and only copy.
    if (t != owner->m_LastWindTime && manager != nullptr)
    {
        // The wind is taken for the joined bounds of all members that share the asset, not for the
        // owner alone. Boxes with y from 0 to 4 and from 3 to 9 give 0 to 9.
        MinMaxAABB merged;
        bool any = false;
        if (group != nullptr)
            ForEachGroupRenderer(*group,
                                 [&](Renderer& member)
                                 {
                                     if (TreeWithAsset(member, asset) == nullptr)
                                         return;
                                     const AABB box = member.GetWorldAABB();
                                     merged.Encapsulate(box.GetMin());
                                     merged.Encapsulate(box.GetMax());
                                     any = true;
                                 });
        // With no group or no matching member the joined box is still empty, so the renderer's own
        // bounds are used.
        const AABB bounds = any ? merged.ToAABB() : renderer.GetWorldAABB();
        // The short form is enough only for a billboard that owns its wind. A mesh owner needs the
        // full form, from which the other members copy.
        const bool shortForm = owner == this && billboard;
        SpeedTreeWind* wind = manager->GetWindForRenderer(owner->m_WindRecord, owner->m_LocalWind, bounds, asset);
        PropertyValueSheet& block = ownerRenderer->GetWritablePropertyBlock();
        SetupWindPropertyLayout(block, shortForm);
        SetWindProperties(block, shortForm, wind, owner->m_WindRecord);
        owner->m_LastWindTime = t;
    }
    // Fetched after the update above, which may have just created the block.
    PropertyValueSheet* ownerBlock = ownerRenderer->GetPropertyBlockPointer();
    if (owner != this && ownerBlock != nullptr)
    {
        if (ObjectCast<MeshRenderer>(&renderer) != nullptr)
        {
            PropertyValueSheet* mine = renderer.GetPropertyBlockPointer();
            // Equal hashes mean that the block already holds the owner's values, so the copy is
            // skipped.
            if (mine == nullptr || mine->GetHash() != ownerBlock->GetHash())
            {
                PropertyValueSheet& block = renderer.GetWritablePropertyBlock();
                block.CopyFrom(*ownerBlock);
            }
        }
        else if (billboard)
        {
            // A billboard takes only the short set of properties. They are written into the
            // existing block, so its hash has to be computed anew.
            PropertyValueSheet& block = renderer.GetWritablePropertyBlock();
            CopyShortWindProperties(block, *ownerBlock);
            block.ComputeHash();
        }
    }
    // The answer comes from the owner's block, so members of a group agree even if their own
    // blocks differ in form.
    if (ownerBlock == nullptr || ownerBlock->GetEntryCount() == 0)
        return false;
    const int32_t enabled = ownerBlock->Find(kShaderPropFloat, Named("_WindEnabled"));
    return enabled >= 0 && ownerBlock->GetFloat(enabled) == 1.0f;
}

uint32_t Tree::QueryHandledMessages() const
{
    // Names the same message that RegisterClass binds the handler to; the two must be changed
    // together.
    return kOnWillRenderObject.GetMaskBit();
}

void Tree::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{193, "Tree"};
    info.initCallback = []
    { GetMessageDispatchTable().SetMessageHandler(TypeOf<Tree>(), kOnWillRenderObject, &OnWillRenderObject, nullptr); };
    RegisterObjectClass<Tree>(registry, info);
}
