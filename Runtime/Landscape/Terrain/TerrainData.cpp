/*
 * Ties a terrain asset's four databases (splats, trees, details, heights) to the object life cycle
 * and tells the game objects that use the asset about each change. Loading runs in two steps:
 * OnLoadedThreaded prepares the base map and detail atlas, then OnCreatedOrLoaded finishes them,
 * notifies the users and builds the physics. Users are kept as sorted instance ids rather than
 * pointers, so a destroyed user simply fails to resolve. Both notification methods go through
 * ForEachUser, which reaches the terrain component through the hooks seam and so needs no
 * knowledge of the Terrain class.
 */
#include "Runtime/Landscape/Terrain/TerrainData.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Shell/Objects/DestroyAllObjects.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(TerrainData)

SORVI_DEFINE_SEAM(TerrainComponentHooksSeam, TerrainComponentHooksInterface, NullTerrainComponentHooksInterface,
                  Landscape, kRequired)

TerrainData::TerrainData(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_SplatDatabase(this), m_TreeDatabase(this), m_DetailDatabase(this, m_TreeDatabase),
      m_Heightmap(this)
{
}

TerrainData::~TerrainData() = default;

namespace
{
// At engine clean-up, under the object lock: every terrain data asset still alive.
void DeleteRemainingTerrainData()
{
    DynamicArray<Object*> remaining(kMemTempAlloc);
    // The list is filled completely before the first deletion, so the search never runs over
    // objects that are being destroyed.
    Object::FindObjectsOfType(TypeOf<TerrainData>(), remaining);
    for (Object* data : remaining)
        DeleteObjectUnlocked(data);
}

void InitializeTerrainDataClass()
{
    GetAfterDestroyAllObjectsCallbacks().Register(&DeleteRemainingTerrainData);
}

void CleanupTerrainDataClass()
{
    GetAfterDestroyAllObjectsCallbacks().Unregister(&DeleteRemainingTerrainData);
}
} // namespace

void TerrainData::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{156, "TerrainData"};
    info.facts.awakeBucket = kAwakeBucketTerrainData;
    info.facts.awakeBucketExact = true;
    info.initCallback = &InitializeTerrainDataClass;
    info.cleanupCallback = &CleanupTerrainDataClass;
    RegisterObjectClass<TerrainData>(registry, info);
}

template <class TransferFunction> void TerrainData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The reference visit groups the textures and the prefabs under one flag each.
    const TransferMetaFlags group = TransferFunction::IsRemapPPtrTransfer() ? 1 : kNoTransferMetaFlags;
    // The tree database has no transfer call of its own here; the detail database was given a
    // reference to it at construction.
    transfer.Transfer(m_SplatDatabase, "m_SplatDatabase", group);
    transfer.Transfer(m_DetailDatabase, "m_DetailDatabase", group);
    transfer.Transfer(m_Heightmap, "m_Heightmap");
}

void TerrainData::CheckConsistency()
{
    Super::CheckConsistency();
    m_Heightmap.CheckConsistency();
    m_TreeDatabase.ValidateTrees();
    m_DetailDatabase.RemoveInvalidLayers();
}

void TerrainData::OnLoadedThreaded()
{
    Super::OnLoadedThreaded();
    m_SplatDatabase.GenerateBaseMap(true);
    m_DetailDatabase.SetPrototypesDirty();
    m_DetailDatabase.BuildDetailAtlasAtLoad();
}

void TerrainData::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    m_SplatDatabase.RecreateMissingAlphaTextures();
    // A base map generated on the loading thread only needs registering. Without one, for example
    // on an asset that never went through OnLoadedThreaded, it is generated here.
    if (m_SplatDatabase.HasUnregisteredBaseMap())
        m_SplatDatabase.RegisterBaseMapTextures();
    else
        m_SplatDatabase.GenerateBaseMap(false);
    m_DetailDatabase.RefreshDetailPrototypes();
    m_TreeDatabase.RefreshPrototypes();
    // Sent after the textures and prototypes are refreshed, so handlers can rebuild from them, but
    // before the physics height field and colliders below.
    NotifyUsers(kTerrainChangedEverything);
    m_Heightmap.CreatePhysicsHeightField();
    m_Heightmap.RebuildColliders();
}

