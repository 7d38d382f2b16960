#pragma once

#include "Runtime/Foundation/Jobs/JobScheduler.h"

class LockFreeQueue;
class LockFreeStack;

// The background queue "BackgroundWorker": a second JobScheduler of 16
// lowest-priority threads, and a queue of callbacks that the main thread runs
// once per frame (RunQueuedCallbacks).
class BackgroundJobScheduler
{
public:
    static constexpr int kThreadCount = 16;
    static constexpr size_t kTempAllocatorSize = 0x8000;

    using MainThreadCallback = void (*)(void* userData);

    // Creates the process's background queue (InitializeJobSystem does this);
    // false when it exists already or cannot be made.
    static bool Initialize();
    // Finishes the queued jobs, frees the queue; callbacks still queued are
    // dropped without being called.
    static void Shutdown();

    // Clears the output fence (without waiting for it) and submits one job
    // after dependsOn (empty: no dependency) to the group queue.
    void SubmitJob(JobGroupHandle& fence, JobFunc function, void* userData, JobGroupHandle dependsOn);
    // Queues function(userData) for the main thread; safe from any thread.
    void QueueMainThreadCallback(MainThreadCallback function, void* userData);
    // Main thread, once per frame: runs queued callbacks until the queue is
    // empty, including those queued meanwhile.
    void RunQueuedCallbacks();

    JobScheduler* GetJobScheduler() { return m_Scheduler; }

private:
    BackgroundJobScheduler() = default;
    ~BackgroundJobScheduler() = default;
    void Destroy();

    JobScheduler* m_Scheduler = nullptr;
    LockFreeQueue* m_Callbacks = nullptr;
    LockFreeStack* m_FreeCallbackNodes = nullptr;
};

// The background queue; null before InitializeJobSystem and after
// ShutdownJobSystem.
BackgroundJobScheduler* GetBackgroundJobScheduler();
