#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Jobs/JobScheduler.h"
#include "Runtime/Foundation/Threads/LockFreeQueue.h"
#include "Runtime/Foundation/Threads/LockFreeStack.h"
#include "Runtime/Foundation/Threads/TaggedPointer.h"

// The records of the job queues. Only the job-system sources use them.

// Job flags: bits 0-29 the iteration index.
constexpr uint32_t kJobIndexMask = 0x3FFFFFFF;
constexpr uint32_t kJobCallWithIndex = 0x40000000; // call function(userData, index)
constexpr uint32_t kJobOfArray = 0x80000000;       // one of several jobs of an array or parallel-for
constexpr uint32_t kJobParallelFlags = kJobCallWithIndex | kJobOfArray;
constexpr int kMaxJobIterations = int(kJobIndexMask) + 1;

// remaining: bit 31 marks a group handed to the group queue that the worker
// which dequeues it has not yet accounted for.
constexpr uint32_t kGroupQueueOwned = 0x80000000;
constexpr uint32_t kRemainingMask = 0x7FFFFFFF;

struct JobNode : LockFreeNode
{
    union
    {
        JobFunc function;
        ParallelJobFunc parallelFunction;
    };
    void* userData;
    uint32_t flags;
    JobGroup* group;
    // Nodes 2, 4 and 8 places further down the list the node was last put
    // in (a group's job list, or a thread's cache of free nodes): a thread
    // that walks a run of such nodes prefetches them, so that its cache
    // misses overlap instead of following one another. Only a guess (the
    // list may have changed since), never followed.
    uintptr_t ahead[LockFreeStack::kPrefetchHints];

    JobNode* Next() const { return static_cast<JobNode*>(GetNext()); }
};

// Everything a group's use touches sits on its first cache line: a group is
// usually built by one thread and started, finished and recycled by others,
// so each further line would be one more line to fetch from another core.
// Waiters only read the state (tagged-head loads are plain reads), so the
// finishing jobs' decrements of the count beside it cost them little.
struct alignas(64) JobGroup
{
    // Before the start: {job list, even version v}; running: {dependents,
    // v + 1}; complete: {null, v + 2}. A recycled group keeps its version.
    // Read as a whole, so that a reader that sees the completed version also
    // sees everything the group's jobs wrote.
    AtomicTaggedPointer state;
    // Jobs not yet finished, plus one while a completion is still due.
    std::atomic<uint32_t> remaining{0};
    uint32_t dependencyVersion = 0;
    LockFreeQueueNode* groupNode = nullptr; // first payload word points back here
    JobNode* lastJob = nullptr;
    JobGroup* dependencyGroup = nullptr;
    JobFunc completion = nullptr;
    uint32_t scheduleFlags = 0;
    // Set on the schedulers' empty default-dependency groups; read by holders
    // of stale handles too, hence atomic.
    std::atomic<bool> isSentinel{false};
    // Written only while the group is private; read by the threads that run
    // a parallel-for's jobs, and by others when a completion is due.
    uint32_t jobCount = 0; // jobs the group was built with
    void* completionData = nullptr;
    // A parallel-for's next index not yet claimed: each of its jobs claims
    // indices until none is left, so a thread done with one range takes the
    // next one the group still holds instead of going idle while the jobs
    // of the remaining ranges wait in another thread's hands or in the
    // queue. The jobs that come later find nothing left and finish at once.
    std::atomic<uint32_t> nextIteration{0};
};

static_assert(offsetof(JobGroup, jobCount) == 64, "the fields of a group's use fill its first cache line");

inline JobGroup* GroupOfNode(const LockFreeQueueNode* node)
{
    return reinterpret_cast<JobGroup*>(node->GetPayload(0));
}

// A group is a real dependency unless it is null or a sentinel.
inline bool IsRealDependency(const JobGroup* group)
{
    return group && !group->isSentinel.load(std::memory_order_relaxed);
}

// A group of jobCount jobs taken from the pools (allocated when the pools are
// empty), not yet visible to any other thread. Null when memory runs out.
JobGroup* AllocateJobGroup(int jobCount, JobGroupHandle dependency);
// A private group that will never be scheduled goes back to the pool.
void FreeUnscheduledJobGroup(JobGroup* group);
// Builders of private groups: one job, or a parallel-for.
JobGroup* CreateSingleJobGroup(JobFunc function, void* userData, JobGroupHandle dependency);
JobGroup* CreateParallelJobGroup(ParallelJobFunc function, void* userData, int iterations, JobFunc completion,
                                 JobGroupHandle dependency);
// Marks a private group as owned by the group queue and links its node after
// the previous group of a batch (when given); returns its fence.
JobGroupHandle PrepareBatchGroup(JobGroup* group, JobGroup* previous);
