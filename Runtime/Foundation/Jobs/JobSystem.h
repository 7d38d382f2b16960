#pragma once

#include "Runtime/Foundation/Jobs/JobScheduler.h"

// The main job queue "Sorvi Job System" and the free functions that submit to
// it. Every submission that writes an output fence first waits for and clears
// a group the fence still holds. Flag kJobNoDefaultDependency keeps an empty
// depends-on empty; flag kJobStartNow starts the group at once instead of
// handing it to the group queue.
//
// Without a job system (before InitializeJobSystem or after
// ShutdownJobSystem) submissions run their jobs on the calling thread at once
// and leave the fence empty.

constexpr size_t kMainJobQueueTempAllocatorSize = 0x40000;
constexpr int kMaxMainJobWorkers = 128;

void SubmitJob(JobGroupHandle& fence, JobFunc function, void* userData, int flags = 0);
void SubmitJobAfter(JobGroupHandle& fence, JobFunc function, void* userData, JobGroupHandle dependsOn, int flags = 0);
// count 0 does nothing, not even to the fence.
void SubmitJobArray(JobGroupHandle& fence, const JobArrayEntry* jobs, int count, int flags = 0);
void SubmitJobArrayAfter(JobGroupHandle& fence, const JobArrayEntry* jobs, int count, JobGroupHandle dependsOn,
                         int flags = 0);
// iterations calls of function(userData, index), then completion(userData)
// once when given; the fence is done after the completion returned.
void SubmitParallelJob(JobGroupHandle& fence, ParallelJobFunc function, void* userData, int iterations,
                       JobFunc completion, int flags = 0);
void SubmitParallelJobAfter(JobGroupHandle& fence, ParallelJobFunc function, void* userData, int iterations,
                            JobFunc completion, JobGroupHandle dependsOn, int flags = 0);

// Waits (running queued jobs meanwhile) and clears the fence.
void WaitForJobGroup(JobGroupHandle& fence);
void WaitForJobGroupNoClear(const JobGroupHandle& fence);
bool IsJobGroupDone(const JobGroupHandle& fence);

JobScheduler* GetJobScheduler();
bool IsJobSystemCreated();
// Worker threads of the main queue; 0 without a job system.
int GetJobWorkerCount();
// Runs one queued job on the calling thread; false when there was none (or
// no job system).
bool RunOneQueuedJob();

// Workers of the main queue: logical processors minus one for an automatic
// count (-1), clamped to 1..128.
int CalculateMainJobWorkerCount(int requestedCount, int processorCount);
// Creates the pools, the main queue (workers from the logical processor
// count, or from processorCount when it is given) and the background queue.
void InitializeJobSystem();
void InitializeJobSystem(int processorCount);
// Destroys the background queue, stops the main queue (queued jobs are not
// run) and frees the pools.
void ShutdownJobSystem();
