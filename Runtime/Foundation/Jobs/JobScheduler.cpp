#include "Runtime/Foundation/Jobs/JobScheduler.h"

#include <chrono>
#include <mutex>
#include <new>

#include "Runtime/Foundation/Jobs/IdleSpin.h"
#include "Runtime/Foundation/Jobs/JobGroup.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Threads/Futex.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace
{
constexpr int32_t kJobSemaphoreFloor = int32_t(0x80000001);
// A worker takes at most this many ready jobs at once, and no more than the
// pending jobs divided by this much per thread.
constexpr int kMaxJobShare = 16;
constexpr int kShareDivisor = 4;
constexpr size_t kJobNodeAlignment = 64;

// Where a job node's prefetch hints sit, counted from its link node.
size_t JobAheadOffset()
{
    static const size_t offset = []
    {
        JobNode probe;
        return static_cast<size_t>(reinterpret_cast<char*>(&probe.ahead) -
                                   reinterpret_cast<char*>(static_cast<LockFreeNode*>(&probe)));
    }();
    return offset;
}

// Writes prefetch hints of nodes as they join a list, from the last nodes
// that joined it: hint slot s (from the first slot on) holds the node
// 2 << (s - first slot) places further down. Slots before the first keep
// what the owner stores there.
class AheadHints
{
public:
    AheadHints(size_t offset, int firstSlot) : m_Offset(offset), m_FirstSlot(firstSlot) {}

    // The node joins at the far end (walks meet it last).
    void Append(LockFreeNode* node)
    {
        for (int slot = m_FirstSlot; slot < LockFreeStack::kPrefetchHints; ++slot)
        {
            Set(node, slot, nullptr);
            if (LockFreeNode* earlier = Recent(slot))
                Set(earlier, slot, node);
        }
        Remember(node);
    }
    // The node joins at the near end (walks meet it first).
    void Prepend(LockFreeNode* node)
    {
        for (int slot = m_FirstSlot; slot < LockFreeStack::kPrefetchHints; ++slot)
            Set(node, slot, Recent(slot));
        Remember(node);
    }
    void Reset() { m_Joined = 0; }
    size_t GetOffset() const { return m_Offset; }

private:
    static constexpr unsigned kRemembered = 8; // the farthest hint
    LockFreeNode* Recent(int slot) const
    {
        const unsigned distance = 2u << (slot - m_FirstSlot);
        return m_Joined >= distance ? m_Recent[(m_Joined - distance) % kRemembered] : nullptr;
    }
    void Remember(LockFreeNode* node) { m_Recent[m_Joined++ % kRemembered] = node; }
    void Set(LockFreeNode* node, int slot, LockFreeNode* hint)
    {
        uintptr_t* hints = reinterpret_cast<uintptr_t*>(reinterpret_cast<char*>(node) + m_Offset);
        __atomic_store_n(&hints[slot], reinterpret_cast<uintptr_t>(hint), __ATOMIC_RELAXED);
    }

    size_t m_Offset;
    int m_FirstSlot;
    LockFreeNode* m_Recent[kRemembered] = {};
    unsigned m_Joined = 0;
};

static_assert(sizeof(JobNode) <= kJobNodeAlignment);
static_assert(sizeof(LockFreeQueueNode) == 32, "a group node never straddles two cache lines");

LockFreeStack* g_GroupPool = nullptr;   // group nodes; the first payload word points to the group
LockFreeStack* g_JobNodePool = nullptr; // JobNodes
// Changes whenever the pools are destroyed, so that thread caches of an
// earlier job system free their nodes instead of returning them.
std::atomic<uint32_t> g_PoolGeneration{1};
// Every scheduler holds the pools from its construction until its workers
// stopped, as does each CreateJobPools call until its DestroyJobPools: a job
// system stopped and started again while another queue still runs (or the
// other way round) never pulls the pools from under it.
std::mutex g_PoolHoldersMutex;
int g_PoolHolders = 0;

// Marks the dependents that are waiting threads rather than jobs; never run.
void WaiterMarker(void* semaphore)
{
    static_cast<Semaphore*>(semaphore)->Signal();
}

// The semaphore the main thread sleeps on while it waits for a group.
thread_local Semaphore t_WaitSemaphore;

// Ready jobs a worker took from the ready stack together and has not started
// yet. They are out of every other thread's reach, so before the thread waits
// for anything (a job it runs may wait for a group) they go back.
struct HeldJobs
{
    JobScheduler* owner = nullptr;
    JobNode* first = nullptr;
    int count = 0;
};
thread_local HeldJobs t_HeldJobs;

void FreeJobNodeMemory(LockFreeNode* node)
{
    JobNode* job = static_cast<JobNode*>(node);
    job->~JobNode();
    LabelFree(job, kMemThread);
}

void FreeGroupNodeMemory(LockFreeNode* node)
{
    LockFreeQueueNode* groupNode = static_cast<LockFreeQueueNode*>(node);
    JobGroup* group = GroupOfNode(groupNode);
    group->~JobGroup();
    LabelFree(group, kMemThread);
    groupNode->~LockFreeQueueNode();
    LabelFree(groupNode, kMemThread);
}

// Nodes a thread returned and keeps for itself in front of a shared pool, so
// that finishing jobs and starting new ones rarely touch the pool's
// contended head: returns go to the pool in batches.
class ThreadNodeCache
{
public:
    static constexpr int kBatch = 64;
    static constexpr int kRefill = 32;

    ThreadNodeCache(LockFreeStack*& pool, void (*freeNode)(LockFreeNode*), size_t hintOffset, int firstHintSlot)
        : m_Pool(pool), m_FreeNode(freeNode), m_Hints(hintOffset, firstHintSlot)
    {
    }
    ~ThreadNodeCache() { Release(); }

    LockFreeNode* Take()
    {
        if (m_Head && m_Generation != g_PoolGeneration.load(std::memory_order_relaxed))
            Release();
        if (LockFreeNode* node = m_Head)
        {
            m_Head = node->GetNext();
            if (--m_Count == 0)
                m_Tail = nullptr;
            return node;
        }
        // Refilled a run of nodes at a time: one swap of the pool's head
        // instead of one per node.
        int count = 0;
        LockFreeNode* chain = m_Pool->PopChain(kRefill, count, m_Hints.GetOffset());
        if (!chain)
            return nullptr;
        if (LockFreeNode* rest = chain->GetNext())
        {
            m_Generation = g_PoolGeneration.load(std::memory_order_relaxed);
            m_Head = rest;
            m_Count = count - 1;
            for (m_Tail = rest; m_Tail->GetNext();)
                m_Tail = m_Tail->GetNext();
        }
        return chain;
    }

    void Give(LockFreeNode* node)
    {
        uint32_t generation = g_PoolGeneration.load(std::memory_order_relaxed);
        if (m_Head && m_Generation != generation)
            Release();
        m_Generation = generation;
        node->SetNext(m_Head);
        if (!m_Head)
            m_Tail = node;
        m_Head = node;
        // The batch reaches the pool as one run, walked from this end.
        m_Hints.Prepend(node);
        if (++m_Count >= kBatch)
            Flush();
    }

    // Back to the pool they belong to, or freed when that pool is gone.
    void Release()
    {
        if (!m_Head)
            return;
        if (m_Pool && m_Generation == g_PoolGeneration.load(std::memory_order_relaxed))
        {
            Flush();
            return;
        }
        for (LockFreeNode* n = m_Head; n;)
        {
            LockFreeNode* next = n->GetNext();
            m_FreeNode(n);
            n = next;
        }
        m_Head = m_Tail = nullptr;
        m_Count = 0;
    }

private:
    void Flush()
    {
        m_Pool->PushRange(m_Head, m_Tail);
        m_Head = m_Tail = nullptr;
        m_Count = 0;
        m_Hints.Reset();
    }

    LockFreeStack*& m_Pool;
    void (*m_FreeNode)(LockFreeNode*);
    LockFreeNode* m_Head = nullptr;
    LockFreeNode* m_Tail = nullptr;
    int m_Count = 0;
    uint32_t m_Generation = 0;
    AheadHints m_Hints;
};

thread_local ThreadNodeCache t_JobNodeCache(g_JobNodePool, FreeJobNodeMemory, JobAheadOffset(), 0);
// A free group node's payload words: its group, then two hints (the words are
// cleared when the node is taken).
thread_local ThreadNodeCache t_GroupNodeCache(g_GroupPool, FreeGroupNodeMemory, LockFreeQueueNode::PayloadOffset(), 1);

JobNode* AllocateJobNode()
{
    if (LockFreeNode* pooled = t_JobNodeCache.Take())
        return static_cast<JobNode*>(pooled);
    // A cache line each: nodes move between threads one by one.
    void* block = LabelAlloc(sizeof(JobNode), kJobNodeAlignment, kMemThread, 0, __FILE__, __LINE__);
    return block ? new (block) JobNode() : nullptr;
}

void FreeJobNode(JobNode* node)
{
    t_JobNodeCache.Give(node);
}

void PushJobNodes(JobNode* first, JobNode* last)
{
    g_JobNodePool->PushRange(first, last);
}

void FreeGroupNode(LockFreeQueueNode* node)
{
    t_GroupNodeCache.Give(node);
}

// Adds first..last to a running group's dependents; false when the group is
// no longer at runningVersion (it completed meanwhile).
bool AddDependents(JobGroup* group, JobNode* first, JobNode* last, uint32_t runningVersion)
{
    TaggedPointer state = group->state.Load();
    while (state.tag == runningVersion)
    {
        last->SetNext(static_cast<JobNode*>(state.pointer));
        if (group->state.CompareExchange(state, TaggedPointer{first, runningVersion}))
            return true;
    }
    return false;
}

// Links a detached list of job nodes as first..last, for PushRange.
struct JobChain
{
    JobNode* first = nullptr;
    JobNode* last = nullptr;
    int count = 0;

    void Append(JobNode* node)
    {
        node->SetNext(nullptr);
        if (last)
            last->SetNext(node);
        else
            first = node;
        last = node;
        ++count;
    }
};
} // namespace

