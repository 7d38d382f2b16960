/*
 * Runs the per-camera terrain pass and answers other modules' questions about terrains and their
 * data. The pass first brings each terrain in the culling mask up to date and sets up its patches,
 * then links neighbouring patch renderers, and only then draws patches, details and trees. Tree
 * nodes are handed to culling separately, and the wind marks sized at that point are shared by the
 * camera's and the lights' visible lists. The module's initialize step installs the one manager
 * behind the terrain interface and its cleanup takes it out again. Services that take a plain
 * Object check that it is terrain data first.
 */
#include "Runtime/Landscape/Terrain/TerrainManager.h"

#include <algorithm>
#include <limits>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Landscape/Details/DetailRenderer.h"
#include "Runtime/Landscape/Terrain/QuadTreeNodeRenderer.h"
#include "Runtime/Landscape/Terrain/SplatMaterials.h"
#include "Runtime/Landscape/Terrain/Terrain.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Landscape/Terrain/TerrainPatchMeshes.h"
#include "Runtime/Landscape/Terrain/TerrainRenderer.h"
#include "Runtime/Landscape/Terrain/Tree.h"
#include "Runtime/Landscape/Terrain/TreeRenderer.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowCasterCulling.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"

namespace
{
// The manager outlives every static object: objects destroyed during exit
// (a camera's LOD data, colliders) may still ask the installed interface.
TerrainManager& Manager()
{
    // Held by a pointer that is never deleted, so no destructor runs for it at exit.
    static TerrainManager* const manager = new TerrainManager();
    return *manager;
}

// Callers take a null result to mean that the object is not terrain data, and answer with false,
// zero, null or a default view.
TerrainData* AsTerrainData(Object* object)
{
    return ObjectCast<TerrainData>(object);
}

// The terrain component as its data's users' notifications reach it, from
// the module's start to its cleanup.
class TerrainComponentHooks final : public TerrainComponentHooksInterface
{
public:
    // The null answer outside the module's run tells the data's side that there is no terrain
    // component type to look for.
    const TypeDescriptor* GetTerrainType() override { return m_Started ? TypeOf<Terrain>() : nullptr; }
    void HandleFlags(Component& terrain, int flags) override
    {
        // The cast is unchecked, so the component handed in has to be a Terrain, the type
        // GetTerrainType reports.
        static_cast<Terrain&>(terrain).HandleTerrainChanged(flags);
    }
    // The terrain keeps no handler of its own for a changed tree instance.
    void TreeInstanceChanged(Component&, int) override {}
    void SetStarted(bool started) { m_Started = started; }

private:
    bool m_Started = false;
};

TerrainComponentHooks s_ComponentHooks;

// Adapts the callback's plain function signature to the member. The registered user pointer is the
// manager; its const is cast away because the member is not const, as it passes on the wind marks
// for updating.
void CullTreeShadowCasters(const void* manager, const ShadowCullData& data, const ShadowCasterCullRecord& record,
                           const CullingNodeList* lists)
{
    static_cast<TerrainManager*>(const_cast<void*>(manager))->CullTreeShadowCasters(data, record, lists);
}

// The function and user pointer registered here are the pair that RemoveTerrainManager must name
// again to unregister.
void InstallTerrainManager()
{
    s_ComponentHooks.SetStarted(true);
    SetTerrainInterface(&Manager());
    GetGlobalCallbacks().shadowCastersCulled.Register(nullptr, &CullTreeShadowCasters, &Manager());
}

void RemoveTerrainManager()
{
    GetGlobalCallbacks().shadowCastersCulled.Unregister(&CullTreeShadowCasters, &Manager());
    // The interface is cleared only while it is still this manager, so another implementation
    // installed in the meantime stays in place.
    if (GetTerrainInterface() == &Manager())
        SetTerrainInterface(nullptr);
    s_ComponentHooks.SetStarted(false);
}

// CullAndDrawTerrains spells out the same three conditions before it draws trees. The two must
// agree, or trees would be given to culling and not drawn, or drawn without having been given to
// culling.
bool DrawsTrees(const Terrain& terrain)
{
    return (terrain.m_RenderFlags & Terrain::kRenderTrees) != 0 && terrain.m_DrawTreesAndFoliage &&
           terrain.m_TreeDistance > 0.001f;
}

// Layer 8, for example, tests bit 256 of the mask. A terrain without a game object is in no mask,
// which is why the drawing code can use the game object of a collected terrain without a null
// check.
bool InMask(const Terrain& terrain, uint32_t cullingMask)
{
    const GameObject* go = terrain.GetGameObject();
    return go != nullptr && (cullingMask & (1u << go->GetLayer())) != 0;
}

// Setup, linking and drawing all ask this same question, so a collected terrain's patches are
// linked and drawn only after SetupForCamera has run on them.
bool DrawsHeightmap(const Terrain& terrain)
{
    return (terrain.m_RenderFlags & Terrain::kRenderHeightmap) != 0 && terrain.m_DrawHeightmap;
}

// The warnings of a neighbour whose level count differs, by side.
constexpr const char* kNeighborMismatch[4] = {
    "Left neighbor of the terrain has a different heightmap resolution. Stop neighboring.",
    "Top neighbor of the terrain has a different heightmap resolution. Stop neighboring.",
    "Right neighbor of the terrain has a different heightmap resolution. Stop neighboring.",
    "Bottom neighbor of the terrain has a different heightmap resolution. Stop neighboring."};

// Draws the patches of one terrain with its current materials. It expects a terrain with a game
// object and renderers that LinkNeighbors has already dealt with. Without splat materials the pass
// list is empty and the base map id is 0.
void DrawPatches(Terrain& terrain, TerrainCameraRenderers& renderers, Camera& camera)
{
    SplatMaterials* materials = terrain.GetSplatMaterials();
    std::vector<Material*> passes;
    if (materials != nullptr)
        materials->GetPassMaterials(passes);
    // The settings keep only a pointer into this vector, so it has to be complete before data() is
    // taken and must live until RenderTerrainPatches returns.
    std::vector<int32_t> passIDs;
    for (Material* material : passes)
        passIDs.push_back(material->GetInstanceID());
    TerrainPatchDrawSettings settings;
    settings.camera = &camera;
    settings.layer = static_cast<int>(terrain.GetGameObject()->GetLayer());
    settings.castShadows = terrain.m_CastShadows;
    settings.reflectionProbeUsage = terrain.m_ReflectionProbeUsage;
    // The anchor is given only when probes are used; with a usage of 0 the id stays 0.
    settings.probeAnchorID = terrain.m_ReflectionProbeUsage > 0 ? terrain.GetTransform()->GetInstanceID() : 0;
    settings.splatMaterialIDs = passIDs.data();
    settings.splatMaterialCount = static_cast<int>(passIDs.size());
    Material* baseMap = materials != nullptr ? materials->GetBaseMapMaterial() : nullptr;
    settings.baseMapMaterialID = baseMap != nullptr ? baseMap->GetInstanceID() : 0;
    settings.propertyBlock = terrain.GetSplatPropertyBlock();
    RenderTerrainPatches(*renderers.patches, settings);
}
} // namespace

