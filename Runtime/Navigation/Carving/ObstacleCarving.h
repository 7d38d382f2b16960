#pragma once

// Cuts the shapes of resting carving obstacles out of the loaded mesh while
// the game runs. One slot per carving obstacle; each pass refreshes the
// obstacles whose carve version changed, makes one job per tile that must be
// cut again (always from its baked data, with every obstacle over it now),
// runs the jobs as one parallel batch and swaps the results into the mesh on
// the main thread. Everything but the job function is main-thread only.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Navigation/Carving/CarvedTileWriter.h"
#include "Runtime/Navigation/Mesh/NavMeshBuildSettings.h"
#include "Runtime/Navigation/Shapes/ObstacleShapes.h"

class TiledNavMesh;

// One tile's box in its surface's space.
struct SurfaceTileBounds
{
    float boundsMin[3];
    float boundsMax[3];
    int32_t surfaceId;
    int32_t tileIndex;
};

// What carving needs of the navigation system that owns it.
class CarvingSurfaceAccess
{
public:
    virtual ~CarvingSurfaceAccess() = default;
    // Every tile with baked data, the tiles of one surface next to each other.
    virtual void CollectTileBounds(std::vector<SurfaceTileBounds>& out) const = 0;
    virtual const NavMeshBuildSettings& GetSurfaceBuildSettings(int32_t surfaceId) const = 0;
    // The baked blob of a tile; false for an unknown surface or tile.
    virtual bool GetSurfaceTileData(int32_t surfaceId, int32_t tileIndex, const uint8_t*& data,
                                    int32_t& size) const = 0;
    virtual void ReloadSurfaceTile(int32_t surfaceId, int32_t tileIndex) = 0;
    virtual void RemoveSurfaceTile(int32_t surfaceId, int32_t tileIndex) = 0;
    // The mesh owns the blob from here on.
    virtual void ReplaceSurfaceTile(int32_t surfaceId, int32_t tileIndex, uint8_t* blob, int32_t size) = 0;
    virtual const TiledNavMesh* GetCarvingMesh() const = 0;
};

// A carving obstacle as the manager sees it.
class CarvingObstacle
{
public:
    // Changes whenever the carve shape must be rebuilt.
    virtual int32_t GetCarveVersion() const = 0;
    virtual void GetCarveShape(CarveShape& shape) const = 0;

protected:
    ~CarvingObstacle() = default;
};

struct CarveJob
{
    int32_t surfaceId = 0;
    int32_t tileIndex = 0;
    Vector3f surfacePosition;
    Quaternionf surfaceRotation = Quaternionf::Identity();
    DynamicArray<CarveShape> shapes{kMemAI};
    // Looked up on the main thread when the batch is submitted, so that a
    // job reads nothing of the navigation system.
    const uint8_t* tileData = nullptr;
    int32_t tileSize = 0;
    bool hasTile = false;
    float agentHeight = 0.0f;
    float agentRadius = 0.0f;
    float cellSize = 0.0f;
};

struct CarveResult
{
    uint8_t* data;
    int32_t size;
    int32_t status;
    int32_t writeFailed; // the cut tile could not be written; the baked one stays
};

class ObstacleCarving
{
public:
    explicit ObstacleCarving(CarvingSurfaceAccess& access);
    ~ObstacleCarving();
    ObstacleCarving(const ObstacleCarving&) = delete;
    ObstacleCarving& operator=(const ObstacleCarving&) = delete;

    void AddObstacle(CarvingObstacle* owner, int32_t& handle);
    void RemoveObstacle(int32_t& handle);
    void MarkSurfaceForCarving(int32_t surfaceId);
    void UpdateCarving();
    void ScheduleCarving();
    void ApplyCarveResults();

    // Tests: how the carved blobs are allocated.
    void SetTileAllocator(CarvedTileAllocator allocate) { m_Allocate = allocate; }
    const std::vector<CarveJob>& GetJobs() const { return m_Jobs; }
    size_t GetSlotCount() const { return m_Slots.Size(); }
    bool IsSurfaceMarked(int32_t surfaceId) const;

    // The job function: one call per job of the batch.
    static void CarveTileJob(void* context, unsigned jobIndex);

private:
    struct Slot
    {
        CarveShape shape;
        MinMaxAABB carvedBounds;
        CarvingObstacle* owner;
        int32_t seenVersion;
    };
    struct BatchContext
    {
        int32_t jobCount;
        CarveJob* jobs;
        CarveResult* results;
        CarvedTileAllocator allocate;
    };

    bool CollectTileObstacles(CarveJob& job, const MinMaxAABB& tileBox, const DynamicArray<MinMaxAABB>& changed);
    void AppendOverlappingShapes(CarveJob& job, const MinMaxAABB& tileBox) const;
    void FreeJobs();

    CarvingSurfaceAccess& m_Access;
    JobGroupHandle m_JobFence;
    DynamicArray<int32_t> m_MarkedSurfaces{kMemAI};
    std::vector<CarveJob> m_Jobs;
    DynamicArray<Slot> m_Slots{kMemAI};
    DynamicArray<int32_t> m_FreeSlots{kMemAI};
    DynamicArray<MinMaxAABB> m_DirtyBounds{kMemAI};
    DynamicArray<CarveResult> m_Results{kMemAI};
    BatchContext m_Batch{0, nullptr, nullptr, nullptr};
    CarvedTileAllocator m_Allocate = &AllocateCarvedTile;
};
