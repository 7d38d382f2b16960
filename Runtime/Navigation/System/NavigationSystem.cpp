/*
 * Builds and tears down the run-time navigation mesh and keeps every holder of a reference into it
 * in step. Loading data creates the mesh on demand, adds the tiles, cuts the obstacles into them
 * and then places the waiting agents and links. Registered components and scene entries live in
 * lists beside the mesh, so they outlast it and are connected again when a new one appears. Code
 * that removes or exchanges baked tiles first waits for the carve jobs, because those jobs read
 * the tile blobs and change the tile references. A reference, surface id or crowd handle of 0
 * means "none", while an unused list index or carving handle is -1.
 */
#include "Runtime/Navigation/System/NavigationSystem.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Navigation/Builder/NavMeshBuildQueue.h"
#include "Runtime/Navigation/Data/NavMeshData.h"
#include "Runtime/Navigation/System/NavMeshAgent.h"
#include "Runtime/Navigation/System/NavMeshObstacle.h"
#include "Runtime/Navigation/System/OffMeshLink.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Persistence/Shared/UnloadUnusedAssets.h"

namespace
{
// The avoidance levels 1 to 4: the adaptive sampling of level 0 with these
// divisions, rings and depths.
constexpr uint8_t kAvoidanceSampling[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};

// Swap-removal from a component list: the last entry takes the freed place
// and learns its new index.
template <class Entry, class SetIndex> void SwapRemove(DynamicArray<Entry>& list, int32_t index, SetIndex setIndex)
{
    if (index < 0 || size_t(index) >= list.Size())
        return;
    const size_t last = list.Size() - 1;
    // Removing index 1 of A, B, C, D gives A, D, C, and D is told index 1. When the last entry
    // itself is removed, setIndex is not called, so the -1 that the caller stored in the component
    // beforehand stays.
    if (size_t(index) != last)
    {
        list[size_t(index)] = list[last];
        setIndex(list[size_t(index)], index);
    }
    list.Resize(last);
}

GameObject* GameObjectOf(const Component& component)
{
    return component.GetGameObject();
}

const char* const kSharedWarning =
    "NavMeshAgent and NavMeshObstacle components are active at the same time. This can lead to errorneous behavior.";
} // namespace

void NavMeshPath::ResizeCorridor(size_t count)
{
    // Rounds the capacity up to a multiple of 32: a count of 32 reserves 32, a count of 33
    // reserves 64. A shorter path keeps the larger buffer for the next use.
    if (count > polygons.Capacity())
        polygons.Reserve((count + 31) / 32 * 32);
    polygons.Resize(count);
}

// Only the build queue exists from the start, so GetBuildQueue can dereference it without a check.
// The mesh, queries, crowd and carving wait for the first CreateNavMesh.
NavigationSystem::NavigationSystem() : m_BuildQueue(std::make_unique<NavMeshBuildQueue>()) {}

NavigationSystem::~NavigationSystem()
{
    // Runs while all members are still alive: jobs are finished and components are told before the
    // mesh they refer to is destroyed.
    Cleanup();
}

// ---------------------------------------------------------------------------
// Run-time pieces

bool NavigationSystem::ReportCreateFailure(const char* reason)
{
    ErrorString(reason != nullptr ? FormatString("Creating NavMesh failed: '%s'", reason)
                                  : String("Creating NavMesh failed"));
    // Drops the half-built pieces, so a null m_Mesh is a reliable sign of failure for callers that
    // ignore the returned false.
    Cleanup();
    return false;
}

// The crowd object is made once and survives Cleanup, so a later call only hands it the current
// tuning values and binds it to the new mesh and height query.
bool NavigationSystem::CreateCrowd()
{
    if (m_Crowd == nullptr)
    {
        m_Crowd = std::make_unique<AgentCrowd>();
        if (!m_Crowd->Init(4))
        {
            // Without the reset, the next call would find a crowd that failed to initialise and
            // skip its setup.
            m_Crowd.reset();
            return false;
        }
        // A copy of level 0, which itself stays unchanged. Level 3, for example, takes row 2 of
        // the table: 7 divisions, 2 rings, depth 3.
        const AvoidanceSettings base = *m_Crowd->GetAvoidanceParams(0);
        for (int level = 1; level <= 4; ++level)
        {
            AvoidanceSettings settings = base;
            settings.adaptiveDivisions = kAvoidanceSampling[level - 1][0];
            settings.adaptiveRings = kAvoidanceSampling[level - 1][1];
            settings.adaptiveDepth = kAvoidanceSampling[level - 1][2];
            m_Crowd->SetAvoidanceParams(level, settings);
        }
    }
    m_Crowd->avoidancePredictionTime = m_AvoidancePredictionTime;
    m_Crowd->pathfindingIterationsPerFrame = m_PathfindingIterationsPerFrame;
    return m_Crowd->InitQueries(m_Mesh.get(), m_HeightQuery.get(), kScriptQueryNodeCount);
}