// ---------------------------------------------------------------------------
// Pools and group construction

void CreateJobPools()
{
    std::lock_guard<std::mutex> lock(g_PoolHoldersMutex);
    if (g_PoolHolders++ > 0)
        return;
    g_GroupPool = LockFreeStack::Create();
    g_JobNodePool = LockFreeStack::Create();
}

namespace
{
void DestroyPool(LockFreeStack*& pool, void (*freeNode)(LockFreeNode*))
{
    if (!pool)
        return;
    for (LockFreeNode* n = pool->PopAll(); n;)
    {
        LockFreeNode* next = n->GetNext();
        freeNode(n);
        n = next;
    }
    LockFreeStack::Destroy(pool);
    pool = nullptr;
}
} // namespace

void DestroyJobPools()
{
    std::lock_guard<std::mutex> lock(g_PoolHoldersMutex);
    if (g_PoolHolders == 0 || --g_PoolHolders > 0)
        return;
    t_JobNodeCache.Release();
    t_GroupNodeCache.Release();
    DestroyPool(g_GroupPool, FreeGroupNodeMemory);
    DestroyPool(g_JobNodePool, FreeJobNodeMemory);
    g_PoolGeneration.fetch_add(1, std::memory_order_relaxed);
}

JobGroup* AllocateJobGroup(int jobCount, JobGroupHandle dependency)
{
    LockFreeQueueNode* node = static_cast<LockFreeQueueNode*>(t_GroupNodeCache.Take());
    JobGroup* group;
    if (node)
        group = GroupOfNode(node);
    else
    {
        void* nodeBlock =
            LabelAlloc(sizeof(LockFreeQueueNode), sizeof(LockFreeQueueNode), kMemThread, 0, __FILE__, __LINE__);
        void* groupBlock = LabelAlloc(sizeof(JobGroup), alignof(JobGroup), kMemThread, 0, __FILE__, __LINE__);
        if (!nodeBlock || !groupBlock)
        {
            LabelFree(nodeBlock, kMemThread);
            LabelFree(groupBlock, kMemThread);
            return nullptr;
        }
        node = new (nodeBlock) LockFreeQueueNode();
        group = new (groupBlock) JobGroup();
        node->SetPayload(0, reinterpret_cast<uintptr_t>(group));
    }
    node->SetPayload(1, 0);
    node->SetPayload(2, 0);
    node->SetNext(nullptr);
    group->groupNode = node;
    group->completion = nullptr; // the completion data is read only with a completion
    group->dependencyGroup = dependency.group;
    group->dependencyVersion = dependency.version;
    group->scheduleFlags = 0;
    group->jobCount = static_cast<uint32_t>(jobCount);
    group->isSentinel.store(false, std::memory_order_relaxed);
    group->lastJob = nullptr;
    group->remaining.store(0, std::memory_order_relaxed);
    if (jobCount == 0)
        return group; // the state keeps its (even) version and empty list

    JobChain jobs;
    AheadHints hints(JobAheadOffset(), 0);
    for (int i = 0; i < jobCount; ++i)
    {
        JobNode* job = AllocateJobNode();
        if (!job)
        {
            if (jobs.first)
                PushJobNodes(jobs.first, jobs.last);
            g_GroupPool->Push(node);
            return nullptr;
        }
        job->group = group;
        hints.Append(job);
        jobs.Append(job);
    }
    group->lastJob = jobs.last;
    group->remaining.store(static_cast<uint32_t>(jobCount), std::memory_order_relaxed);
    // Still private: no other thread holds a handle of this use yet, and
    // holders of older handles only read the state.
    group->state.StorePointer(jobs.first);
    return group;
}

