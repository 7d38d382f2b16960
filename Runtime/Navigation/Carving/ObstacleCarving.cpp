/*
 * Keeps navigation tiles cut to match moving obstacles. UpdateCarving compares obstacle versions
 * and queues a job for each tile that needs recutting, ScheduleCarving fetches tile data and
 * starts the jobs in parallel, and ApplyCarveResults waits and swaps the tiles in. The three must
 * run in that order, because the running jobs hold raw pointers into m_Jobs and m_Results. Each
 * job starts again from tile data supplied by the surface access and takes all shapes over the
 * tile, not just the changed ones.
 */
#include "Runtime/Navigation/Carving/ObstacleCarving.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Navigation/Carving/CarveTile.h"
#include "Runtime/Navigation/Mesh/TiledNavMesh.h"

namespace
{
bool OverlapsAny(const DynamicArray<MinMaxAABB>& boxes, const MinMaxAABB& box)
{
    for (const MinMaxAABB& b : boxes)
        if (b.Overlaps(box))
            return true;
    return false;
}

// Centre x, z, y ascending; on equal centres the larger shape first.
bool CarvesBefore(const CarveShape& a, const CarveShape& b)
{
    if (a.centre.x != b.centre.x)
        return a.centre.x < b.centre.x;
    if (a.centre.z != b.centre.z)
        return a.centre.z < b.centre.z;
    if (a.centre.y != b.centre.y)
        return a.centre.y < b.centre.y;
    return SqrMagnitude(a.extents) > SqrMagnitude(b.extents);
}
} // namespace

ObstacleCarving::ObstacleCarving(CarvingSurfaceAccess& access) : m_Access(access) {}

ObstacleCarving::~ObstacleCarving()
{
    // Workers write into m_Results, so they must finish before the results are freed. Blobs
    // already handed over were set to null by ApplyCarveResults.
    if (!m_JobFence.IsEmpty())
        WaitForJobGroup(m_JobFence);
    for (CarveResult& result : m_Results)
        LabelFree(result.data, kMemAI);
    FreeJobs();
}

void ObstacleCarving::AddObstacle(CarvingObstacle* owner, int32_t& handle)
{
    if (!m_FreeSlots.Empty())
    {
        handle = m_FreeSlots.Back();
        m_FreeSlots.PopBack();
    }
    else
    {
        handle = int32_t(m_Slots.Size());
        m_Slots.Resize(m_Slots.Size() + 1);
    }
    Slot& slot = m_Slots[size_t(handle)];
    slot.shape = CarveShape();
    slot.shape.kind = 0;
    slot.carvedBounds = MinMaxAABB();
    slot.owner = owner;
    // Any version other than -1 now differs from the seen one, so the next UpdateCarving picks the
    // obstacle up.
    slot.seenVersion = -1;
}

void ObstacleCarving::RemoveObstacle(int32_t& handle)
{
    if (handle < 0 || size_t(handle) >= m_Slots.Size())
        return;
    Slot& slot = m_Slots[size_t(handle)];
    slot.owner = nullptr;
    // The area last carved is remembered so that the next update restores the tiles under it, even
    // though the slot itself can be reused at once.
    m_DirtyBounds.PushBack(slot.carvedBounds);
    m_FreeSlots.PushBack(handle);
    // With -1 in the caller's handle, a second call returns early and cannot free the slot twice.
    handle = -1;
}

void ObstacleCarving::MarkSurfaceForCarving(int32_t surfaceId)
{
    // The list stays sorted and free of duplicates for the binary search. Adding 7 to 2, 5, 9
    // finds position 2, appends to get 2, 5, 9, 7 and rotates the tail into 2, 5, 7, 9. An index
    // is kept rather than an iterator because PushBack may move the storage.
    const size_t at = size_t(std::lower_bound(m_MarkedSurfaces.begin(), m_MarkedSurfaces.end(), surfaceId) -
                             m_MarkedSurfaces.begin());
    if (at < m_MarkedSurfaces.Size() && m_MarkedSurfaces[at] == surfaceId)
        return;
    m_MarkedSurfaces.PushBack(surfaceId);
    std::rotate(m_MarkedSurfaces.begin() + at, m_MarkedSurfaces.end() - 1, m_MarkedSurfaces.end());
}