// Each piece needs the one before it: the query takes the mesh, and the crowd takes the mesh and
// the height query. Cleanup comes first and restores the tuning defaults, so the crowd starts with
// 100 iterations and 2 seconds.
bool NavigationSystem::CreateNavMesh()
{
    Cleanup();
    m_Mesh = std::make_unique<TiledNavMesh>();
    m_Query = std::make_unique<NavQuery>(nullptr, 0);
    if (NavStatusFailed(m_Query->Init(m_Mesh.get(), kScriptQueryNodeCount)))
        return ReportCreateFailure("Query allocation");
    m_HeightQuery = std::make_unique<NavMeshHeightSampler>();
    if (!CreateCrowd())
        return ReportCreateFailure("Crowd initialization");
    CreateCarving();
    return true;
}

// The order matters. Carve jobs end while their mesh still exists, then agents and links let go of
// it, then the queries that point into it are freed, and the mesh goes after them. The crowd, the
// component lists and the scene entries are kept.
void NavigationSystem::Cleanup()
{
    FinishCarving();
    NotifyNavMeshRemoved();
    m_Query.reset();
    m_HeightQuery.reset();
    m_Mesh.reset();
    m_Surfaces.clear();
    m_PathfindingIterationsPerFrame = 100;
    m_AvoidancePredictionTime = 2.0f;
}

// Loaded surfaces, registered link components and links still in the mesh keep it alive; agents
// and obstacles alone do not.
void NavigationSystem::CleanupIfEmpty()
{
    if (!m_Surfaces.empty() || m_OffMeshLinks.Size() != 0)
        return;
    // Catches links that belong to no surface and no component, such as those made by scripts.
    if (m_Mesh == nullptr || m_Mesh->GetFirstOffMeshLink() == nullptr)
        Cleanup();
}

// ---------------------------------------------------------------------------
// Surfaces

NavigationSystem::SurfaceInstance* NavigationSystem::FindSurface(int32_t surfaceId)
{
    // Relies on m_Surfaces being sorted by id. The search stops at the first id that is not
    // smaller, so equality must still be checked: with ids 1, 4 and 7, looking for 5 lands on 7
    // and gives null. The returned pointer holds only until a surface is inserted or erased.
    const auto it = std::lower_bound(m_Surfaces.begin(), m_Surfaces.end(), surfaceId,
                                     [](const SurfaceInstance& s, int32_t id) { return s.surfaceId < id; });
    return it != m_Surfaces.end() && it->surfaceId == surfaceId ? &*it : nullptr;
}

const NavigationSystem::SurfaceInstance* NavigationSystem::FindSurface(int32_t surfaceId) const
{
    return const_cast<NavigationSystem*>(this)->FindSurface(surfaceId);
}

void NavigationSystem::AddAutomaticLinks(SurfaceInstance& surface)
{
    const NavMeshData& data = *surface.data;
    const NavMeshBuildSettings& settings = data.GetBuildSettings();
    for (const AutoOffMeshLinkData& link : data.GetOffMeshLinks())
    {
        // An area past the mask's 32 bits cannot be filtered: no link.
        if (link.m_Area >= kNavMeshAreaCount)
        {
            ErrorString(FormatString("Automatic off-mesh link area %u is not an area (0 to 31); no link is made",
                                     unsigned(link.m_Area)));
            continue;
        }
        OffMeshLinkParams params;
        params.start = link.m_Start;
        params.end = link.m_End;
        params.costOverride = -1.0f;
        params.direction = link.m_LinkDirection != 0 ? 1 : 0;
        // The area check above also keeps this shift within 32 bits. Area 3 gives the mask 8.
        params.flags = 1u << link.m_Area;
        params.area = link.m_Area;
        params.linkType = link.m_LinkType;
        params.agentTypeId = data.GetLinkAgentTypeID();
        // A link that the mesh refuses gives 0 and is not recorded, so linkRefs holds only links
        // that RemoveNavMeshData has to remove.
        if (const PolygonRef ref = m_Mesh->AddOffMeshLink(params, settings.agentRadius, settings.agentClimb))
            surface.linkRefs.push_back(ref);
    }
}