void FreeUnscheduledJobGroup(JobGroup* group)
{
    TaggedPointer state = group->state.Load();
    if (state.pointer)
    {
        PushJobNodes(static_cast<JobNode*>(state.pointer), group->lastJob);
        group->state.Store(TaggedPointer{nullptr, state.tag});
    }
    g_GroupPool->Push(group->groupNode);
}

JobGroup* CreateSingleJobGroup(JobFunc function, void* userData, JobGroupHandle dependency)
{
    JobGroup* group = AllocateJobGroup(1, dependency);
    if (!group)
        return nullptr;
    JobNode* job = group->lastJob;
    job->function = function;
    job->userData = userData;
    job->flags = 0;
    return group;
}

JobGroup* CreateParallelJobGroup(ParallelJobFunc function, void* userData, int iterations, JobFunc completion,
                                 JobGroupHandle dependency)
{
    if (iterations <= 0 || iterations > kMaxJobIterations)
        return nullptr;
    JobGroup* group = AllocateJobGroup(iterations, dependency);
    if (!group)
        return nullptr;
    for (JobNode* job = static_cast<JobNode*>(group->state.Load().pointer); job; job = job->Next())
    {
        job->parallelFunction = function;
        job->userData = userData;
        job->flags = kJobParallelFlags;
    }
    group->nextIteration.store(0, std::memory_order_relaxed);
    group->completion = completion;
    group->completionData = userData;
    if (completion)
        group->remaining.fetch_add(1, std::memory_order_relaxed);
    return group;
}