bool ObstacleCarving::IsSurfaceMarked(int32_t surfaceId) const
{
    return std::binary_search(m_MarkedSurfaces.begin(), m_MarkedSurfaces.end(), surfaceId);
}

void ObstacleCarving::AppendOverlappingShapes(CarveJob& job, const MinMaxAABB& tileBox) const
{
    for (const Slot& slot : m_Slots)
        if (slot.owner != nullptr && slot.carvedBounds.Overlaps(tileBox))
            job.shapes.PushBack(slot.shape);
}

bool ObstacleCarving::CollectTileObstacles(CarveJob& job, const MinMaxAABB& tileBox,
                                           const DynamicArray<MinMaxAABB>& changed)
{
    const bool restore = OverlapsAny(m_DirtyBounds, tileBox);
    if (!restore && !OverlapsAny(changed, tileBox))
        return false;
    AppendOverlappingShapes(job, tileBox);
    // A tile to restore is kept even without shapes: CarveTile then reports nothing cut, and the
    // baked tile is reloaded over the old hole.
    return restore || !job.shapes.Empty();
}

void ObstacleCarving::UpdateCarving()
{
    if (m_Slots.Empty() && m_DirtyBounds.Empty())
        return;
    DynamicArray<MinMaxAABB> changed(kMemTempAlloc);
    for (Slot& slot : m_Slots)
    {
        if (slot.owner == nullptr || slot.owner->GetCarveVersion() == slot.seenVersion)
            continue;
        slot.seenVersion = slot.owner->GetCarveVersion();
        // The old bounds go to the dirty list before the new shape replaces them. An obstacle
        // moving from one tile to another thus restores the first and cuts the second.
        m_DirtyBounds.PushBack(slot.carvedBounds);
        slot.owner->GetCarveShape(slot.shape);
        slot.carvedBounds = slot.shape.bounds;
        changed.PushBack(slot.carvedBounds);
    }
    if (changed.Empty() && m_DirtyBounds.Empty() && m_MarkedSurfaces.Empty())
        return;

    std::vector<SurfaceTileBounds> tiles;
    m_Access.CollectTileBounds(tiles);
    const TiledNavMesh* mesh = m_Access.GetCarvingMesh();
    int32_t previousSurface = 0;
    bool marked = false;
    Vector3f position;
    Quaternionf rotation = Quaternionf::Identity();
    Matrix4x4f matrix;
    matrix.SetTR(position, rotation);
    for (const SurfaceTileBounds& entry : tiles)
    {
        const NavMeshBuildSettings& settings = m_Access.GetSurfaceBuildSettings(entry.surfaceId);
        const float r = settings.agentRadius * 1.415f;
        // The tile grows sideways by the radius term and upwards by the agent height, so obstacles
        // beside it or hanging just above it are still found.
        MinMaxAABB grown(
            Vector3f(entry.boundsMin[0] - r, entry.boundsMin[1], entry.boundsMin[2] - r),
            Vector3f(entry.boundsMax[0] + r, entry.boundsMax[1] + settings.agentHeight, entry.boundsMax[2] + r));
        // Transform and mark are looked up again only when the surface id changes, so consecutive
        // tiles of one surface share them.
        if (entry.surfaceId != previousSurface)
        {
            previousSurface = entry.surfaceId;
            position = Vector3f();
            rotation = Quaternionf::Identity();
            if (mesh != nullptr)
                mesh->GetSurfaceTransform(entry.surfaceId, position, rotation);
            matrix.SetTR(position, rotation);
            marked = IsSurfaceMarked(entry.surfaceId);
        }
        MinMaxAABB tileBox;
        TransformMinMaxAABB(grown, matrix, tileBox);
        CarveJob job;
        job.surfaceId = entry.surfaceId;
        job.tileIndex = entry.tileIndex;
        job.surfacePosition = position;
        job.surfaceRotation = rotation;
        bool keep;
        // On a marked surface, tiles with an obstacle over them are cut even if nothing moved; the
        // others get no job.
        if (marked)
        {
            AppendOverlappingShapes(job, tileBox);
            keep = !job.shapes.Empty();
        }
        else
            keep = CollectTileObstacles(job, tileBox, changed);
        if (keep)
            m_Jobs.push_back(std::move(job));
    }
    const size_t old = m_Results.Size();
    m_Results.Resize(m_Jobs.size());
    // Results match jobs by index. This initial status 0 equals kCarveStatusCarved with no data,
    // which ApplyCarveResults would take as an order to remove the tile, so the jobs must run
    // first.
    for (size_t i = old; i < m_Results.Size(); ++i)
        m_Results[i] = CarveResult{nullptr, 0, 0, 0};
    m_MarkedSurfaces.Clear();
    m_DirtyBounds.Clear();
}

