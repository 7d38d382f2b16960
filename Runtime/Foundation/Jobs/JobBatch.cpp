/*
 * Chains privately built job groups and hands the chain to the scheduler in one enqueue, and
 * gathers the fences of several parallel jobs behind a single holder. In a batch, each submission
 * builds a group, links it behind the previous one and returns its fence; a kick publishes the
 * chain and starts an empty one. If no group can be built, the job runs on the calling thread
 * before the submission returns. A fence array goes through Begin, additions and Close in that
 * order, and its block is freed by Close when empty, otherwise by a clean-up job.
 */
#include "Runtime/Foundation/Jobs/JobBatch.h"

#include <new>

#include "Runtime/Foundation/Jobs/JobGroup.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"

namespace
{
// A holder refers to an open fence array when its version is this value:
// real fences always carry even versions.
constexpr uint32_t kOpenFenceArrayVersion = 1;

JobFenceArray* ArrayOfHolder(const JobGroupHandle& holder)
{
    return JobFenceArray::IsOpen(holder) ? reinterpret_cast<JobFenceArray*>(holder.group) : nullptr;
}

void FenceArrayCleanupJob(void* userData)
{
    JobFenceArray* array = static_cast<JobFenceArray*>(userData);
    JobGroupHandle* fences = array->Fences();
    for (uint32_t i = 0; i < array->count; ++i)
        WaitForJobGroupNoClear(fences[i]);
    // Freed last: the fences waited for above lie inside this block.
    LabelFree(array, kMemTempJobAlloc);
}
} // namespace

// ---------------------------------------------------------------------------
// Batches

JobSubmitBatch::JobSubmitBatch(int flags, int maximumJobs) : m_MaximumJobs(maximumJobs)
{
    JobScheduler* scheduler = GetJobScheduler();
    if (scheduler && !(flags & kJobNoDefaultDependency))
        m_Dependency = scheduler->GetDefaultDependency();
    if (m_MaximumJobs == kKickPerWorker)
    {
        // With no workers the limit becomes 1, so each collected job is kicked at once.
        int workers = GetJobWorkerCount();
        m_MaximumJobs = workers > 1 ? workers : 1;
    }
}

void JobSubmitBatch::SubmitJobAfter(JobGroupHandle& fence, JobFunc function, void* userData, JobGroupHandle dependsOn)
{
    if (!fence.IsEmpty())
        WaitForJobGroup(fence);
    JobGroup* group = nullptr;
    if (GetJobScheduler())
        group = CreateSingleJobGroup(function, userData, dependsOn.IsEmpty() ? m_Dependency : dependsOn);
    if (!group)
    {
        // No job system (or no memory): the job runs here.
        WaitForJobGroupNoClear(dependsOn);
        function(userData);
        return;
    }
    Collect(group, fence, 1);
}

void JobSubmitBatch::SubmitParallelJobAfter(JobGroupHandle& fence, ParallelJobFunc function, void* userData,
                                            int iterations, JobFunc completion, JobGroupHandle dependsOn)
{
    if (!fence.IsEmpty())
        WaitForJobGroup(fence);
    // With no iterations, neither the function nor the completion is called.
    if (iterations <= 0)
        return;
    JobGroup* group = nullptr;
    if (GetJobScheduler())
        group = CreateParallelJobGroup(function, userData, iterations, completion,
                                       dependsOn.IsEmpty() ? m_Dependency : dependsOn);
    // The group is also null above kMaxJobIterations, so such a job runs here as a plain loop,
    // with its completion after the last index.
    if (!group)
    {
        WaitForJobGroupNoClear(dependsOn);
        for (int i = 0; i < iterations; ++i)
            function(userData, static_cast<unsigned>(i));
        if (completion)
            completion(userData);
        return;
    }
    Collect(group, fence, iterations);
}

void JobSubmitBatch::Collect(JobGroup* group, JobGroupHandle& fence, int jobCount)
{
    // The fence holds the version the group will have when complete: a group at version 4 runs at
    // 5 and gives a fence of 6. A wait may finish the group before the kick, but the queue's
    // ownership bit keeps it from being recycled, so the chain stays intact.
    fence = PrepareBatchGroup(group, m_LastGroup);
    if (!m_FirstGroup)
        m_FirstGroup = group;
    m_LastGroup = group;
    m_CollectedJobs += jobCount;
    // Iterations count, not groups: with a maximum of 8, two parallel jobs of 5 iterations kick at
    // 10, after the second.
    if (m_MaximumJobs != kNeverKick && m_CollectedJobs >= m_MaximumJobs && m_CollectedJobs > 0)
        KickJobs();
}

void JobSubmitBatch::KickJobs()
{
    if (m_FirstGroup && m_CollectedJobs > 0)
    {
        if (JobScheduler* scheduler = GetJobScheduler())
            scheduler->KickBatch(m_FirstGroup, m_LastGroup);
    }
    // Once kicked, a group may finish and be reused at any moment, so the next submission must not
    // link to it.
    m_FirstGroup = m_LastGroup = nullptr;
    m_CollectedJobs = 0;
}

// ---------------------------------------------------------------------------
// Fence arrays

bool JobFenceArray::IsOpen(const JobGroupHandle& holder)
{
    return holder.group && holder.version == kOpenFenceArrayVersion;
}

void JobFenceArray::Begin(JobGroupHandle& holder, int capacity)
{
    // An open holder points to an array, not a group, so it must become a real fence before the
    // wait below.
    if (IsOpen(holder))
        Close(holder, 0);
    if (!holder.IsEmpty())
        WaitForJobGroup(holder);
    if (capacity <= 0)
        return;
    size_t size = sizeof(JobFenceArray) + sizeof(JobGroupHandle) * static_cast<size_t>(capacity);
    void* block = LabelAlloc(size, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__);
    if (!block)
        return;
    JobFenceArray* array = new (block) JobFenceArray{static_cast<uint32_t>(capacity), 0, 0};
    JobGroupHandle* fences = array->Fences();
    for (int i = 0; i < capacity; ++i)
        new (&fences[i]) JobGroupHandle();
    holder.group = reinterpret_cast<JobGroup*>(array);
    holder.version = kOpenFenceArrayVersion;
}

bool JobFenceArray::AddParallelJobAfter(JobGroupHandle& holder, ParallelJobFunc function, void* userData,
                                        int iterations, JobGroupHandle dependsOn, JobFunc completion, int flags)
{
    JobFenceArray* array = ArrayOfHolder(holder);
    if (!array || array->count >= array->capacity)
    {
        ErrorString("JobFenceArray: no room for another fence");
        return false;
    }
    JobGroupHandle& fence = array->Fences()[array->count];
    // The fence is written straight into the block, which therefore has to outlive every job
    // added.
    SubmitParallelJobAfter(fence, function, userData, iterations, completion, dependsOn, flags);
    array->count += 1;
    return true;
}

void JobFenceArray::Close(JobGroupHandle& holder, int flags)
{
    JobFenceArray* array = ArrayOfHolder(holder);
    if (!array)
        return;
    // Cleared before the submission below reuses the holder as its fence, so the array's address
    // is not taken for a group.
    holder.Clear();
    array->closed = 1;
    if (array->count == 0)
    {
        LabelFree(array, kMemTempJobAlloc);
        return;
    }
    // Jobs are independent of each other, so waiting for the first fence
    // before the clean-up starts saves the clean-up a wait of its own.
    SubmitJobAfter(holder, FenceArrayCleanupJob, array, array->Fences()[0], flags);
}