// The cast also gives null when the installed interface is some other implementation, so callers
// must check the result even while an interface is present.
TerrainManager* GetTerrainManager()
{
    return dynamic_cast<TerrainManager*>(GetTerrainInterface());
}

// Adding a terrain twice has no effect. A second entry would make the pass set up and draw it
// twice, and RemoveActiveTerrain, which erases a single entry, would leave one behind.
void TerrainManager::AddActiveTerrain(Terrain* terrain)
{
    if (std::find(m_ActiveTerrains.begin(), m_ActiveTerrains.end(), terrain) == m_ActiveTerrains.end())
        m_ActiveTerrains.PushBack(terrain);
}

// A terrain that is not in the list is ignored, so removal may be repeated.
void TerrainManager::RemoveActiveTerrain(Terrain* terrain)
{
    Terrain** at = std::find(m_ActiveTerrains.begin(), m_ActiveTerrains.end(), terrain);
    if (at != m_ActiveTerrains.end())
        m_ActiveTerrains.Erase(size_t(at - m_ActiveTerrains.begin()));
}

void TerrainManager::AppendLODManagers(std::vector<LODGroupManager*>& managers)
{
    for (Terrain* terrain : m_ActiveTerrains)
        for (const TerrainCameraRenderers& record : terrain->GetCameraRenderers())
            if (record.trees != nullptr && !record.trees->IsInert())
            {
                // The id is the position the manager is about to take in the shared list, so it
                // must be set before the push. With 3 managers already there, the next drawer gets
                // id 3 and the list grows to 4.
                record.trees->SetLODManagerId(int(managers.size()));
                managers.push_back(&record.trees->GetLODManager());
            }
}