// Returns the new surface's id, or 0 after undoing everything when a tile is refused. The record
// is built locally and enters m_Surfaces only at the end, so a failed load never shows up there.
int32_t NavigationSystem::LoadNavMeshData(NavMeshData& data, const Vector3f& position, const Quaternionf& rotation)
{
    const NavMeshBuildSettings& settings = data.GetBuildSettings();
    // Every load overwrites both extents, even one that fails further down, so they follow the
    // data that was loaded last.
    m_AgentQueryExtents = Vector3f(settings.agentRadius, settings.agentHeight, settings.agentRadius);
    m_LinkQueryExtents = Vector3f(settings.agentRadius, settings.agentClimb, settings.agentRadius);
    NavMeshData::TileArray& tiles = data.GetNavMeshTiles();
    SurfaceInstance surface;
    surface.data = &data;
    surface.surfaceId = m_Mesh->CreateSurface(int32_t(tiles.size()), settings, position, rotation);
    // One slot per baked tile, at the same index as in the data. A slot stays 0 while its tile is
    // not in the mesh, as for an empty blob.
    surface.tileRefs.assign(tiles.size(), 0);
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        DynamicArray<uint8_t>& blob = tiles[i].m_MeshData;
        if (blob.Size() == 0)
            continue;
        // The flags are 0, so the blob still belongs to the data and the mesh reads it in place.
        // TileUsesBlob depends on this when it compares addresses.
        const uint32_t status =
            m_Mesh->AddTile(blob.Data(), int32_t(blob.Size()), 0, surface.surfaceId, &surface.tileRefs[i]);
        if (!NavStatusFailed(status))
            continue;
        if ((status & (kStatusWrongMagic | kStatusWrongVersion)) != 0)
            ErrorString("Loading NavMesh failed - wrong format. Please rebake the NavMesh.");
        else if ((status & kStatusOutOfMemory) != 0)
            ErrorString("Loading NavMesh failed - out of memory.");
        else
            ErrorString(FormatString("Loading NavMesh tile #%d failed. Error code: %x", int(i), status));
        // A failure at tile 3 takes tiles 0 to 2 out again, then the surface. Height data and
        // links are added later, so there is nothing else to undo.
        for (size_t k = 0; k < i; ++k)
            if (surface.tileRefs[k] != 0)
                m_Mesh->RemoveTile(surface.tileRefs[k], surface.surfaceId, nullptr, nullptr);
        m_Mesh->RemoveSurface(surface.surfaceId);
        return 0;
    }
    for (const HeightMeshData& mesh : data.GetHeightMeshes())
    {
        HeightMeshTile tile;
        for (const Vector3f& v : mesh.m_Vertices)
            tile.vertices.PushBack(v);
        for (int32_t index : mesh.m_Indices)
            tile.indices.PushBack(uint32_t(index));
        for (const HeightMeshBVNode& node : mesh.m_Nodes)
            tile.nodes.PushBack(HeightSamplerNode{
                {node.min.x, node.min.y, node.min.z}, {node.max.x, node.max.y, node.max.z}, node.i, uint32_t(node.n)});
        tile.bounds = mesh.m_Bounds;
        surface.heightMeshes.push_back(std::move(tile));
    }
    for (const HeightmapData& heightmap : data.GetHeightmaps())
    {
        NavMeshTerrainSource source{};
        // The position's floats are copied bit for bit into the leading words; word 3 carries the
        // terrain's instance ID.
        std::memcpy(source.words, &heightmap.position, sizeof(Vector3f));
        source.words[3] = uint32_t(heightmap.terrainData.GetInstanceID());
        surface.terrainSources.push_back(source);
    }
    // The height query is given pointers into the record's vectors. Moving the record into
    // m_Surfaces below moves those vectors without reallocating their buffers, so the pointers
    // stay good.
    m_HeightQuery->AddSurface(surface.surfaceId, settings.cellSize, settings.agentClimb, surface.heightMeshes.data(),
                              surface.heightMeshes.size(), surface.terrainSources.data(),
                              surface.terrainSources.size());
    AddAutomaticLinks(surface);
    // Inserting at the lower bound keeps the list sorted, which FindSurface needs.
    const auto at = std::lower_bound(m_Surfaces.begin(), m_Surfaces.end(), surface.surfaceId,
                                     [](const SurfaceInstance& s, int32_t id) { return s.surfaceId < id; });
    const int32_t id = surface.surfaceId;
    m_Surfaces.insert(at, std::move(surface));
    return id;
}

