#pragma once

#include <cstdint>

#include "Runtime/Foundation/Jobs/JobScheduler.h"

// Collects submissions to the main queue and publishes them in one step. A
// batch belongs to one thread. Fences of collected jobs are valid at once:
// waiting on one before the kick runs it on the waiting thread.
class JobSubmitBatch
{
public:
    static constexpr int kNeverKick = -1;
    static constexpr int kKickPerWorker = -2; // kick after as many jobs as the main queue has workers

    // flags: kJobNoDefaultDependency leaves submissions without a dependency
    // when they name none. maximumJobs: kick automatically once this many
    // jobs were collected.
    JobSubmitBatch(int flags, int maximumJobs);
    ~JobSubmitBatch() { KickJobs(); }
    JobSubmitBatch(const JobSubmitBatch&) = delete;
    JobSubmitBatch& operator=(const JobSubmitBatch&) = delete;

    void SubmitJobAfter(JobGroupHandle& fence, JobFunc function, void* userData, JobGroupHandle dependsOn);
    void SubmitParallelJobAfter(JobGroupHandle& fence, ParallelJobFunc function, void* userData, int iterations,
                                JobFunc completion, JobGroupHandle dependsOn);
    // Publishes what was collected; nothing when the batch is empty.
    void KickJobs();

    int GetCollectedJobCount() const { return m_CollectedJobs; }
    int GetMaximumJobs() const { return m_MaximumJobs; }

private:
    void Collect(JobGroup* group, JobGroupHandle& fence, int jobCount);

    JobGroup* m_FirstGroup = nullptr;
    JobGroup* m_LastGroup = nullptr;
    JobGroupHandle m_Dependency;
    int m_MaximumJobs;
    int m_CollectedJobs = 0;
};

// Gathers the fences of many parallel jobs behind one fence. The caller owns
// a JobGroupHandle-sized holder: while the array is filled it refers to the
// array's block; after Close it is the fence of a clean-up job that waits for
// every fence added and frees the block.
struct alignas(16) JobFenceArray
{
    uint32_t capacity;
    uint32_t count;
    uint32_t closed;

    JobGroupHandle* Fences() { return reinterpret_cast<JobGroupHandle*>(this + 1); }

    // A holder that still holds something is first waited for and cleared.
    // Capacity 0 leaves the holder empty.
    static void Begin(JobGroupHandle& holder, int capacity);
    // Submits a parallel job (SubmitParallelJobAfter) into the next fence of
    // the array; false, submitting nothing, when the holder has no open array
    // or the array is full.
    static bool AddParallelJobAfter(JobGroupHandle& holder, ParallelJobFunc function, void* userData, int iterations,
                                    JobGroupHandle dependsOn, JobFunc completion, int flags);
    // Turns the holder into the fence of the clean-up job; nothing when the
    // holder has no open array.
    static void Close(JobGroupHandle& holder, int flags);
    // True while the holder refers to an array being filled.
    static bool IsOpen(const JobGroupHandle& holder);
};