// Works in two loops over the terrains because linking needs all of them set up first. The
// collected list carries the terrains that passed the first loop, in joining order, to
// LinkNeighbors and the drawing loop.
void TerrainManager::CullAndDrawTerrains(Camera& camera, uint32_t cullingMask)
{
    std::vector<Terrain*> collected;
    for (Terrain* terrain : m_ActiveTerrains)
    {
        if (!InMask(*terrain, cullingMask))
            continue;
        // Position, expiry and pending changes are dealt with before the renderers are looked up,
        // so the pointer used below reflects the state these calls leave behind.
        terrain->UpdateLastPosition(terrain->GetPosition());
        terrain->ExpireRenderers();
        terrain->ApplyPendingChanges();
        TerrainCameraRenderers* renderers = terrain->GetRenderers(camera, true);
        TerrainData* data = terrain->GetTerrainData();
        if (renderers == nullptr || data == nullptr)
            continue;
        // A terrain with no extent in x or z has no area to draw and is left out; a height of zero
        // alone does not exclude it.
        const Vector3f size = data->GetHeightmap().GetSize();
        if (size.x == 0.0f || size.z == 0.0f)
            continue;
        collected.push_back(terrain);
        // The base map is brought up to date here, ahead of the drawing loop in which DrawPatches
        // hands out its material.
        if (data->GetSplatDatabase().IsBaseMapDirty())
            data->GetSplatDatabase().GenerateBaseMap(false);
        if (DrawsHeightmap(*terrain))
        {
            // The height field alone may use its splat materials at any distance.
            const float splatDistance = terrain->m_RenderFlags == Terrain::kRenderHeightmap
                                            ? std::numeric_limits<float>::max()
                                            : terrain->m_SplatMapDistance;
            renderers->patches->SetupForCamera(camera, terrain->m_HeightmapMaximumLOD, terrain->m_HeightmapPixelError,
                                               splatDistance);
        }
    }
    // This has to sit between the loops: the neighbour constraint works on the detail levels
    // SetupForCamera chose, and drawing needs the levels it settles on.
    LinkNeighbors(collected, camera, cullingMask);
    for (Terrain* terrain : collected)
    {
        TerrainCameraRenderers* renderers = terrain->GetRenderers(camera, false);
        if (renderers == nullptr)
            continue;
        if (DrawsHeightmap(*terrain))
            DrawPatches(*terrain, *renderers, camera);
        // This one switch turns off details and trees together, while the render flags and
        // distances below control each of them separately.
        const bool foliage = terrain->m_DrawTreesAndFoliage;
        const int layer = static_cast<int>(terrain->GetGameObject()->GetLayer());
        if ((terrain->m_RenderFlags & Terrain::kRenderDetails) && foliage && terrain->m_DetailObjectDistance > 0.001f)
            renderers->details->Render(camera, terrain->m_DetailObjectDistance, layer,
                                       terrain->GetDetailObjectDensity(), terrain->m_CollectDetailPatches);
        if ((terrain->m_RenderFlags & Terrain::kRenderTrees) && foliage && terrain->m_TreeDistance > 0.001f)
        {
            // No realtime global illumination keeps terrain lightmaps yet.
            renderers->trees->SetRealtimeLightmap(-1, 0.0f);
            std::vector<Light*> lights = Light::GetLights(1, layer);
            renderers->trees->Render(camera, lights, terrain->m_TreeDistance, terrain->m_TreeBillboardDistance,
                                     terrain->m_TreeCrossFadeLength, terrain->m_TreeMaximumFullLODCount, layer);
        }
    }
}

// Nodes and bounds are appended to what the caller already holds, so the tree entries may start at
// an index above zero.
void TerrainManager::CollectTreeCullingInput(Camera& camera, std::vector<SceneNode>& nodes, std::vector<AABB>& bounds)
{
    const uint32_t cullingMask = camera.GetCullingMask();
    for (Terrain* terrain : m_ActiveTerrains)
    {
        if (!DrawsTrees(*terrain) || !InMask(*terrain, cullingMask))
            continue;
        TerrainCameraRenderers* renderers = terrain->GetRenderers(camera, false);
        if (renderers != nullptr && renderers->trees != nullptr)
            renderers->trees->AppendCullingEntries(nodes, bounds);
    }
    // Sized after the loop to the whole node list, including entries that were there before, so a
    // node's index is also its mark's index. With 5 nodes on entry and 7 trees added there are 12
    // marks, all cleared.
    m_TreeWindProcessed.assign(nodes.size(), 0);
}