int32_t NavigationSystem::AddNavMeshData(NavMeshData& data, const Vector3f& position, const Quaternionf& rotation)
{
    if (m_Mesh == nullptr)
        CreateNavMesh();
    // CreateNavMesh cleans up after a failure, so this second test replaces a look at its result.
    if (m_Mesh == nullptr)
        return 0;
    const int32_t surfaceId = LoadNavMeshData(data, position, rotation);
    if (surfaceId != 0)
    {
        // Carving comes before the notice, so agents are placed on a surface that already has its
        // obstacles cut out.
        CarveSurface(surfaceId);
        NotifyNavMeshAdded();
    }
    else
        CleanupIfEmpty();
    return surfaceId;
}

int32_t NavigationSystem::AddNavMeshDataAtOwnPose(NavMeshData& data)
{
    return AddNavMeshData(data, data.GetPosition(), data.GetRotation());
}

// An unknown id changes no surface. The height query lets go first, because erasing the record
// frees the height mesh buffers it was given.
void NavigationSystem::RemoveNavMeshData(int32_t surfaceId)
{
    // Must precede the lookup and the loops: finishing swaps carved tiles into the mesh and so
    // changes tileRefs.
    FinishCarving();
    const SurfaceInstance* surface = FindSurface(surfaceId);
    if (surface == nullptr || m_Mesh == nullptr)
        return;
    m_HeightQuery->RemoveSurface(surfaceId);
    for (PolygonRef ref : surface->tileRefs)
        if (ref != 0)
            m_Mesh->RemoveTile(ref, surfaceId, nullptr, nullptr);
    for (PolygonRef ref : surface->linkRefs)
        m_Mesh->RemoveOffMeshLink(ref);
    // The pointer difference is the record's index. After the erase, surface no longer points at
    // this record, so only the id is used below.
    m_Surfaces.erase(m_Surfaces.begin() + (surface - m_Surfaces.data()));
    m_Mesh->RemoveSurface(surfaceId);
    CleanupIfEmpty();
}

void NavigationSystem::RemoveNavMeshDataObject(const NavMeshData& data)
{
    // The ids are collected first, because RemoveNavMeshData erases from the list that a direct
    // loop would be walking.
    std::vector<int32_t> ids;
    GetSurfacesUsingData(data, ids);
    for (int32_t id : ids)
        RemoveNavMeshData(id);
    for (size_t i = 0; i < m_SceneData.size();)
    {
        if (m_SceneData[i].data == &data)
        {
            // The last entry fills the gap and i stays put, so the moved entry is tested as well.
            m_SceneData[i] = m_SceneData.back();
            m_SceneData.pop_back();
        }
        else
            ++i;
    }
    m_BuildQueue->Cancel(data);
}

// Appends to out without clearing it. One data object can be loaded as several surfaces, for
// instance at different poses.
void NavigationSystem::GetSurfacesUsingData(const NavMeshData& data, std::vector<int32_t>& out) const
{
    for (const SurfaceInstance& surface : m_Surfaces)
        if (surface.data == &data)
            out.push_back(surface.surfaceId);
}

const NavMeshTileData* NavigationSystem::GetSurfaceTileData(int32_t surfaceId, int32_t tileIndex) const
{
    const SurfaceInstance* surface = FindSurface(surfaceId);
    return surface != nullptr ? &surface->data->GetNavMeshTiles()[size_t(tileIndex)] : nullptr;
}

