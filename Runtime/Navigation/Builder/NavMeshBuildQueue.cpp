/*
 * Runs navigation-mesh updates in the background. An operation copies its inputs into a build
 * context when constructed, Schedule hands it to a background scheduler where Run plans the tile
 * builds, and CompleteFinished later applies the results and drops the queue's reference. The main
 * thread and the worker share the context, with its cancelled flag and the operation's m_Prepared
 * flag carrying the hand-over. The context has to outlive both the planning step and the tile
 * jobs, so destruction waits for them first.
 */
#include "Runtime/Navigation/Builder/NavMeshBuildQueue.h"

#include <new>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace
{
const char kBuilderQueueName[] = "NavMesh Builder";
const char kBuilderThreadName[] = "Worker Thread";
constexpr size_t kBuilderTempAllocatorSize = 64 * 1024;
} // namespace

// ---------------------------------------------------------------------------
// The operation

NavMeshBuildOperation::NavMeshBuildOperation(MemoryLabel label, NavMeshData& data,
                                             const NavMeshBuildSettings& buildSettings,
                                             const NavMeshBuildSource* sources, int32_t sourceCount,
                                             const AABB& localBounds)
    : AsyncOperation(label), m_Data(&data), m_BuildSettings(buildSettings), m_Context(TileBuildContext::Create()),
      m_LocalBounds(localBounds)
{
    RuntimeNavMeshBuilder::PrepareSources(*m_Context, sources, sourceCount, data.GetPosition(), data.GetRotation(),
                                          localBounds);
    // Planning reads this copy, never the data itself.
    RuntimeNavMeshBuilder::CaptureDataState(*m_Context, data);
}

NavMeshBuildOperation::~NavMeshBuildOperation()
{
    // The job was submitted with a bare pointer to this object, so the step must be over before
    // the context and the other members go.
    WaitForPlanning();
    DestroyContext();
}

void NavMeshBuildOperation::WaitForPlanning()
{
    // An operation that was not scheduled, or that the queue has detached, has no scheduler and
    // returns at once. Clearing the handle makes a repeated call return without waiting.
    if (m_Scheduler != nullptr && !m_PlanJob.IsEmpty())
        m_Scheduler->WaitForGroup(m_PlanJob.group, m_PlanJob.version);
    m_PlanJob.Clear();
}

void NavMeshBuildOperation::DestroyContext()
{
    TileBuildContext::Destroy(m_Context);
    m_Context = nullptr;
}

bool NavMeshBuildOperation::IsDone() const
{
    // The acquire load in IsPrepared pairs with the release store at the end of Run. What planning
    // wrote to the context is therefore visible before tileJobs is read.
    if (!IsPrepared())
        return false;
    return m_Context == nullptr || IsJobGroupDone(m_Context->tileJobs);
}

float NavMeshBuildOperation::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    // The result array belongs to the worker until planning is over, so its size is read after the
    // prepared test. An empty array would divide by zero. With 3 of 12 tiles finished the progress
    // is 0.25.
    if (m_Context == nullptr || !IsPrepared() || m_Context->tileResults.empty())
        return 0.0f;
    return float(m_Context->finishedTiles.load(std::memory_order_relaxed)) / float(m_Context->tileResults.size());
}