// The leading :: selects the free function; without it the name would resolve to this member,
// which takes no marks. The node indices must come from the last CollectTreeCullingInput, since
// the marks were sized for that list.
void TerrainManager::UpdateVisibleTreeWind(const SceneNode* nodes, const int32_t* visible, int32_t visibleCount)
{
    ::UpdateVisibleTreeWind(nodes, visible, visibleCount, m_TreeWindProcessed);
}

void TerrainManager::CullTreeShadowCasters(const ShadowCullData&, const ShadowCasterCullRecord& record,
                                           const CullingNodeList* lists)
{
    // The casters are indices into the terrain list's nodes, and they address the same marks as
    // the camera's visible trees. The marks are not cleared between lights.
    const std::vector<int32_t>& casters = record.visibleCasters[kCullingListTerrain];
    if (lists == nullptr || casters.empty())
        return;
    ::UpdateVisibleTreeWind(lists[kCullingListTerrain].nodes, casters.data(), int32_t(casters.size()),
                            m_TreeWindProcessed);
}

// Sets the links of all collected height fields first and enforces the constraint afterwards. A
// neighbour that is not drawn for this camera counts as absent, so the edge towards it is not held
// to its detail.
void TerrainManager::LinkNeighbors(const std::vector<Terrain*>& collected, Camera& camera, uint32_t cullingMask)
{
    std::vector<TerrainRenderer*> linked;
    for (Terrain* terrain : collected)
    {
        if (!DrawsHeightmap(*terrain))
            continue;
        // No null check is needed here: a terrain is in the collected list only if the first loop
        // found its renderers.
        TerrainRenderer* self = terrain->GetRenderers(camera, false)->patches;
        TerrainRenderer* sides[4] = {};
        for (int side = 0; side < 4; ++side)
        {
            // The neighbour is stored as an instance id, so one that no longer exists resolves to
            // null and leaves the side empty.
            Terrain* neighbor = PPtr<Terrain>::FromInstanceID(terrain->GetNeighbor(side)).Resolve();
            if (neighbor == nullptr || !DrawsHeightmap(*neighbor) || !InMask(*neighbor, cullingMask))
                continue;
            TerrainCameraRenderers* theirs = neighbor->GetRenderers(camera, false);
            if (theirs == nullptr)
                continue;
            // Patches of quadtrees with different depths do not pair up one to one, so such a side
            // stays unlinked and the warning for it is logged once.
            if (theirs->patches->GetLevels() != self->GetLevels())
            {
                LogMessageOnce(String(kNeighborMismatch[side]), kLogModeWarningEntry, terrain);
                continue;
            }
            sides[side] = theirs->patches;
        }
        // The named indices matter: SetNeighbors takes left, right, top, bottom, while the sides
        // are numbered left, top, right, bottom. Empty sides are passed too, so a link from an
        // earlier pass does not linger.
        self->SetNeighbors(sides[Terrain::kNeighborLeft], sides[Terrain::kNeighborRight], sides[Terrain::kNeighborTop],
                           sides[Terrain::kNeighborBottom]);
        linked.push_back(self);
    }
    // A separate loop, because enforcing while links are still being set would let a renderer meet
    // neighbours whose own links are out of date.
    for (TerrainRenderer* renderer : linked)
        renderer->EnforceNeighborConstraint(renderer->GetRoot());
}

// An object that is not terrain data still yields a game object, with its terrain and collider
// given null data. Without a physics interface no collider is added.
GameObject* TerrainManager::CreateTerrainGameObject(Object* terrainData)
{
    GameObject* go = CreateGameObject("Terrain", "Transform", "Terrain", nullptr);
    if (go == nullptr)
        return nullptr;
    TerrainData* data = AsTerrainData(terrainData);
    if (Terrain* terrain = go->FindComponent<Terrain>())
        terrain->SetTerrainData(PPtr<TerrainData>(data));
    if (TerrainPhysicsInterface* physics = GetTerrainPhysicsInterface())
        physics->AddTerrainCollider(*go, data);
    return go;
}

void TerrainManager::ReleaseTerrainPatchBuffers()
{
    for (Terrain* terrain : m_ActiveTerrains)
        for (const TerrainCameraRenderers& record : terrain->GetCameraRenderers())
            record.patches->ReleaseGpuBuffers();
}

Material* TerrainManager::GetBaseMapMaterial(const Terrain& terrain) const
{
    const SplatMaterials* materials = terrain.GetSplatMaterials();
    return materials != nullptr ? materials->GetBaseMapMaterial() : nullptr;
}