const NavMeshBuildSettings& NavigationSystem::GetSurfaceBuildSettings(int32_t surfaceId) const
{
    return FindSurface(surfaceId)->data->GetBuildSettings();
}

PolygonRef NavigationSystem::LiveTileRef(const SurfaceInstance& surface, int32_t tileIndex) const
{
    if (tileIndex < 0 || size_t(tileIndex) >= surface.tileRefs.size())
        return 0;
    const NavMeshTileData& tile = surface.data->GetNavMeshTiles()[size_t(tileIndex)];
    if (tile.m_MeshData.Size() < sizeof(NavMeshHeader))
        return 0;
    return surface.tileRefs[size_t(tileIndex)];
}

// Unlike LiveTileRef, this does not look at the baked blob; it reports whatever the slot holds,
// with 0 for an unknown surface or index.
PolygonRef NavigationSystem::GetSurfaceTileRef(int32_t surfaceId, int32_t tileIndex) const
{
    const SurfaceInstance* surface = FindSurface(surfaceId);
    return surface != nullptr && tileIndex >= 0 && size_t(tileIndex) < surface->tileRefs.size()
               ? surface->tileRefs[size_t(tileIndex)]
               : 0;
}

void NavigationSystem::CollectTileBounds(std::vector<SurfaceTileBounds>& out) const
{
    // Only tiles that are in the mesh and hold at least a header.
    CollectBakedTileBounds(out, true);
}

bool NavigationSystem::SetSurfaceOwner(int32_t surfaceId, int32_t ownerInstanceID)
{
    SurfaceInstance* surface = FindSurface(surfaceId);
    if (surface == nullptr)
        return false;
    surface->ownerInstanceID = ownerInstanceID;
    // The links carry the owner too, because GetPolygonOwner cannot get from a link to its
    // surface. Going through uint32_t avoids sign extension: -2 is stored as 0xFFFFFFFE, and the
    // cast back to int32_t gives -2 again.
    for (PolygonRef ref : surface->linkRefs)
        m_Mesh->SetOffMeshLinkUserData(ref, uintptr_t(uint32_t(ownerInstanceID)));
    return true;
}

int32_t NavigationSystem::GetSurfaceOwner(int32_t surfaceId) const
{
    const SurfaceInstance* surface = FindSurface(surfaceId);
    return surface != nullptr ? surface->ownerInstanceID : 0;
}

// A link answers from its own user data, a ground polygon through its tile's surface. No mesh, a
// stale reference or an unset owner all give 0.
int32_t NavigationSystem::GetPolygonOwner(PolygonRef ref) const
{
    if (m_Mesh == nullptr)
        return 0;
    if (GetPolygonRefKind(ref) == kPolygonKindOffMeshLink)
    {
        uintptr_t userData = 0;
        return NavStatusFailed(m_Mesh->GetOffMeshLinkUserData(ref, userData)) ? 0 : int32_t(userData);
    }
    const NavMeshTile* tile = m_Mesh->GetTileByRef(ref);
    return tile != nullptr ? GetSurfaceOwner(tile->surfaceId) : 0;
}

// ---------------------------------------------------------------------------
// Tile operations

bool NavigationSystem::TileUsesBlob(PolygonRef ref, const NavMeshTileData& tile) const
{
    // Compares addresses, not contents. A tile swapped in by ReplaceSurfaceTile has its own blob
    // and so does not match the baked one.
    const NavMeshTile* meshTile = m_Mesh != nullptr ? m_Mesh->GetTileByRef(ref) : nullptr;
    return meshTile != nullptr && meshTile->data == tile.m_MeshData.Data();
}

void NavigationSystem::RemoveSurfaceTile(int32_t surfaceId, int32_t tileIndex)
{
    SurfaceInstance* surface = FindSurface(surfaceId);
    if (surface == nullptr)
        return;
    if (const PolygonRef ref = LiveTileRef(*surface, tileIndex))
        m_Mesh->RemoveTile(ref, surfaceId, nullptr, nullptr);
    if (tileIndex >= 0 && size_t(tileIndex) < surface->tileRefs.size())
        surface->tileRefs[size_t(tileIndex)] = 0;
}