JobGroupHandle PrepareBatchGroup(JobGroup* group, JobGroup* previous)
{
    if (previous)
        previous->groupNode->SetNext(group->groupNode);
    group->remaining.fetch_or(kGroupQueueOwned, std::memory_order_relaxed);
    return JobGroupHandle{group, group->state.Load().tag + 2};
}

// ---------------------------------------------------------------------------
// Wake-up counter

void JobSemaphore::Release(int32_t n)
{
    int32_t c = m_Count.load(std::memory_order_seq_cst);
    int32_t next;
    for (;;)
    {
        // Compared signed: n wake-ups wake at most n sleepers.
        int64_t sum = int64_t(c) + n;
        next = sum > m_Maximum ? m_Maximum : static_cast<int32_t>(sum);
        if (next == c)
            return;
        if (m_Count.compare_exchange_weak(c, next, std::memory_order_seq_cst))
            break;
    }
    if (c < 0)
        m_Semaphore.Signal((next < 0 ? next : 0) - c);
}

void JobSemaphore::Wait()
{
    int32_t c = m_Count.load(std::memory_order_seq_cst);
    for (;;)
    {
        if (c == kJobSemaphoreFloor)
            return;
        if (m_Count.compare_exchange_weak(c, c - 1, std::memory_order_seq_cst))
            break;
    }
    if (c - 1 < 0)
        m_Semaphore.WaitForSignal();
    m_Count.fetch_add(0, std::memory_order_seq_cst); // full fence
}

// ---------------------------------------------------------------------------
// The scheduler

JobScheduler::JobScheduler(int threadCount, size_t tempAllocatorSize, int firstProcessor, int flags,
                           const char* queueName, const char* threadName)
    : m_ThreadCount(threadCount < 0 ? 0 : threadCount), m_WakeSemaphore(threadCount < 0 ? 0 : threadCount),
      m_QueueName(queueName), m_ThreadName(threadName), m_Flag(static_cast<uint8_t>((flags >> 1) & 1))
{
    CreateJobPools();
    m_ReadyStack = LockFreeStack::Create();
    m_GroupQueue = LockFreeQueue::Create();
    m_Sentinel = AllocateJobGroup(0, JobGroupHandle());
    m_Sentinel->isSentinel.store(true, std::memory_order_relaxed);
    m_DefaultDependency = JobGroupHandle{m_Sentinel, m_Sentinel->state.Load().tag + 2};

    m_Workers = new Thread[m_ThreadCount > 0 ? m_ThreadCount : 1];
    for (int j = 0; j < m_ThreadCount; ++j)
    {
        Thread& worker = m_Workers[j];
        worker.SetName(threadName);
        worker.SetTempAllocatorSize(tempAllocatorSize);
        int affinity = firstProcessor < 0 ? -1 : static_cast<int>(1u << ((firstProcessor + j) % 32));
        worker.Start(WorkerEntry, this, 0, affinity);
    }
    for (int j = 0; j < m_ThreadCount; ++j)
        m_Workers[j].WaitUntilStarted();
}

JobScheduler::~JobScheduler()
{
    Destroy();
}

void JobScheduler::Destroy()
{
    Shutdown(kQuitNow);
}

void* JobScheduler::WorkerEntry(void* scheduler)
{
    static_cast<JobScheduler*>(scheduler)->WorkerLoop();
    // The thread's cached nodes go back while the pools still exist.
    t_JobNodeCache.Release();
    t_GroupNodeCache.Release();
    return nullptr;
}

JobNode* JobScheduler::PopReadyJob()
{
    // A plain look first: idle threads must not hammer the head with writes.
    return m_ReadyStack->IsEmpty() ? nullptr : static_cast<JobNode*>(m_ReadyStack->Pop());
}

void JobScheduler::WorkerLoop()
{
    m_ActiveWorkers.fetch_add(1, std::memory_order_seq_cst);
    IdleSpin idle(kMostPausesPerWorkerRound, true);
    while (m_QuitMode.load(std::memory_order_seq_cst) != kQuitNow)
    {
        if (RunReadyJobs(nullptr))
        {
            idle.Reset();
            continue;
        }
        if (int dequeued = ProcessGroupQueue())
        {
            // Groups their submitters had started meanwhile are no work
            // found: the worker keeps backing off.
            if (dequeued == kStartedGroups)
                idle.Reset();
            continue;
        }
        if (m_QuitMode.load(std::memory_order_seq_cst) == kQuitWhenIdle)
        {
            // The looks above may predate the stop: what was queued before
            // it shows now, and runs before the worker leaves.
            if (!HasQueuedWork())
                break;
            continue;
        }
        if (idle.Spin())
            continue;
        if (m_PendingJobs.load(std::memory_order_relaxed) < m_ActiveWorkers.load(std::memory_order_relaxed))
        {
            // The other active workers may all be busy in long jobs: once
            // counted out, this worker sleeps only while nothing is queued.
            // A job queued after this look releases a wake-up, which the
            // wait below takes or sleeps for.
            m_ActiveWorkers.fetch_sub(1, std::memory_order_seq_cst);
            if (HasQueuedWork())
            {
                m_ActiveWorkers.fetch_add(1, std::memory_order_seq_cst);
                continue;
            }
            m_WakeSemaphore.Wait();
            m_ActiveWorkers.fetch_add(1, std::memory_order_seq_cst);
            idle.Reset();
        }
        else
            ThreadSleep(0);
    }
    m_ActiveWorkers.fetch_sub(1, std::memory_order_seq_cst);
}

