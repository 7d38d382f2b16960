#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Persistence/Shared/PreloadClock.h"
#include "Runtime/Persistence/Preload/AsyncOperation.h"

class Object;

// Services of higher subsystems the loading steps consult, one seam per
// subsystem that installs it; without it (the null implementation's answers) the
// service does not exist (no asynchronous uploads, no procedural-material
// system).

// Asynchronous upload manager: per-step scheduling, the fence of an object's
// pending upload (0 when none) and whether a fence completed.
class PreloadUploadInterface
{
public:
    virtual void ScheduleUploads() = 0;
    virtual uint64_t GetUploadFence(Object*) = 0;
    virtual bool IsUploadFenceDone(uint64_t) = 0;

protected:
    ~PreloadUploadInterface() = default;
};

class NullPreloadUploadInterface final : public PreloadUploadInterface
{
public:
    void ScheduleUploads() override {}
    uint64_t GetUploadFence(Object*) override { return 0; }
    bool IsUploadFenceDone(uint64_t) override { return true; }
};

Seam<PreloadUploadInterface>& PreloadUploadSeam();

// Procedural-material system: exists, load counter, busy query, update.
class PreloadSubstanceInterface
{
public:
    virtual bool SubstanceSystemExists() = 0;
    virtual void IncrementSubstanceLoadCounter() = 0;
    virtual bool IsSubstanceSystemBusy() = 0;
    virtual void UpdateSubstanceSystem(bool) = 0;

protected:
    ~PreloadSubstanceInterface() = default;
};

class NullPreloadSubstanceInterface final : public PreloadSubstanceInterface
{
public:
    bool SubstanceSystemExists() override { return false; }
    void IncrementSubstanceLoadCounter() override {}
    bool IsSubstanceSystemBusy() override { return false; }
    void UpdateSubstanceSystem(bool) override {}
};

Seam<PreloadSubstanceInterface>& PreloadSubstanceSeam();
// The procedural-material system exists and is busy.
bool IsSubstanceSystemBusyLoading();

// Mode bits of UpdatePreloadingSingleStep.
enum PreloadStepMode : uint32_t
{
    // Do not start the preload thread.
    kPreloadStepDoNotStartThread = 1,
    // With bit 0 or this bit: finish an operation even when it refuses activation.
    kPreloadStepForceActivation = 2,
};

// The one queue of asynchronous operations and its "SorviPreload" thread.
// Threaded parts run one at a time, highest priority first (earliest queued
// among equals); main-thread parts and integrations follow the order in which
// the threaded parts started.
class PreloadQueue
{
public:
    PreloadQueue();
    ~PreloadQueue();
    PreloadQueue(const PreloadQueue&) = delete;
    PreloadQueue& operator=(const PreloadQueue&) = delete;

    // Takes a reference on the operation and queues it.
    void AddToQueue(AsyncOperation* operation);
    // The player-loop phase: main-thread steps within the priority's budget.
    void UpdateTimeSlice();
    // One main-thread step of the first started operation; true when an
    // operation was completed.
    bool UpdatePreloadingSingleStep(uint32_t mode, int32_t budgetMs);
    // Runs every operation to its end. With leaveForQuit, once a quit is
    // asked (the quit-request seam) the wait ends when only queued operations
    // that need not complete are left: what was started, and what must
    // complete (a synchronous scene load), is finished first, so no object is
    // left half made. Without it everything is run, quit or not.
    void WaitForAllAsyncOperationsToComplete(bool leaveForQuit = false);
    bool IsLoadingAnything();
    // At quit: ends the thread after the started operations and releases the
    // queued ones without running them. While a quit is asked the thread
    // starts only operations that must complete (any, while a wait without
    // leaveForQuit runs); the others wait for the quit, or for the frames
    // after it when the quit is refused.
    void Stop();

    // The background loading priority: the thread's priority (0 lowest, 1
    // below normal, 2 normal, 4 high), which also picks the per-frame budget.
    int32_t GetPriority() const { return m_Thread.GetPriority(); }
    void SetPriority(int32_t priority) { m_Thread.SetPriority(priority); }
    // Milliseconds of main-thread loading per frame for a priority.
    static int32_t GetTimeBudgetForPriority(int32_t priority);

    bool IsThreadRunning() const { return m_Thread.IsRunning(); }
    // Pauses WaitForAllAsyncOperationsToComplete has taken for the thread.
    uint32_t GetWaitPauseCount() const { return m_WaitPauses; }

private:
    static void* ThreadEntry(void* self);
    void ThreadLoop();
    // Moves the next operation from the queue to the processing list (with
    // mustCompleteOnly, the next of those that must complete); null when there
    // is none.
    AsyncOperation* TakeNextOperation(bool mustCompleteOnly);
    // Nothing is started and nothing queued must complete: a quit may leave
    // the queue as it is.
    bool OnlyLeavableOperationsLeft();

    Thread m_Thread;
    Semaphore* m_QueueSemaphore;
    // Holds the thread after an operation that must be integrated first.
    Event m_IntegrationEvent;
    // Signalled by the thread when an operation's threaded part is done, so
    // that a main thread waiting for the queue wakes before its pause ends.
    Semaphore m_ProgressSemaphore;
    CriticalSection m_QueueLock;
    // Taken and released by the thread once per iteration.
    CriticalSection m_PauseLock;
    DynamicArray<AsyncOperation*> m_Queue{kMemDynamicArray};
    DynamicArray<AsyncOperation*> m_ProcessingList{kMemDynamicArray};
    // The scripting domain the thread attaches to.
    void* m_ScriptingDomain = nullptr;
    uint32_t m_WaitPauses = 0;
    // Waits running that must see every operation done.
    std::atomic<int32_t> m_WaitsForEverything{0};
};

// The process's queue, created on first use.
PreloadQueue& GetPreloadQueue();
// Stops and destroys the queue (shut-down and tests); a later GetPreloadQueue
// makes a new one.
void DestroyPreloadQueue();