void NavigationSystem::RemoveSurfaceTiles(int32_t surfaceId, const std::vector<int32_t>& tileIndices)
{
    // The builder is about to free these tiles' blobs: no carve job may still read them.
    FinishCarving();
    for (int32_t index : tileIndices)
        RemoveSurfaceTile(surfaceId, index);
}

// Puts the baked tile back, for instance in place of a carved one. If the mesh already reads the
// baked blob, nothing is done and no notice is sent.
void NavigationSystem::ReloadSurfaceTile(int32_t surfaceId, int32_t tileIndex)
{
    SurfaceInstance* surface = FindSurface(surfaceId);
    if (surface == nullptr || tileIndex < 0 || size_t(tileIndex) >= surface->tileRefs.size())
        return;
    NavMeshTileData& tile = surface->data->GetNavMeshTiles()[size_t(tileIndex)];
    PolygonRef& ref = surface->tileRefs[size_t(tileIndex)];
    if (ref != 0 && TileUsesBlob(ref, tile))
        return;
    if (ref != 0)
        m_Mesh->RemoveTile(ref, surfaceId, nullptr, nullptr);
    // The slot is cleared before AddTile writes to it, so a nonzero value afterwards means that
    // the tile is in. A blob too small for a header leaves a hole.
    ref = 0;
    if (tile.m_MeshData.Size() < sizeof(NavMeshHeader))
        return;
    m_Mesh->AddTile(tile.m_MeshData.Data(), int32_t(tile.m_MeshData.Size()), 0, surfaceId, &ref);
    if (ref != 0)
        NotifyNavMeshAdded();
}

// Overwrites the slot without taking its former tile out of the mesh, so the caller must empty the
// slot first, as RemoveSurfaceTile does.
void NavigationSystem::ReplaceSurfaceTile(int32_t surfaceId, int32_t tileIndex, uint8_t* blob, int32_t size)
{
    SurfaceInstance* surface = FindSurface(surfaceId);
    PolygonRef ref = 0;
    // The cast keeps the size comparison signed, so a negative size is refused as well. The flag
    // passes ownership of the blob to the mesh, unlike for baked tiles.
    if (surface != nullptr && tileIndex >= 0 && size_t(tileIndex) < surface->tileRefs.size() &&
        size >= int32_t(sizeof(NavMeshHeader)))
        m_Mesh->AddTile(blob, size, kTileFlagOwnsData, surfaceId, &ref);
    // Covers both a tile that was never offered and one that AddTile refused. The blob must have
    // been allocated under kMemAI to match this free.
    if (ref == 0)
        LabelFree(blob, kMemAI);
    if (surface == nullptr || tileIndex < 0 || size_t(tileIndex) >= surface->tileRefs.size())
        return;
    surface->tileRefs[size_t(tileIndex)] = ref;
    if (ref != 0)
        NotifyNavMeshAdded();
}

// Matches the live tiles to the data's current tile array, whose order and length may have
// changed. If the slots held a, b, c and the array now holds c's blob, a new one and a's, the
// result is c, 0, a, and b is removed. Carved tiles match no baked blob and are removed too.
void NavigationSystem::ReconcileSurfaceTiles(SurfaceInstance& surface)
{
    const NavMeshData::TileArray& tiles = surface.data->GetNavMeshTiles();
    std::vector<PolygonRef> old = std::move(surface.tileRefs);
    surface.tileRefs.assign(tiles.size(), 0);
    for (size_t i = 0; i < tiles.size(); ++i)
        for (PolygonRef& ref : old)
            if (ref != 0 && TileUsesBlob(ref, tiles[i]))
            {
                surface.tileRefs[i] = ref;
                // Marks the tile as claimed, so the last loop removes only those that found no
                // slot.
                ref = 0;
                break;
            }
    for (PolygonRef ref : old)
        if (ref != 0)
            m_Mesh->RemoveTile(ref, surface.surfaceId, nullptr, nullptr);
}