bool JobScheduler::HasQueuedWork() const
{
    return !m_ReadyStack->IsEmpty() || !m_GroupQueue->IsEmpty();
}

int JobScheduler::RunReadyJobs(JobGroup* awaited)
{
    if (m_ReadyStack->IsEmpty())
        return kRanNothing;
    // While many jobs are pending a worker takes a share of them in one swap
    // of the ready stack's head and runs consecutive jobs of one group before
    // it accounts for them in one step; the share shrinks as the jobs run out
    // so the last ones still spread over every thread.
    int share = m_PendingJobs.load(std::memory_order_relaxed) / ((m_ThreadCount + 1) * kShareDivisor);
    int count = 0;
    JobNode* chain = static_cast<JobNode*>(m_ReadyStack->PopChain(share < 1              ? 1
                                                                  : share > kMaxJobShare ? kMaxJobShare
                                                                                         : share,
                                                                  count, JobAheadOffset()));
    if (!chain)
        return kRanNothing;
    if (count == 1)
    {
        JobGroup* group = chain->group;
        return ExecuteJob(chain, 1) && group == awaited ? kCompletedAwaited : kRanJobs;
    }
    m_PendingJobs.fetch_sub(count, std::memory_order_seq_cst);
    HeldJobs& held = t_HeldJobs;
    held.owner = this;
    held.first = chain;
    held.count = count;
    while (JobNode* job = held.first)
    {
        JobGroup* group = job->group;
        uint32_t finished = 0;
        // Jobs of one group in a row; a job that waits hands the rest back,
        // which ends the run.
        do
        {
            held.first = job->Next();
            held.count -= 1;
            RunJobFunction(job);
            ++finished;
            job = held.first;
        } while (job && job->group == group && m_QuitMode.load(std::memory_order_relaxed) != kQuitNow);
        if (FinishJobs(group, finished) && group == awaited)
        {
            // The waiting thread is free to go: the rest is for others.
            ReturnHeldJobs();
            held.owner = nullptr;
            return kCompletedAwaited;
        }
        if (held.first && m_QuitMode.load(std::memory_order_relaxed) == kQuitNow)
            ReturnHeldJobs(); // left for the shutdown to recycle
    }
    held.owner = nullptr;
    return kRanJobs;
}

void JobScheduler::ReturnHeldJobs()
{
    HeldJobs& held = t_HeldJobs;
    JobNode* first = held.first;
    if (!first)
        return;
    JobScheduler* owner = held.owner;
    int count = held.count;
    held.first = nullptr;
    held.count = 0;
    JobNode* last = first;
    while (JobNode* next = last->Next())
        last = next;
    owner->m_PendingJobs.fetch_add(count, std::memory_order_seq_cst);
    owner->m_ReadyStack->PushRange(first, last);
    owner->WakeWorkers(count);
}

void JobScheduler::WakeWorkers(int jobCount)
{
    int n = jobCount < m_ThreadCount ? jobCount : m_ThreadCount;
    if (n > 0)
        m_WakeSemaphore.Release(n);
}

JobGroupHandle JobScheduler::SubmitGroup(JobFunc function, void* userData, JobGroupHandle dependency, int flags)
{
    JobGroup* group = CreateSingleJobGroup(function, userData, dependency);
    return group ? ScheduleGroup(group, flags) : JobGroupHandle();
}

JobGroupHandle JobScheduler::SubmitJobArray(const JobArrayEntry* jobs, int count, JobGroupHandle dependency, int flags)
{
    if (count <= 0)
        return JobGroupHandle();
    JobGroup* group = AllocateJobGroup(count, dependency);
    if (!group)
        return JobGroupHandle();
    const JobArrayEntry* entry = jobs;
    for (JobNode* job = static_cast<JobNode*>(group->state.Load().pointer); job; job = job->Next(), ++entry)
    {
        job->function = entry->function;
        job->userData = entry->userData;
        job->flags = kJobOfArray;
    }
    return ScheduleGroup(group, flags);
}

JobGroupHandle JobScheduler::ScheduleParallelGroup(ParallelJobFunc function, void* userData, int iterations,
                                                   JobFunc completion, JobGroupHandle dependency, int flags)
{
    JobGroup* group = CreateParallelJobGroup(function, userData, iterations, completion, dependency);
    return group ? ScheduleGroup(group, flags) : JobGroupHandle();
}

