/*
 * Routes job submissions to one process-wide scheduler, or runs them on the calling thread when
 * there is none. The forms without a dependency forward to the After forms with an empty handle.
 * Those settle the output fence, then either run the work inline after the dependency or hand it
 * to the scheduler, whose returned handle becomes the new fence. g_JobScheduler selects between
 * the two paths; it is a plain pointer, so start-up and shut-down must be ordered against
 * submissions by the caller.
 */
#include "Runtime/Foundation/Jobs/JobSystem.h"

#include <unistd.h>

#include "Runtime/Foundation/Jobs/BackgroundJobScheduler.h"
#include "Runtime/Foundation/Jobs/JobGroup.h"

namespace
{
const char kMainQueueName[] = "Sorvi Job System";
const char kWorkerThreadName[] = "Worker Thread";

JobScheduler* g_JobScheduler = nullptr;

// Logical processors of the machine as the system reports them.
int QueryLogicalProcessorCount()
{
    // sysconf returns -1 on failure; falling back to 1 keeps the worker calculation on a usable
    // count.
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}

// Without a job system the work is done here and now.
void RunParallelInline(ParallelJobFunc function, void* userData, int iterations, JobFunc completion)
{
    if (iterations <= 0)
        return;
    for (int i = 0; i < iterations; ++i)
        function(userData, static_cast<unsigned>(i));
    if (completion)
        completion(userData);
}

// An empty depends-on means the queue's default dependency unless the
// caller asked for none.
JobGroupHandle ResolveDependency(JobScheduler* scheduler, JobGroupHandle dependsOn, int flags)
{
    // With flags 0 an empty handle becomes the default dependency; a non-empty one passes through
    // whatever the flags are.
    if (!dependsOn.IsEmpty() || (flags & kJobNoDefaultDependency))
        return dependsOn;
    return scheduler->GetDefaultDependency();
}

int SchedulingFlags(int flags)
{
    // ResolveDependency has already acted on this bit, so it is masked out before the scheduler
    // sees the flags; the other bits pass unchanged.
    return flags & ~kJobNoDefaultDependency;
}

void ClearFence(JobGroupHandle& fence)
{
    if (!fence.IsEmpty())
        WaitForJobGroup(fence);
}
} // namespace

void SubmitJob(JobGroupHandle& fence, JobFunc function, void* userData, int flags)
{
    SubmitJobAfter(fence, function, userData, JobGroupHandle(), flags);
}

void SubmitJobAfter(JobGroupHandle& fence, JobFunc function, void* userData, JobGroupHandle dependsOn, int flags)
{
    // The wait has to come before the fence is overwritten, or the caller would lose its handle to
    // the earlier group. dependsOn is a copy, so passing the same handle as fence and dependency
    // still works after the clear.
    ClearFence(fence);
    if (!g_JobScheduler)
    {
        WaitForJobGroupNoClear(dependsOn);
        function(userData);
        return;
    }
    fence = g_JobScheduler->SubmitGroup(function, userData, ResolveDependency(g_JobScheduler, dependsOn, flags),
                                        SchedulingFlags(flags));
}

void SubmitJobArray(JobGroupHandle& fence, const JobArrayEntry* jobs, int count, int flags)
{
    SubmitJobArrayAfter(fence, jobs, count, JobGroupHandle(), flags);
}

void SubmitJobArrayAfter(JobGroupHandle& fence, const JobArrayEntry* jobs, int count, JobGroupHandle dependsOn,
                         int flags)
{
    // Tested before ClearFence, so an empty array leaves an earlier group in the fence, still
    // unfinished perhaps.
    if (count <= 0)
        return;
    ClearFence(fence);
    if (!g_JobScheduler)
    {
        WaitForJobGroupNoClear(dependsOn);
        for (int i = 0; i < count; ++i)
            jobs[i].function(jobs[i].userData);
        return;
    }
    fence = g_JobScheduler->SubmitJobArray(jobs, count, ResolveDependency(g_JobScheduler, dependsOn, flags),
                                           SchedulingFlags(flags));
}

