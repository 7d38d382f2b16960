// The navigation system's side of obstacle carving: the tile access the
// carving manager works through, the carving slots of the obstacles, and
// the carving passes of a frame and of newly loaded surfaces.
#include <cstring>

#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Navigation/Data/NavMeshData.h"
#include "Runtime/Navigation/System/NavMeshObstacle.h"
#include "Runtime/Navigation/System/NavigationSystem.h"

// Holds a plain reference, so the system has to outlive it; NavigationSystem owns the instance
// through m_CarvingAccess, which ties the two together.
class SystemCarvingAccess final : public CarvingSurfaceAccess
{
public:
    explicit SystemCarvingAccess(NavigationSystem& system) : m_System(system) {}

    void CollectTileBounds(std::vector<SurfaceTileBounds>& out) const override
    {
        // Passing false lists a baked tile even while it has no live ref in the mesh.
        m_System.CollectBakedTileBounds(out, false);
    }
    const NavMeshBuildSettings& GetSurfaceBuildSettings(int32_t surfaceId) const override
    {
        return m_System.GetSurfaceBuildSettings(surfaceId);
    }
    bool GetSurfaceTileData(int32_t surfaceId, int32_t tileIndex, const uint8_t*& data, int32_t& size) const override
    {
        // Cleared first, so a failed call leaves null and 0. On success data points into the
        // tile's own storage and is good just as long as that storage stays unchanged.
        data = nullptr, size = 0;
        if (!m_System.IsValidSurface(surfaceId) || tileIndex < 0)
            return false;
        const NavMeshTileData* tile = m_System.GetSurfaceTileData(surfaceId, tileIndex);
        if (tile == nullptr)
            return false;
        data = tile->m_MeshData.Data();
        size = int32_t(tile->m_MeshData.Size());
        return true;
    }
    void ReloadSurfaceTile(int32_t surfaceId, int32_t tileIndex) override
    {
        m_System.ReloadSurfaceTile(surfaceId, tileIndex);
    }
    void RemoveSurfaceTile(int32_t surfaceId, int32_t tileIndex) override
    {
        m_System.RemoveSurfaceTile(surfaceId, tileIndex);
    }
    void ReplaceSurfaceTile(int32_t surfaceId, int32_t tileIndex, uint8_t* blob, int32_t size) override
    {
        m_System.ReplaceSurfaceTile(surfaceId, tileIndex, blob, size);
    }
    const TiledNavMesh* GetCarvingMesh() const override { return m_System.GetMesh(); }

private:
    NavigationSystem& m_System;
};

void NavigationSystem::CollectBakedTileBounds(std::vector<SurfaceTileBounds>& out, bool liveOnly) const
{
    out.clear();
    for (const SurfaceInstance& surface : m_Surfaces)
    {
        const NavMeshData::TileArray& tiles = surface.data->GetNavMeshTiles();
        // Tiles and refs are walked in parallel, so the shorter array ends the loop.
        for (size_t i = 0; i < tiles.size() && i < surface.tileRefs.size(); ++i)
        {
            // A blob smaller than a header, an empty one included, must not be read through the
            // cast below.
            if (tiles[i].m_MeshData.Size() < sizeof(NavMeshHeader) ||
                (liveOnly && LiveTileRef(surface, int32_t(i)) == 0))
                continue;
            const auto* header = reinterpret_cast<const NavMeshHeader*>(tiles[i].m_MeshData.Data());
            SurfaceTileBounds bounds;
            std::memcpy(bounds.boundsMin, header->boundsMin, sizeof(bounds.boundsMin));
            std::memcpy(bounds.boundsMax, header->boundsMax, sizeof(bounds.boundsMax));
            bounds.surfaceId = surface.surfaceId;
            // The index counts within the surface's tile array, not within out: if tile 1 of three
            // is skipped, out holds tile indices 0 and 2.
            bounds.tileIndex = int32_t(i);
            out.push_back(bounds);
        }
    }
}

void NavigationSystem::CreateCarving()
{
    if (m_Carving != nullptr)
        return;
    // The manager is built on *m_CarvingAccess, so the access has to exist first.
    m_CarvingAccess = std::make_unique<SystemCarvingAccess>(*this);
    m_Carving = std::make_unique<ObstacleCarving>(*m_CarvingAccess);
}

void NavigationSystem::FinishCarving()
{
    if (m_Carving != nullptr)
        m_Carving->ApplyCarveResults();
}

// Carves one surface to the end before returning, even while the world plays, unlike
// RunCarvingPass. Earlier results are applied first and the obstacle records brought up to date,
// and the surface has to be marked before UpdateCarving runs.
void NavigationSystem::CarveSurface(int32_t surfaceId)
{
    if (m_Carving == nullptr)
        return;
    m_Carving->ApplyCarveResults();
    UpdateObstacleRecords();
    m_Carving->MarkSurfaceForCarving(surfaceId);
    m_Carving->UpdateCarving();
    m_Carving->ScheduleCarving();
    m_Carving->ApplyCarveResults();
}

void NavigationSystem::UpdateObstacleCarvingSlot(ObstacleEntry& entry)
{
    if (m_Carving == nullptr)
        return;
    // A handle of -1 means the obstacle has no carving slot. Slots change just where handle and
    // state disagree, so repeated calls do no harm. An obstacle that starts to move under
    // m_CarveOnlyStationary gives its slot up here and gets one again at rest.
    const bool carves = entry.obstacle->CarvesNow();
    if (carves && entry.carvingHandle == -1)
        m_Carving->AddObstacle(entry.obstacle, entry.carvingHandle);
    else if (!carves && entry.carvingHandle != -1)
        m_Carving->RemoveObstacle(entry.carvingHandle);
}

void NavigationSystem::RunCarvingPass()
{
    if (m_Carving == nullptr)
        return;
    // A batch still in flight (no navigation update ran since) lands first.
    m_Carving->ApplyCarveResults();
    m_Carving->UpdateCarving();
    m_Carving->ScheduleCarving();
    // While playing, the results stay pending until FinishCarving, CarveSurface or the next pass
    // applies them. Outside play they are applied at once.
    if (!IsWorldPlaying())
        m_Carving->ApplyCarveResults();
}

int32_t NavigationSystem::GetObstacleCarvingHandle(int32_t index) const
{
    // The answer -1 covers both an index out of range and an obstacle without a slot. The sign is
    // tested before the cast, which would turn a negative index into a huge one.
    return index >= 0 && size_t(index) < m_Obstacles.Size() ? m_Obstacles[size_t(index)].carvingHandle : -1;
}