// Applies a finished rebuild in a fixed order: end the carve jobs, reconcile the slots, add
// changed tiles, set the new settings, carve again, and place agents and links last so that they
// see the final mesh.
void NavigationSystem::UpdateSurfaceTiles(int32_t surfaceId, const NavMeshBuildSettings& settings,
                                          const std::vector<int32_t>& changedTileIndices)
{
    SurfaceInstance* surface = FindSurface(surfaceId);
    if (surface == nullptr || m_Mesh == nullptr)
        return;
    FinishCarving();
    ReconcileSurfaceTiles(*surface);
    NavMeshData::TileArray& tiles = surface->data->GetNavMeshTiles();
    for (int32_t index : changedTileIndices)
    {
        if (index < 0 || size_t(index) >= tiles.size())
            continue;
        PolygonRef& ref = surface->tileRefs[size_t(index)];
        if (ref != 0 && !TileUsesBlob(ref, tiles[size_t(index)]))
        {
            m_Mesh->RemoveTile(ref, surfaceId, nullptr, nullptr);
            ref = 0;
        }
        DynamicArray<uint8_t>& blob = tiles[size_t(index)].m_MeshData;
        // A changed index whose blob is already in the mesh is left alone; an emptied blob stays a
        // hole.
        if (ref == 0 && blob.Size() >= sizeof(NavMeshHeader))
            m_Mesh->AddTile(blob.Data(), int32_t(blob.Size()), 0, surfaceId, &ref);
    }
    m_Mesh->SetSurfaceSettings(surfaceId, settings);
    CarveSurface(surfaceId);
    ReplaceAgentsAndLinks();
}

// ---------------------------------------------------------------------------
// Components

int32_t NavigationSystem::RegisterAgent(NavMeshAgent& agent)
{
    // The list keeps a plain pointer, so an agent must unregister before it is destroyed.
    // Registering an agent creates no mesh; it can wait here until NotifyNavMeshAdded places it.
    m_Agents.PushBack(&agent);
    GameObject* gameObject = GameObjectOf(agent);
    if (gameObject != nullptr)
        if (NavMeshObstacle* obstacle = gameObject->FindComponent<NavMeshObstacle>();
            obstacle != nullptr && obstacle->GetRegistryIndex() != -1)
            WarningStringObject(kSharedWarning, gameObject);
    return int32_t(m_Agents.Size() - 1);
}

void NavigationSystem::UnregisterAgent(int32_t index)
{
    // The -1 is written before the removal, since afterwards this position may hold another agent.
    if (index >= 0 && size_t(index) < m_Agents.Size())
        m_Agents[size_t(index)]->SetRegistryIndex(-1);
    SwapRemove(m_Agents, index, [](NavMeshAgent* agent, int32_t i) { agent->SetRegistryIndex(i); });
}

int32_t NavigationSystem::RegisterObstacle(NavMeshObstacle& obstacle)
{
    if (m_Mesh == nullptr)
        CreateNavMesh();
    // Starts with no crowd obstacle and no carving slot. The entry is kept even if the mesh could
    // not be created.
    m_Obstacles.PushBack(ObstacleEntry{&obstacle, 0, -1});
    GameObject* gameObject = GameObjectOf(obstacle);
    if (gameObject != nullptr)
        if (NavMeshAgent* agent = gameObject->FindComponent<NavMeshAgent>();
            agent != nullptr && agent->GetRegistryIndex() != -1)
            WarningStringObject(kSharedWarning, gameObject);
    return int32_t(m_Obstacles.Size() - 1);
}

void NavigationSystem::UnregisterObstacle(int32_t index)
{
    if (index < 0 || size_t(index) >= m_Obstacles.Size())
        return;
    ObstacleEntry& entry = m_Obstacles[size_t(index)];
    // Both handles must be released before SwapRemove, after which entry refers to a different
    // obstacle or to none.
    if (entry.crowdObstacle != 0 && m_Crowd != nullptr)
        m_Crowd->RemoveObstacle(entry.crowdObstacle);
    if (entry.carvingHandle != -1 && m_Carving != nullptr)
        m_Carving->RemoveObstacle(entry.carvingHandle);
    entry.obstacle->SetRegistryIndex(-1);
    SwapRemove(m_Obstacles, index, [](ObstacleEntry& e, int32_t i) { e.obstacle->SetRegistryIndex(i); });
    CleanupIfEmpty();
}

CrowdHandle NavigationSystem::GetObstacleCrowdHandle(int32_t index) const
{
    return index >= 0 && size_t(index) < m_Obstacles.Size() ? m_Obstacles[size_t(index)].crowdObstacle : 0;
}