void SubmitParallelJob(JobGroupHandle& fence, ParallelJobFunc function, void* userData, int iterations,
                       JobFunc completion, int flags)
{
    SubmitParallelJobAfter(fence, function, userData, iterations, completion, JobGroupHandle(), flags);
}

void SubmitParallelJobAfter(JobGroupHandle& fence, ParallelJobFunc function, void* userData, int iterations,
                            JobFunc completion, JobGroupHandle dependsOn, int flags)
{
    ClearFence(fence);
    // Unlike the empty array above, zero iterations still wait for and clear the old fence. The
    // completion is not called.
    if (iterations <= 0)
        return;
    // More than kMaxJobIterations iterations run on the calling thread even when a scheduler
    // exists. The wait for dependsOn then keeps the order the queue would have kept, and the fence
    // stays empty, which IsJobGroupDone reports as done.
    if (!g_JobScheduler || iterations > kMaxJobIterations)
    {
        WaitForJobGroupNoClear(dependsOn);
        RunParallelInline(function, userData, iterations, completion);
        return;
    }
    fence = g_JobScheduler->ScheduleParallelGroup(function, userData, iterations, completion,
                                                  ResolveDependency(g_JobScheduler, dependsOn, flags),
                                                  SchedulingFlags(flags));
}

void WaitForJobGroup(JobGroupHandle& fence)
{
    WaitForJobGroupNoClear(fence);
    fence.Clear();
}

void WaitForJobGroupNoClear(const JobGroupHandle& fence)
{
    if (fence.IsEmpty())
        return;
    if (g_JobScheduler)
        g_JobScheduler->WaitForGroup(fence.group, fence.version);
}

bool IsJobGroupDone(const JobGroupHandle& fence)
{
    return fence.IsEmpty() || JobScheduler::IsGroupDone(fence.group, fence.version);
}

JobScheduler* GetJobScheduler()
{
    return g_JobScheduler;
}

bool IsJobSystemCreated()
{
    return g_JobScheduler != nullptr;
}

int GetJobWorkerCount()
{
    return g_JobScheduler ? g_JobScheduler->GetThreadCount() : 0;
}

bool RunOneQueuedJob()
{
    return g_JobScheduler && g_JobScheduler->RunOneQueuedJob();
}

int CalculateMainJobWorkerCount(int requestedCount, int processorCount)
{
    // With 8 processors, -1 gives 7 workers; with 1 processor it gives 0, which is raised to 1. A
    // request for 200 is cut to 128.
    int count = requestedCount == -1 ? processorCount - 1 : requestedCount;
    if (count < 1)
        return 1;
    return count > kMaxMainJobWorkers ? kMaxMainJobWorkers : count;
}

void InitializeJobSystem()
{
    InitializeJobSystem(QueryLogicalProcessorCount());
}

namespace
{
void InitializeMainJobScheduler(int workerCount, int processorCount)
{
    g_JobScheduler = new JobScheduler(CalculateMainJobWorkerCount(workerCount, processorCount),
                                      kMainJobQueueTempAllocatorSize, -1, 3, kMainQueueName, kWorkerThreadName);
}
} // namespace

void InitializeJobSystem(int processorCount)
{
    // A second call changes nothing, so its processorCount is ignored while a job system exists.
    if (g_JobScheduler)
        return;
    // The pools are created first and destroyed last; ShutdownJobSystem undoes these three steps
    // in reverse order.
    CreateJobPools();
    InitializeMainJobScheduler(-1, processorCount);
    BackgroundJobScheduler::Initialize();
}

void ShutdownJobSystem()
{
    if (!g_JobScheduler)
        return;
    BackgroundJobScheduler::Shutdown();
    // The workers run what is still queued before they stop: a job queued
    // during the shut-down (a download's deferred release, say) is work
    // that must not be lost. A job still running may submit or wait.
    g_JobScheduler->Shutdown(JobScheduler::kQuitWhenIdle);
    g_JobScheduler->Destroy();
    // The global stays set through Shutdown and Destroy because jobs still running may submit
    // through it. It is reset before the delete, so nothing can reach the scheduler through it
    // during destruction.
    JobScheduler* scheduler = g_JobScheduler;
    g_JobScheduler = nullptr;
    delete scheduler;
    DestroyJobPools();
}