JobGroupHandle JobScheduler::ScheduleGroup(JobGroup* group, int flags)
{
    TaggedPointer state = group->state.Load();
    if (!state.pointer)
    {
        FreeUnscheduledJobGroup(group);
        return JobGroupHandle();
    }
    // Everything is read before the group becomes visible: it may complete
    // and be reused at once afterwards.
    JobGroupHandle handle{group, state.tag + 2};
    uint32_t remaining = group->remaining.load(std::memory_order_relaxed) & kRemainingMask;
    int jobs = static_cast<int>(group->completion ? remaining - 1 : remaining);
    m_PendingJobs.fetch_add(jobs, std::memory_order_seq_cst);
    group->scheduleFlags = static_cast<uint32_t>(flags);
    if (flags == kJobStartNow)
    {
        JobNode* first = static_cast<JobNode*>(state.pointer);
        JobNode* last = group->lastJob;
        JobGroup* dependency = group->dependencyGroup;
        uint32_t dependencyVersion = group->dependencyVersion;
        group->state.Store(TaggedPointer{nullptr, state.tag + 1});
        if (IsRealDependency(dependency))
            AttachToDependency(dependency, dependencyVersion, first, last);
        else
            m_ReadyStack->PushRange(first, last);
    }
    else
    {
        // Still private: a plain store.
        group->remaining.store(remaining | kGroupQueueOwned, std::memory_order_relaxed);
        m_GroupQueue->Enqueue(group->groupNode);
    }
    WakeWorkers(jobs);
    return handle;
}

void JobScheduler::KickBatch(JobGroup* first, JobGroup* last)
{
    int jobs = 0;
    for (JobGroup* group = first;; group = GroupOfNode(group->groupNode->GetNextNode()))
    {
        jobs += static_cast<int>(group->jobCount);
        if (group == last)
            break;
    }
    m_PendingJobs.fetch_add(jobs, std::memory_order_seq_cst);
    m_GroupQueue->EnqueueRange(first->groupNode, last->groupNode);
    WakeWorkers(jobs);
}

void JobScheduler::AttachToDependency(JobGroup* dependency, uint32_t dependencyVersion, JobNode* first, JobNode* last)
{
    JobGroup* d = dependency;
    uint32_t t = dependencyVersion;
    while (IsRealDependency(d))
    {
        TaggedPointer state = d->state.Load();
        uint32_t v = state.tag;
        if (t == v + 2 && state.pointer)
        {
            // Not started: start it here and place its jobs after ours.
            TaggedPointer expected = state;
            if (d->state.CompareExchange(expected, TaggedPointer{nullptr, v + 1}))
            {
                JobNode* dFirst = static_cast<JobNode*>(state.pointer);
                JobNode* dLast = d->lastJob;
                JobGroup* next = d->dependencyGroup;
                uint32_t nextVersion = d->dependencyVersion;
                // Cannot fail: d cannot complete before its jobs, which this walk holds.
                while (!AddDependents(d, first, last, v + 1))
                {
                }
                first = dFirst;
                last = dLast;
                d = next;
                t = nextVersion;
                continue;
            }
            if (AddDependents(d, first, last, v + 1))
                return;
            break;
        }
        if (t == v + 1 && AddDependents(d, first, last, v)) // running at v
            return;
        break; // done (or it completed meanwhile)
    }
    m_ReadyStack->PushRange(first, last);
}

int JobScheduler::ProcessGroupQueue()
{
    if (m_GroupQueue->IsEmpty())
        return kDequeuedNothing;
    // A queue that has fallen behind its producers is caught up several
    // groups per step: one swap of its contended head for all of them.
    int count = 0;
    LockFreeQueueNode* node = m_GroupQueue->DequeueChain(LockFreeQueue::kMaxChain, count);
    if (!node)
        return kDequeuedNothing;
    if (count == 1)
    {
        // Queue nodes circulate: the node that carries the group is now its node.
        JobGroup* group = GroupOfNode(node);
        group->groupNode = node;
        TaggedPointer state = group->state.Load();
        if (!state.pointer || (state.tag & 1) != 0)
        {
            ReleaseQueueOwnership(group);
            return kDequeuedStartedGroups;
        }
        // A kick that finds the group started meanwhile releases the queue's
        // ownership itself.
        return KickGroup(group, static_cast<JobNode*>(state.pointer), state.tag, kGroupQueueOwned | 1) != 0
                   ? kStartedGroups
                   : kDequeuedStartedGroups;
    }
    // Several groups: each one's jobs go onto the ready stack instead of
    // the first running here, so that no group waits behind another's job.
    int result = kDequeuedStartedGroups;
    for (int i = 0; i < count; ++i)
    {
        LockFreeQueueNode* next = node->GetNextNode();
        JobGroup* group = GroupOfNode(node);
        group->groupNode = node;
        TaggedPointer state = group->state.Load();
        if (state.pointer && (state.tag & 1) == 0 &&
            StartQueuedGroup(group, static_cast<JobNode*>(state.pointer), state.tag))
            result = kStartedGroups;
        ReleaseQueueOwnership(group);
        node = next;
    }
    return result;
}

bool JobScheduler::StartQueuedGroup(JobGroup* group, JobNode* list, uint32_t version)
{
    TaggedPointer expected{list, version};
    if (!group->state.CompareExchange(expected, TaggedPointer{nullptr, version + 1}))
        return false; // started by another thread meanwhile
    JobNode* last = group->lastJob;
    JobGroup* dependency = group->dependencyGroup;
    if (IsRealDependency(dependency))
        AttachToDependency(dependency, group->dependencyVersion, list, last);
    else
        m_ReadyStack->PushRange(list, last);
    return true;
}