AABB TerrainManager::GetTerrainBounds(const Terrain& terrain) const
{
    return terrain.GetWorldBounds();
}

Mesh* TerrainManager::GetTerrainQuadMesh(Terrain& terrain) const
{
    return terrain.GetQuadMesh();
}

namespace
{
// 65534 and 65535 name no lightmap and never move.
void ShiftLightmapIndices(Terrain& terrain, int bakedFrom, int bakedShift, int realtimeFrom, int realtimeShift)
{
    // With bakedFrom 2 and bakedShift -1, index 3 becomes 2, index 1 stays, and 65535 stays
    // because it is not below 65534. The realtime index is tested against its own start and shift.
    const int baked = terrain.GetLightmapIndex();
    if (baked >= bakedFrom && baked < 65534)
        terrain.SetLightmapIndex(baked + bakedShift);
    const int realtime = terrain.GetRealtimeLightmapIndex();
    if (realtime >= realtimeFrom && realtime < 65534)
        terrain.SetRealtimeLightmapIndex(realtime + realtimeShift);
}
} // namespace

void TerrainManager::ShiftTerrainLightmapIndices(int bakedFrom, int bakedShift, int realtimeFrom, int realtimeShift)
{
    for (Terrain* terrain : m_ActiveTerrains)
        ShiftLightmapIndices(*terrain, bakedFrom, bakedShift, realtimeFrom, realtimeShift);
}

void TerrainManager::ApplyTerrainLightmapOffsets(const int32_t* objectIDs, size_t count, int bakedOffset,
                                                 int realtimeOffset)
{
    // A start of 0 moves any index that names a lightmap: index 2 with an offset of 5 becomes 7.
    // Ids that do not resolve are passed over, and the terrains need not be in the active list.
    for (size_t i = 0; i < count; ++i)
        if (Terrain* terrain = PPtr<Terrain>::FromInstanceID(objectIDs[i]).Resolve())
            ShiftLightmapIndices(*terrain, 0, bakedOffset, 0, realtimeOffset);
}

void TerrainManager::ResetTerrainLightmaps()
{
    DynamicArray<Object*> terrains(kMemTempAlloc);
    // Searches all terrain objects and not the active list, so inactive terrains are reset too.
    // The search by type is what makes the static_cast below valid.
    Object::FindObjectsOfType(TypeOf<Terrain>(), terrains);
    // Scale 1 and offset 0, which leave lightmap coordinates unchanged.
    const Vector4f identity(1.0f, 1.0f, 0.0f, 0.0f);
    for (Object* object : terrains)
    {
        Terrain* terrain = static_cast<Terrain*>(object);
        if (terrain->IsPersistent())
            continue;
        terrain->SetLightmapIndex(65535);
        terrain->SetRealtimeLightmapIndex(65535);
        terrain->SetLightmapScaleOffset(identity);
        terrain->SetRealtimeLightmapScaleOffset(identity);
    }
}

bool TerrainManager::CreateTerrainPatchMeshes(Object* terrainData, const Vector3f& position,
                                              std::vector<Mesh*>& out) const
{
    TerrainData* data = AsTerrainData(terrainData);
    if (data == nullptr)
        return false;
    // A temporary renderer made just for this call supplies the patch layout, so no camera or
    // terrain component is needed. The result is true for terrain data even when no mesh was
    // added.
    TerrainRenderer renderer(data->GetInstanceID(), data->GetHeightmap().GetLevels(), position);
    CreatePatchMeshes(renderer, out);
    return true;
}

// Entries are appended, and they hold plain pointers to the terrain and its data, so they are of
// use only while those objects live. Terrains without data are left out.
void TerrainManager::CollectTerrainSources(std::vector<TerrainSourceView>& out) const
{
    for (Terrain* terrain : m_ActiveTerrains)
    {
        TerrainData* data = terrain->GetTerrainData();
        if (data == nullptr)
            continue;
        const AABB bounds = terrain->GetWorldBounds();
        out.push_back({terrain, data, terrain->GetPosition(), bounds.m_Center, bounds.m_Extent});
    }
}