int32_t NavigationSystem::RegisterOffMeshLink(OffMeshLink& link)
{
    if (m_Mesh == nullptr)
        CreateNavMesh();
    m_OffMeshLinks.PushBack(&link);
    return int32_t(m_OffMeshLinks.Size() - 1);
}

void NavigationSystem::UnregisterOffMeshLink(int32_t index)
{
    if (index >= 0 && size_t(index) < m_OffMeshLinks.Size())
        m_OffMeshLinks[size_t(index)]->SetRegistryIndex(-1);
    SwapRemove(m_OffMeshLinks, index, [](OffMeshLink* link, int32_t i) { link->SetRegistryIndex(i); });
    // Runs after the removal because CleanupIfEmpty counts the registered links; the last one to
    // go can take the mesh with it.
    CleanupIfEmpty();
}

// Agents that are already placed are left as they are, so repeated calls after several tile
// changes do no harm to their state.
void NavigationSystem::ReplaceAgentsAndLinks()
{
    // Indexed: a placement may log, and nothing here changes the lists.
    for (size_t i = 0; i < m_Agents.Size(); ++i)
        if (!m_Agents[i]->IsPlaced())
            m_Agents[i]->PlaceAgent();
    for (size_t i = 0; i < m_OffMeshLinks.Size(); ++i)
        m_OffMeshLinks[i]->RefreshIfMissing();
}

void NavigationSystem::NotifyNavMeshAdded()
{
    ReplaceAgentsAndLinks();
}

// Components stay registered and lose only their connection, which lets ReplaceAgentsAndLinks
// restore them on the next mesh.
void NavigationSystem::NotifyNavMeshRemoved()
{
    for (size_t i = 0; i < m_Agents.Size(); ++i)
        m_Agents[i]->RemoveFromCrowd();
    for (size_t i = 0; i < m_OffMeshLinks.Size(); ++i)
        m_OffMeshLinks[i]->DropConnection();
}

// ---------------------------------------------------------------------------
// Scenes

void NavigationSystem::AddSceneNavMeshData(int32_t sceneHandle, NavMeshData* data)
{
    if (data == nullptr)
        return;
    for (const SceneDataEntry& entry : m_SceneData)
        if (entry.data == data)
        {
            // Scenes that share data share one surface: if scene 1 loaded it as surface 5, scene 2
            // only records 5 again. An entry with id 0 is a load that failed, so the loop ends and
            // the load is tried anew.
            if (entry.surfaceId != 0)
            {
                // The return must follow at once, because push_back can reallocate the vector this
                // loop is walking.
                m_SceneData.push_back({data, sceneHandle, entry.surfaceId});
                return;
            }
            break;
        }
    const int32_t surfaceId = AddNavMeshDataAtOwnPose(*data);
    // Recorded even when the load failed and the id is 0.
    m_SceneData.push_back({data, sceneHandle, surfaceId});
}

void NavigationSystem::RemoveSceneNavMeshData(int32_t sceneHandle)
{
    int32_t surfaceId = 0;
    for (size_t i = 0; i < m_SceneData.size(); ++i)
        if (m_SceneData[i].scene == sceneHandle)
        {
            surfaceId = m_SceneData[i].surfaceId;
            m_SceneData[i] = m_SceneData.back();
            m_SceneData.pop_back();
            break;
        }
    // Either the scene had no entry or its load had failed; there is no surface to remove.
    if (surfaceId == 0)
        return;
    // The remaining entries act as the reference count: the surface goes only when no other scene
    // names it.
    for (const SceneDataEntry& entry : m_SceneData)
        if (entry.surfaceId == surfaceId)
            return;
    RemoveNavMeshData(surfaceId);
}

// Only the scene handle changes; the surface stays loaded under the same id.
void NavigationSystem::MoveSceneNavMeshData(int32_t sourceHandle, int32_t destinationHandle)
{
    for (SceneDataEntry& entry : m_SceneData)
        if (entry.scene == sourceHandle)
            entry.scene = destinationHandle;
}

void NavigationSystem::MarkUsedNavMeshData(UnusedAssetMarker& marker) const
{
    // Surfaces hold plain pointers to their data, so marking it keeps the unused-asset pass from
    // unloading data that the mesh still reads.
    for (const SurfaceInstance& surface : m_Surfaces)
        MarkInstanceID(surface.data->GetInstanceID(), marker);
}