void TerrainData::BeforeDestroy()
{
    // Has to come first: handlers can still reach the generated textures and prototype data, which
    // the next calls destroy.
    NotifyUsers(kTerrainChangedWillBeDestroyed);
    m_SplatDatabase.DestroyBaseMaps();
    m_TreeDatabase.DestroyPrototypeData();
    m_DetailDatabase.DestroyAtlas();
    Super::BeforeDestroy();
}

void TerrainData::AddUser(Object* user)
{
    // Null maps to id 0, which ForEachUser skips.
    const int32_t id = user != nullptr ? user->GetInstanceID() : 0;
    const size_t at = size_t(std::lower_bound(m_Users.begin(), m_Users.end(), id) - m_Users.begin());
    if (at < m_Users.Size() && m_Users[at] == id)
        return;
    // Appends, then rotates the new id into its sorted place. Adding 20 to {10, 30} gives at = 1,
    // then {10, 30, 20}, then {10, 20, 30}. RemoveUser and HasUser search by halves and depend on
    // this order.
    m_Users.PushBack(id);
    std::rotate(m_Users.begin() + at, m_Users.end() - 1, m_Users.end());
}

void TerrainData::RemoveUser(Object* user)
{
    const int32_t id = user != nullptr ? user->GetInstanceID() : 0;
    int32_t* at = std::lower_bound(m_Users.begin(), m_Users.end(), id);
    // lower_bound returns the first id not less than the one sought, so without the equality test
    // removing an absent user would erase its neighbour.
    if (at != m_Users.end() && *at == id)
        m_Users.Erase(size_t(at - m_Users.begin()));
}

bool TerrainData::HasUser(Object* user) const
{
    const int32_t id = user != nullptr ? user->GetInstanceID() : 0;
    return std::binary_search(m_Users.begin(), m_Users.end(), id);
}

template <class Visit> void TerrainData::ForEachUser(Visit visit)
{
    // A handler may add or remove users: walk a copy.
    const DynamicArray<int32_t> users(m_Users);
    TerrainComponentHooksInterface& hooks = TerrainComponentHooksSeam().Get();
    const TypeDescriptor* terrainType = hooks.GetTerrainType();
    for (int32_t id : users)
    {
        // Resolved at its turn, not up front, so a user destroyed by an earlier handler is
        // skipped. One merely removed during the walk is still visited, and one added is not.
        GameObject* user = id != 0 ? PPtr<GameObject>::FromInstanceID(id).Resolve() : nullptr;
        if (user == nullptr)
            continue;
        Component* terrain = terrainType != nullptr ? user->FindComponentOfType(terrainType) : nullptr;
        visit(*user, terrain, hooks);
    }
}

void TerrainData::NotifyUsers(int flags)
{
    ForEachUser(
        [flags](GameObject& user, Component* terrain, TerrainComponentHooksInterface& hooks)
        {
            if (terrain != nullptr)
                hooks.HandleFlags(*terrain, flags);
            user.SendMessage(kOnTerrainChanged, MessagePayload::WithInt(flags));
        });
}

// The terrain component learns which tree changed, while the message carries only flag 2 without
// the index.
void TerrainData::NotifyTreeInstanceChanged(int index)
{
    ForEachUser(
        [index](GameObject& user, Component* terrain, TerrainComponentHooksInterface& hooks)
        {
            if (terrain != nullptr)
                hooks.TreeInstanceChanged(*terrain, index);
            user.SendMessage(kOnTerrainChanged, MessagePayload::WithInt(kTerrainChangedTreeInstances));
        });
}

// Sends no notification, unlike the same two refreshes during loading.
void TerrainData::RefreshPrototypes()
{
    m_DetailDatabase.RefreshDetailPrototypes();
    m_TreeDatabase.RefreshPrototypes();
}

void TerrainData::RemoveTreePrototype(int index)
{
    (void)index;
    ErrorString("only implemented in editor");
}