bool TerrainManager::CollectTerrainPatchMeshesInBox(Object* terrainData, const Vector3f& position, const AABB& box,
                                                    std::vector<MeshSharedState*>& out) const
{
    TerrainData* data = AsTerrainData(terrainData);
    if (data == nullptr)
        return false;
    // True says only that the object was terrain data; the list may be unchanged when no patch
    // meets the box.
    TerrainRenderer renderer(data->GetInstanceID(), data->GetHeightmap().GetLevels(), position);
    CollectPatchMeshDataInBounds(renderer, out, box);
    return true;
}

bool TerrainManager::SampleNavMeshHeight(Object*, const NavMeshTerrainSource&, const Vector3f&, float&) const
{
    return false;
}

bool TerrainManager::SampleHeightAtWorldPosition(Object* terrainData, const Vector3f& terrainPosition,
                                                 const Vector3f& worldPosition, float& outHeight) const
{
    TerrainData* data = AsTerrainData(terrainData);
    if (data == nullptr)
        return false;
    const Heightmap& heights = data->GetHeightmap();
    const Vector3f size = heights.GetSize();
    // Turns the world position into a fraction of the map: a terrain at x = 100 with size 500
    // gives u = 0.5 for x = 350.
    const float u = (worldPosition.x - terrainPosition.x) * (1.0f / size.x);
    const float v = (worldPosition.z - terrainPosition.z) * (1.0f / size.z);
    // Written as a negated range test so that NaN is turned away as well, which a zero size can
    // produce. Both borders count as inside.
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
        return false;
    outHeight = heights.GetInterpolatedHeight(u, v) + terrainPosition.y;
    return true;
}

// The pointer leads into the terrain data object itself, so it must not be kept longer than that
// object.
Heightmap* TerrainManager::GetHeightmap(Object* terrainData) const
{
    TerrainData* data = AsTerrainData(terrainData);
    return data != nullptr ? &data->GetHeightmap() : nullptr;
}

PxHeightField* TerrainManager::GetHeightField(Heightmap& heightmap)
{
    return heightmap.GetPhysicsHeightField();
}

Vector3f TerrainManager::GetTerrainSize(const Heightmap& heightmap) const
{
    return heightmap.GetSize();
}

Vector3f TerrainManager::GetHeightmapScale(const Heightmap& heightmap) const
{
    return heightmap.GetScale();
}

ListNode* TerrainManager::GetHeightmapColliders(Heightmap& heightmap)
{
    return &heightmap.GetColliders();
}

size_t TerrainManager::GetTreePrototypeCount(Object& terrainData) const
{
    TerrainData* data = AsTerrainData(&terrainData);
    return data != nullptr ? data->GetTreePrototypes().size() : 0;
}

// Null can mean another kind of object, an index past the end or a prefab that does not resolve;
// callers cannot tell these apart.
GameObject* TerrainManager::GetTreePrototypePrefab(Object& terrainData, size_t index) const
{
    TerrainData* data = AsTerrainData(&terrainData);
    if (data == nullptr || index >= data->GetTreePrototypes().size())
        return nullptr;
    return data->GetTreePrototypes()[index].prefab.Resolve();
}

size_t TerrainManager::GetTreeInstanceCount(Object& terrainData) const
{
    TerrainData* data = AsTerrainData(&terrainData);
    return data != nullptr ? data->GetTreeInstances().size() : 0;
}

// A wrong object or an index past the end gives a default view, so callers should stay below
// GetTreeInstanceCount. The position is passed on as stored, without adding a terrain's place in
// the world.
TerrainTreeView TerrainManager::GetTreeInstance(Object& terrainData, size_t index) const
{
    TerrainTreeView view;
    TerrainData* data = AsTerrainData(&terrainData);
    if (data == nullptr || index >= data->GetTreeInstances().size())
        return view;
    const TreeInstance& tree = data->GetTreeInstances()[index];
    view.position = tree.position;
    view.widthScale = tree.widthScale;
    view.heightScale = tree.heightScale;
    view.prototypeIndex = tree.index;
    return view;
}

// The classes are registered at once, but the manager is installed only when the initialize step
// runs, and the cleanup callback undoes that.
void RegisterTerrainModule(TypeRegistry& registry)
{
    TerrainData::RegisterClass(registry);
    Terrain::RegisterClass(registry);
    Tree::RegisterClass(registry);
    AddModuleInitializeStep(&InstallTerrainManager);
    GetModuleCallbacks().cleanup.Register(&RemoveTerrainManager);
}

// The hooks may be installed before the module starts, since GetTerrainType answers null until
// InstallTerrainManager marks them started.
void InstallTerrainComponentHooks()
{
    TerrainComponentHooksSeam().Install(&s_ComponentHooks);
}