void ObstacleCarving::ScheduleCarving()
{
    if (m_Jobs.empty())
        return;
    for (CarveJob& job : m_Jobs)
    {
        job.hasTile = m_Access.GetSurfaceTileData(job.surfaceId, job.tileIndex, job.tileData, job.tileSize);
        if (!job.hasTile)
            continue;
        const NavMeshBuildSettings& settings = m_Access.GetSurfaceBuildSettings(job.surfaceId);
        job.agentHeight = settings.agentHeight;
        job.agentRadius = settings.agentRadius;
        job.cellSize = settings.cellSize;
    }
    // The batch is a member because the jobs read it after this function returns. Neither m_Jobs
    // nor m_Results may be resized until the fence has been waited on.
    m_Batch = BatchContext{int32_t(m_Jobs.size()), m_Jobs.data(), m_Results.Data(), m_Allocate};
    SubmitParallelJob(m_JobFence, &ObstacleCarving::CarveTileJob, &m_Batch, int(m_Jobs.size()), nullptr);
}

void ObstacleCarving::CarveTileJob(void* context, unsigned jobIndex)
{
    const BatchContext& batch = *static_cast<const BatchContext*>(context);
    CarveJob& job = batch.jobs[jobIndex];
    CarveResult& result = batch.results[jobIndex];
    // Set before the early return, so that a tile without usable data is removed when results are
    // applied. Each index touches only its own job and result, so no lock is needed.
    result = CarveResult{nullptr, 0, kCarveStatusNoTileData, 0};
    // A tile of an asset may be empty: nothing to read, nothing to cut.
    if (!job.hasTile || job.tileData == nullptr || job.tileSize < int32_t(sizeof(NavMeshHeader)))
        return;
    // Slots are reused, so their order depends on past additions and removals; sorting makes the
    // cutting order depend on the shapes instead.
    std::sort(job.shapes.begin(), job.shapes.end(), &CarvesBefore);
    bool writeFailed = false;
    // The weld tolerance is a 64th of the cell size: 0.16 gives 0.0025.
    result.status = CarveTile(result.data, result.size, job.tileData, job.tileSize, job.shapes.Data(),
                              int32_t(job.shapes.Size()), job.agentHeight, job.agentRadius, job.cellSize * 0.015625f,
                              job.surfacePosition, job.surfaceRotation, &writeFailed, batch.allocate);
    result.writeFailed = writeFailed ? 1 : 0;
}

void ObstacleCarving::ApplyCarveResults()
{
    if (!m_JobFence.IsEmpty())
        WaitForJobGroup(m_JobFence);
    for (size_t i = 0; i < m_Jobs.size() && i < m_Results.Size(); ++i)
    {
        const CarveJob& job = m_Jobs[i];
        CarveResult& result = m_Results[i];
        if (result.writeFailed != 0)
            ErrorString(FormatString("Carving tile %d of surface %d failed; the baked tile is kept.",
                                     int(job.tileIndex), int(job.surfaceId)));
        if (result.status == kCarveStatusNothingCut)
        {
            m_Access.ReloadSurfaceTile(job.surfaceId, job.tileIndex);
            continue;
        }
        // The old tile goes first in both remaining cases. Without a blob to put in its place, the
        // spot stays empty.
        m_Access.RemoveSurfaceTile(job.surfaceId, job.tileIndex);
        if (result.status == kCarveStatusCarved && result.data != nullptr && result.size > 0)
            m_Access.ReplaceSurfaceTile(job.surfaceId, job.tileIndex, result.data, result.size);
        else
            LabelFree(result.data, kMemAI);
        // The blob now belongs to the surface access or is already freed; clearing the pointer
        // keeps the destructor from freeing it again.
        result.data = nullptr;
    }
    FreeJobs();
}

// Releases only the lists, not the blobs the results point to, so callers must have handed those
// over or freed them before.
void ObstacleCarving::FreeJobs()
{
    m_Jobs.clear();
    m_Results.ClearDealloc();
    m_Batch = BatchContext{0, nullptr, nullptr, m_Allocate};
}