void JobScheduler::ReleaseQueueOwnership(JobGroup* group)
{
    uint32_t before = group->remaining.fetch_add(kGroupQueueOwned, std::memory_order_seq_cst);
    if (before != kGroupQueueOwned)
        return; // jobs remain: whoever finishes the last one recycles the group
    // All jobs finished; wait for the completing thread to release the dependents.
    while (group->state.Load().tag & 1)
        CpuPause();
    FreeGroupNode(group->groupNode);
}

int JobScheduler::KickGroup(JobGroup* group, JobNode* list, uint32_t version, uint32_t decrement)
{
    TaggedPointer expected{list, version};
    if (!group->state.CompareExchange(expected, TaggedPointer{nullptr, version + 1}))
    {
        if (decrement & kGroupQueueOwned)
            ReleaseQueueOwnership(group);
        return 0;
    }
    JobNode* last = group->lastJob;
    JobGroup* dependency = group->dependencyGroup;
    if (IsRealDependency(dependency))
    {
        AttachToDependency(dependency, group->dependencyVersion, list, last);
        if (decrement & kGroupQueueOwned)
            ReleaseQueueOwnership(group);
        return 0;
    }
    JobNode* second = list->Next();
    if (second)
        m_ReadyStack->PushRange(second, last);
    ExecuteJob(list, decrement);
    return second ? -1 : 1;
}

bool JobScheduler::ExecuteJob(JobNode* job, uint32_t decrement)
{
    m_PendingJobs.fetch_sub(1, std::memory_order_seq_cst);
    JobGroup* group = job->group;
    RunJobFunction(job);
    return FinishJobs(group, decrement);
}

void JobScheduler::RunJobFunction(JobNode* job)
{
    JobGroup* group = job->group;
    if (IsRealDependency(group->dependencyGroup))
        WaitForDependency(group->dependencyGroup, group->dependencyVersion);

    if (job->flags & kJobCallWithIndex)
    {
        // Every job of a parallel-for calls the function for the indices it
        // claims; a stop that leaves queued jobs unrun ends the claiming too.
        const uint32_t iterations = group->jobCount;
        for (;;)
        {
            const uint32_t index = group->nextIteration.fetch_add(1, std::memory_order_relaxed);
            if (index >= iterations)
                break;
            job->parallelFunction(job->userData, index);
            if (m_QuitMode.load(std::memory_order_relaxed) == kQuitNow)
                break;
        }
    }
    else
        job->function(job->userData);
    FreeJobNode(job);
}

bool JobScheduler::FinishJobs(JobGroup* group, uint32_t decrement)
{
    // Read before the decrement: afterwards another thread may finish the
    // group and reuse it.
    JobFunc completion = group->completion;
    void* completionData = completion ? group->completionData : nullptr;
    uint32_t r = group->remaining.fetch_sub(decrement, std::memory_order_seq_cst) - decrement;
    if (completion && (r & kRemainingMask) == 1)
    {
        completion(completionData);
        r = group->remaining.fetch_sub(1, std::memory_order_seq_cst) - 1;
    }
    else if (r & kRemainingMask)
        return false;
    CompleteGroup(group, r);
    return true;
}

void JobScheduler::CompleteGroup(JobGroup* group, uint32_t remaining)
{
    TaggedPointer state = group->state.Load();
    while (!group->state.CompareExchange(state, TaggedPointer{nullptr, state.tag + 1}))
    {
    }
    // With bit 31 clear nobody else holds the group any more; otherwise the
    // worker that dequeues its node recycles it.
    LockFreeQueueNode* node = remaining == 0 ? group->groupNode : nullptr;
    ReleaseDependents(static_cast<JobNode*>(state.pointer));
    if (node)
        FreeGroupNode(node);
}

void JobScheduler::ReleaseDependents(JobNode* dependents)
{
    JobChain ready, waiters;
    for (JobNode* node = dependents; node;)
    {
        JobNode* next = node->Next();
        if (node->function == WaiterMarker)
        {
            Semaphore* semaphore = static_cast<Semaphore*>(node->userData);
            waiters.Append(node);
            semaphore->Signal();
        }
        else
            ready.Append(node);
        node = next;
    }
    if (ready.first)
    {
        m_ReadyStack->PushRange(ready.first, ready.last);
        WakeWorkers(ready.count);
    }
    if (waiters.first)
        PushJobNodes(waiters.first, waiters.last);
}

bool JobScheduler::IsGroupDone(JobGroup* group, uint32_t version)
{
    if (!IsRealDependency(group))
        return true;
    uint32_t current = group->state.Load().tag;
    return current != version - 2 && current != version - 1;
}

void JobScheduler::WaitForGroup(JobGroup* group, uint32_t version)
{
    WaitUntilDone(group, version, CurrentThread::IsMainThread());
}

