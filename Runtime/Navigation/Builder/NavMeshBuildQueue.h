#pragma once

// Asynchronous navigation-mesh updates: the operation scripts hold, and the
// queue that plans operations one at a time on the "NavMesh Builder" thread
// and applies their results on the main thread in the navigation system's
// frame update.
#include <atomic>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Jobs/JobScheduler.h"
#include "Runtime/Navigation/Builder/RuntimeNavMeshBuilder.h"
#include "Runtime/Persistence/Preload/AsyncOperation.h"

class NavMeshBuildQueue;

class NavMeshBuildOperation final : public AsyncOperation
{
public:
    // Sources are prepared and the data's placement and tile hashes captured
    // here, on the calling (main) thread.
    NavMeshBuildOperation(MemoryLabel label, NavMeshData& data, const NavMeshBuildSettings& buildSettings,
                          const NavMeshBuildSource* sources, int32_t sourceCount, const AABB& localBounds);
    ~NavMeshBuildOperation() override;

    bool IsDone() const override;
    float GetProgress() const override;
    int32_t GetPriority() const override { return 0; }
    void SetPriority(int32_t) override {}
    bool GetAllowSceneActivation() const override { return true; }
    void SetAllowSceneActivation(bool) override {}

    // Null once cancelled or superseded.
    NavMeshData* GetData() const { return m_Data; }
    bool IsPrepared() const { return m_Prepared.load(std::memory_order_acquire); }
    // Tiles whose Recast run failed (stored with a zero hash, so that the
    // next update retries them); known once the operation has completed.
    int32_t GetFailedTileCount() const { return m_FailedTiles; }

    // The background step, on the "NavMesh Builder" thread.
    static void Run(void* operation);

private:
    friend class NavMeshBuildQueue;
    // Waits until the background step is over (it may not have started yet).
    void WaitForPlanning();
    void DestroyContext();

    NavMeshData* m_Data;
    NavMeshBuildSettings m_BuildSettings;
    TileBuildContext* m_Context;
    AABB m_LocalBounds;
    std::atomic<bool> m_Prepared{false};
    int32_t m_FailedTiles = 0;
    // The background step's job on the builder's scheduler.
    JobScheduler* m_Scheduler = nullptr;
    JobGroupHandle m_PlanJob;
};

class NavMeshBuildQueue
{
public:
    NavMeshBuildQueue() = default;
    virtual ~NavMeshBuildQueue();
    NavMeshBuildQueue(const NavMeshBuildQueue&) = delete;
    NavMeshBuildQueue& operator=(const NavMeshBuildQueue&) = delete;

    // Queues the operation (the queue takes a reference of its own); earlier
    // pending operations on the same data are superseded.
    void Schedule(NavMeshBuildOperation& operation);
    // Every pending operation on the data completes without touching it.
    void Cancel(const NavMeshData& data);
    // Main thread, once per frame: applies and completes the finished operations.
    void CompleteFinished();

    size_t GetPendingCount() const { return m_Pending.Size(); }
    // Null until the first operation is scheduled.
    JobScheduler* GetScheduler() const { return m_Scheduler; }

private:
    JobScheduler* m_Scheduler = nullptr;
    DynamicArray<NavMeshBuildOperation*> m_Pending{kMemAI};
};

namespace RuntimeNavMeshBuilder
{
// Starts an update on the queue; the caller holds the returned operation's
// one reference. Null when there is no queue to run it.
NavMeshBuildOperation* UpdateNavMeshDataAsync(NavMeshBuildQueue* queue, NavMeshData& data,
                                              const NavMeshBuildSettings& buildSettings,
                                              const NavMeshBuildSource* sources, int32_t sourceCount,
                                              const AABB& localBounds);
} // namespace RuntimeNavMeshBuilder
