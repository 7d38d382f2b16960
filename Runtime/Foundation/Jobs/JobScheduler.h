#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Threads/Semaphore.h"

class Thread;
class LockFreeStack;
class LockFreeQueue;
struct JobGroup;
struct JobNode;

using JobFunc = void (*)(void* userData);
using ParallelJobFunc = void (*)(void* userData, unsigned index);

// A fence: the group and the version that group reaches when it completes.
// An empty handle counts as done.
struct JobGroupHandle
{
    JobGroup* group = nullptr;
    uint32_t version = 0;

    bool IsEmpty() const { return group == nullptr; }
    void Clear()
    {
        group = nullptr;
        version = 0;
    }
};

struct JobArrayEntry
{
    JobFunc function;
    void* userData;
};

// Submission flags.
enum JobSubmitFlags
{
    kJobStartNow = 1,            // start the group at once instead of handing it to the group queue
    kJobNoDefaultDependency = 2, // an empty depends-on stays empty instead of the queue's default
};

// Wake-up counter of the workers: a negative count is the number of sleepers.
class JobSemaphore
{
public:
    explicit JobSemaphore(int32_t maximum) : m_Maximum(maximum) {}

    // Adds n wake-ups, up to the maximum; wakes at most n sleepers.
    void Release(int32_t n);
    // Takes one wake-up, sleeping when there is none.
    void Wait();

    int32_t GetCount() const { return m_Count.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_Count{0};
    int32_t m_Maximum;
    Semaphore m_Semaphore;
};

// A pool of worker threads that runs job groups. Groups and jobs live in
// recycled nodes (global pools shared by every scheduler); ready jobs sit on
// a lock-free stack and groups waiting to be started on a lock-free queue.
// No lock is taken anywhere in the queue.
class JobScheduler
{
public:
    enum QuitMode
    {
        kQuitRunning = 0,
        kQuitNow = 1,      // leave after the job in hand; queued jobs are not run
        kQuitWhenIdle = 2, // run everything queued, then leave
    };

    JobScheduler(int threadCount, size_t tempAllocatorSize, int firstProcessor, int flags, const char* queueName,
                 const char* threadName);
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // One job in a new group. flags 1 starts it at once; 0 queues it.
    JobGroupHandle SubmitGroup(JobFunc function, void* userData, JobGroupHandle dependency, int flags);
    // A group of count jobs.
    JobGroupHandle SubmitJobArray(const JobArrayEntry* jobs, int count, JobGroupHandle dependency, int flags);
    // iterations jobs called with the indices 0..iterations-1, then the
    // completion (when given) once with the same user data.
    JobGroupHandle ScheduleParallelGroup(ParallelJobFunc function, void* userData, int iterations, JobFunc completion,
                                         JobGroupHandle dependency, int flags);
    JobGroupHandle ScheduleGroup(JobGroup* group, int flags);
    // Publishes a chain of groups built by a batch in one step.
    void KickBatch(JobGroup* first, JobGroup* last);

    // Waits until the group reaches the version, running other jobs
    // meanwhile. Only the main thread sleeps; other threads spin.
    void WaitForGroup(JobGroup* group, uint32_t version);
    static bool IsGroupDone(JobGroup* group, uint32_t version);

    // Runs one ready job, or else does one step of the group queue; false
    // when there was nothing to take.
    bool RunOneQueuedJob();

    void SetPriority(int priority);
    // Stops the workers; only the first call acts.
    void Shutdown(int quitMode);
    // Shutdown(kQuitNow); the scheduler must not be used afterwards.
    void Destroy();

    JobGroupHandle GetDefaultDependency() const { return m_DefaultDependency; }
    int GetThreadCount() const { return m_ThreadCount; }
    const char* GetQueueName() const { return m_QueueName; }
    const char* GetThreadName() const { return m_ThreadName; }
    Thread* GetWorker(int index);

    // Counters for diagnostics and tests.
    int32_t GetPendingJobCount() const { return m_PendingJobs.load(std::memory_order_relaxed); }

private:
    static void* WorkerEntry(void* scheduler);
    void WorkerLoop();
    JobNode* PopReadyJob();
    // What a look at the group queue did: dequeued nothing, dequeued only
    // groups that were started meanwhile, or started at least one group.
    enum
    {
        kDequeuedNothing = 0,
        kDequeuedStartedGroups = 1,
        kStartedGroups = 2
    };
    int ProcessGroupQueue();
    bool StartQueuedGroup(JobGroup* group, JobNode* list, uint32_t version);
    int KickGroup(JobGroup* group, JobNode* list, uint32_t version, uint32_t decrement);
    bool ExecuteJob(JobNode* job, uint32_t decrement);
    // Takes ready jobs (several while many are pending) and runs them.
    enum RunResult
    {
        kRanNothing = 0,
        kRanJobs = 1,
        kCompletedAwaited = 2, // one of them completed the awaited group
    };
    // A ready job or a queued group is waiting for a worker.
    bool HasQueuedWork() const;
    int RunReadyJobs(JobGroup* awaited);
    static void ReturnHeldJobs();
    void RunJobFunction(JobNode* job);
    bool FinishJobs(JobGroup* group, uint32_t decrement);
    void CompleteGroup(JobGroup* group, uint32_t remaining);
    void ReleaseDependents(JobNode* dependents);
    void AttachToDependency(JobGroup* dependency, uint32_t dependencyVersion, JobNode* first, JobNode* last);
    void ReleaseQueueOwnership(JobGroup* group);
    void WaitUntilDone(JobGroup* group, uint32_t version, bool maySleep);
    bool AttachWaiter(JobGroup* group, uint32_t runningVersion);
    void WaitForDependency(JobGroup* dependency, uint32_t version);
    void WakeWorkers(int jobCount);
    void RecycleLeftovers();
    void AbandonJob(JobNode* job);

    LockFreeStack* m_ReadyStack = nullptr;
    LockFreeQueue* m_GroupQueue = nullptr;
    JobGroup* m_Sentinel = nullptr;
    JobGroupHandle m_DefaultDependency;
    int m_ThreadCount;
    Thread* m_Workers = nullptr;
    JobSemaphore m_WakeSemaphore;
    alignas(64) std::atomic<int32_t> m_PendingJobs{0};
    alignas(64) std::atomic<int32_t> m_ActiveWorkers{0};
    std::atomic<int> m_QuitMode{kQuitRunning};
    std::atomic<bool> m_ShutdownStarted{false};
    const char* m_QueueName;
    const char* m_ThreadName;
    uint8_t m_Flag;
};

// The global pools of groups and job nodes, shared by every scheduler. Each
// scheduler holds them while it runs, and each CreateJobPools holds them
// until its DestroyJobPools; they are freed when the last hold goes.
void CreateJobPools();
void DestroyJobPools();