void JobScheduler::WaitUntilDone(JobGroup* group, uint32_t version, bool maySleep)
{
    if (!IsRealDependency(group))
        return;
    TaggedPointer state = group->state.Load();
    if (state.tag != version - 2 && state.tag != version - 1)
        return;
    // The group may need the jobs this thread holds.
    ReturnHeldJobs();
    if (state.tag == version - 2 && state.pointer)
    {
        // Nobody started it: start it here and run its first job.
        if (KickGroup(group, static_cast<JobNode*>(state.pointer), state.tag, 1) == 1)
            return;
    }
    // A waiting thread keeps its rounds short: it watches for its group's
    // completion as well as for work.
    IdleSpin idle(kPausesPerSpinRound, false);
    while (group->state.Load().tag == version - 1)
    {
        if (int ran = RunReadyJobs(group))
        {
            if (ran == kCompletedAwaited)
                return;
            idle.Reset();
            continue;
        }
        if (idle.Spin() || !maySleep)
            continue;
        // The main thread sleeps until the group completes.
        if (AttachWaiter(group, version - 1))
            t_WaitSemaphore.WaitForSignal();
    }
}

bool JobScheduler::AttachWaiter(JobGroup* group, uint32_t runningVersion)
{
    JobNode* waiter = AllocateJobNode();
    if (!waiter)
        return false;
    waiter->function = WaiterMarker;
    waiter->userData = &t_WaitSemaphore;
    waiter->flags = 0;
    waiter->group = nullptr;
    if (AddDependents(group, waiter, waiter, runningVersion))
        return true;
    FreeJobNode(waiter); // completed meanwhile
    return false;
}

void JobScheduler::WaitForDependency(JobGroup* dependency, uint32_t version)
{
    WaitUntilDone(dependency, version, false);
}

bool JobScheduler::RunOneQueuedJob()
{
    if (JobNode* job = PopReadyJob())
    {
        ExecuteJob(job, 1);
        return true;
    }
    return ProcessGroupQueue() != kDequeuedNothing;
}

Thread* JobScheduler::GetWorker(int index)
{
    return index >= 0 && index < m_ThreadCount && m_Workers ? &m_Workers[index] : nullptr;
}

void JobScheduler::SetPriority(int priority)
{
    for (int j = 0; j < m_ThreadCount; ++j)
        m_Workers[j].SetPriority(priority);
}

void JobScheduler::Shutdown(int quitMode)
{
    if (m_ShutdownStarted.exchange(true))
        return;
    m_QuitMode.store(quitMode, std::memory_order_seq_cst);
    for (int j = 0; j < m_ThreadCount; ++j)
        m_WakeSemaphore.Release(1);
    for (int j = 0; j < m_ThreadCount; ++j)
        m_Workers[j].WaitForExit(true);
    delete[] m_Workers;
    m_Workers = nullptr;
    RecycleLeftovers();
    // Stale copies of the default dependency must not match the sentinel's
    // next use: move its version on before it goes back to the pool.
    m_Sentinel->isSentinel.store(false, std::memory_order_relaxed);
    m_Sentinel->state.Store(TaggedPointer{nullptr, m_Sentinel->state.Load().tag + 2});
    g_GroupPool->Push(m_Sentinel->groupNode);
    m_Sentinel = nullptr;
    m_DefaultDependency.Clear();
    LockFreeQueue::Destroy(m_GroupQueue);
    LockFreeStack::Destroy(m_ReadyStack);
    m_GroupQueue = nullptr;
    m_ReadyStack = nullptr;
    DestroyJobPools();
}

void JobScheduler::RecycleLeftovers()
{
    // A stop-now shutdown leaves jobs behind. They are not run, but their
    // groups are completed (their completions skipped) so that fences do not
    // hang and every node goes back to its pool.
    while (LockFreeQueueNode* node = m_GroupQueue->Dequeue())
    {
        JobGroup* group = GroupOfNode(node);
        group->groupNode = node;
        TaggedPointer state = group->state.Load();
        if (state.pointer && (state.tag & 1) == 0 &&
            group->state.CompareExchange(state, TaggedPointer{nullptr, state.tag + 2}))
        {
            PushJobNodes(static_cast<JobNode*>(state.pointer), group->lastJob);
            g_GroupPool->Push(node);
            continue;
        }
        ReleaseQueueOwnership(group);
    }
    while (LockFreeNode* n = m_ReadyStack->PopAll())
    {
        while (n)
        {
            JobNode* job = static_cast<JobNode*>(n);
            n = n->GetNext();
            AbandonJob(job);
        }
    }
}

void JobScheduler::AbandonJob(JobNode* job)
{
    m_PendingJobs.fetch_sub(1, std::memory_order_seq_cst);
    JobGroup* group = job->group;
    bool hasCompletion = group->completion != nullptr;
    uint32_t r = group->remaining.fetch_sub(1, std::memory_order_seq_cst) - 1;
    if (hasCompletion && (r & kRemainingMask) == 1)
        r = group->remaining.fetch_sub(1, std::memory_order_seq_cst) - 1;
    if ((r & kRemainingMask) == 0)
        CompleteGroup(group, r); // dependents land on the ready stack and are abandoned in turn
    FreeJobNode(job);
}