void NavMeshBuildOperation::Run(void* userData)
{
    NavMeshBuildOperation& self = *static_cast<NavMeshBuildOperation*>(userData);
    TileBuildContext& context = *self.m_Context;
    // A cancel sets the flag before it waits for this step, so the flag (not
    // the data pointer, which the main thread clears afterwards) decides.
    if (!context.cancelled.load(std::memory_order_acquire))
    {
        NavMeshBuildSettings settings;
        ValidateBuildSettings(settings, nullptr, self.m_BuildSettings, self.m_LocalBounds);
        RuntimeNavMeshBuilder::PlanTileBuilds(context, settings, self.m_LocalBounds);
    }
    else
        context.ReleaseSources();
    // Stored on the cancelled path as well: without it IsDone would stay false and the operation
    // would remain in m_Pending.
    self.m_Prepared.store(true, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// The queue

NavMeshBuildQueue::~NavMeshBuildQueue()
{
    if (m_Scheduler != nullptr)
    {
        // Joins the worker: a step in progress finishes, queued ones are dropped.
        m_Scheduler->Shutdown(JobScheduler::kQuitNow);
        // The scheduler was built with placement new, so its destructor is called by hand and the
        // block returned under the label it came from.
        m_Scheduler->~JobScheduler();
        LabelFree(m_Scheduler, kMemAI);
        m_Scheduler = nullptr;
    }
    // A caller may still hold a reference to an operation after the queue is gone. Taking away the
    // scheduler and the job handle keeps its destructor from waiting on freed memory.
    for (NavMeshBuildOperation* operation : m_Pending)
    {
        operation->m_Scheduler = nullptr;
        operation->m_PlanJob.Clear();
        operation->Release();
    }
    m_Pending.Clear();
}

void NavMeshBuildQueue::Schedule(NavMeshBuildOperation& operation)
{
    // Created on first use, so a queue without operations owns no thread.
    if (m_Scheduler == nullptr)
    {
        void* memory = LabelAlloc(sizeof(JobScheduler), alignof(JobScheduler), kMemAI, 0, __FILE__, __LINE__);
        m_Scheduler = new (memory) JobScheduler(1, kBuilderTempAllocatorSize, -1, kJobNoDefaultDependency,
                                                kBuilderQueueName, kBuilderThreadName);
        m_Scheduler->SetPriority(Thread::kBelowNormalPriority);
    }
    // Runs before the new operation joins m_Pending, as Cancel would otherwise hit it too. The
    // superseded ones stay in the list until CompleteFinished removes them.
    if (operation.m_Data != nullptr)
        Cancel(*operation.m_Data);
    // The queue's own reference keeps the operation alive while the worker uses the raw pointer,
    // even if the caller lets go early.
    operation.Retain();
    m_Pending.PushBack(&operation);
    operation.m_Scheduler = m_Scheduler;
    // The step may already be running when the handle is assigned; Run does not read it.
    operation.m_PlanJob = m_Scheduler->SubmitGroup(&NavMeshBuildOperation::Run, &operation, JobGroupHandle(), 0);
}

void NavMeshBuildQueue::Cancel(const NavMeshData& data)
{
    for (NavMeshBuildOperation* operation : m_Pending)
    {
        if (operation->m_Data != &data)
            continue;
        if (operation->m_Context != nullptr)
        {
            // The flag goes first so that a step still waiting to start skips its planning and the
            // wait stays short. Once the step is over no further tile jobs are planned, and the
            // wait on tileJobs covers them all.
            operation->m_Context->cancelled.store(true, std::memory_order_release);
            operation->WaitForPlanning();
            WaitForJobGroup(operation->m_Context->tileJobs);
        }
        operation->m_Data = nullptr;
    }
}

void NavMeshBuildQueue::CompleteFinished()
{
    // Finished operations move to their own array before any callback runs, so a callback that
    // schedules a new update does not change the array being walked.
    DynamicArray<NavMeshBuildOperation*> finished(kMemAI);
    size_t kept = 0;
    for (NavMeshBuildOperation* operation : m_Pending)
    {
        // Compacts in place, which works because kept never passes the read position. With A, B
        // and C pending and B done, A and C end up in slots 0 and 1 and the array shrinks to 2.
        if (operation->IsDone())
            finished.PushBack(operation);
        else
            m_Pending[kept++] = operation;
    }
    m_Pending.Resize(kept);
    for (NavMeshBuildOperation* operation : finished)
    {
        // Run sets the prepared flag just before it returns, so IsDone can be true while the job
        // is still ending. Waiting closes that gap before the context is destroyed.
        operation->WaitForPlanning();
        operation->m_Scheduler = nullptr;
        if (operation->m_Data != nullptr && operation->m_Context != nullptr)
        {
            RuntimeNavMeshBuilder::ApplyBuildResults(*operation->m_Data, *operation->m_Context,
                                                     operation->m_LocalBounds);
            // Copied out now because DestroyContext frees the counter.
            operation->m_FailedTiles = operation->m_Context->failedTiles.load();
        }
        operation->DestroyContext();
        operation->SetProgress(1.0f);
        operation->SetState(AsyncOperation::kStateComplete);
        // Resumes a coroutine that waits on the operation.
        InvokeCompletionCallback(*operation);
        // This may drop the last reference and destroy the operation, so nothing touches it
        // afterwards.
        operation->Release();
    }
}

namespace RuntimeNavMeshBuilder
{
NavMeshBuildOperation* UpdateNavMeshDataAsync(NavMeshBuildQueue* queue, NavMeshData& data,
                                              const NavMeshBuildSettings& buildSettings,
                                              const NavMeshBuildSource* sources, int32_t sourceCount,
                                              const AABB& localBounds)
{
    if (queue == nullptr)
        return nullptr;
    NavMeshBuildOperation* operation =
        NewRefCounted<NavMeshBuildOperation>(kMemAI, data, buildSettings, sources, sourceCount, localBounds);
    queue->Schedule(*operation);
    return operation;
}
} // namespace RuntimeNavMeshBuilder
