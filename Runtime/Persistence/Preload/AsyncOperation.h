#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"

class Object;

// The script-visible asynchronous operation, and the base of every queued load
// or unload. Its threaded part (Perform) runs on the
// "SorviPreload" thread; its main-thread part (UpdatePreloading, then
// IntegrateMainThread) runs inside the player loop's loading budget. The
// operation is reference counted: its creator holds one reference and the
// preload queue one more from submission to completion. Operations are made
// with NewRefCounted; the last release frees them under that label.
// Operations made outside the queue (a web request's) run no threaded part.
class AsyncOperation : public RefCounted
{
public:
    // Resumes whoever waits for the operation (a coroutine) with the object
    // it named, and frees that waiter's user data.
    using CompletionCallback = void (*)(Object* object, void* userData);
    using ReleaseCallback = void (*)(void* userData);

    enum State : int32_t
    {
        kStateRunning = 0,      // queued, or its threaded part running
        kStateThreadedDone = 1, // threaded part done
        kStateComplete = 2,     // integrated
    };

    explicit AsyncOperation(MemoryLabel label) : RefCounted(label) {}

    // Virtual operations, in slot order.
    ~AsyncOperation() override;
    virtual bool IsDone() const { return GetState() == kStateComplete; }
    virtual float GetProgress() const { return m_Progress.load(std::memory_order_relaxed); }
    virtual int32_t GetPriority() const { return m_Priority.load(std::memory_order_relaxed); }
    virtual void SetPriority(int32_t priority) { m_Priority.store(priority, std::memory_order_relaxed); }
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool allow) { (void)allow; }
    // Drops one reference; the last one destroys the operation.
    virtual void Release() { RefCounted::Release(); }
    virtual void ReportTiming(float threadedMs, float integrationMs, float mainThreadMs, float totalMs);
    // The threaded part; an operation that is never queued has none.
    virtual void Perform() {}
    // One main-thread step within the budget; true once the step work is done.
    virtual bool UpdatePreloading(int32_t budgetMs);
    virtual void IntegrateMainThread() {}
    virtual bool MustCompleteNextFrame() { return false; }
    // True lets the preload thread start the next operation as soon as this
    // one's threaded part ends; false holds it until this one is integrated.
    virtual bool CanProceedWithoutIntegration() { return true; }
    virtual String GetDebugName() { return String(); }

    // Stores the completion callback, the object's instance id (0 for none),
    // the user data and the release callback. Four nulls detach the waiter.
    void SetCoroutineCallback(CompletionCallback completion, Object* object, void* userData, ReleaseCallback release);
    // The same by the target's instance id (0 for none).
    void SetCompletionCallback(CompletionCallback completion, ReleaseCallback release, void* userData,
                               int32_t targetInstanceID);
    // A set completion callback marks a pending completion.
    bool HasPendingCompletion() const { return m_CompletionCallback != nullptr; }

    // Finishes an operation that is never queued: progress 1, then state 1,
    // then state 2.
    void MarkDone();

    int32_t GetState() const { return m_State.load(std::memory_order_seq_cst); }
    // Publishes a new state with a full fence before the store.
    void SetState(int32_t state);

    // Bookkeeping of the preload queue, in performance-counter ticks.
    int64_t GetStartTime() const { return m_StartTime; }
    void SetStartTime(int64_t ticks) { m_StartTime = ticks; }
    int64_t GetMainThreadTime() const { return m_MainThreadTime; }
    void AddMainThreadTime(int64_t ticks) { m_MainThreadTime += ticks; }
    int64_t GetThreadedTime() const { return m_ThreadedTime; }
    void SetThreadedTime(int64_t ticks) { m_ThreadedTime = ticks; }

    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }

protected:
    friend void InvokeCompletionCallback(AsyncOperation& operation);
    friend void DiscardCompletionCallback(AsyncOperation& operation);

    CompletionCallback m_CompletionCallback = nullptr;
    ReleaseCallback m_ReleaseCallback = nullptr;
    void* m_UserData = nullptr;
    int32_t m_CallbackObjectInstanceID = 0;
    std::atomic<int32_t> m_State{kStateRunning};
    int64_t m_StartTime = 0;
    int64_t m_MainThreadTime = 0;
    int64_t m_ThreadedTime = 0;
    std::atomic<int32_t> m_Priority{0};
    // Written by the threaded part's progress record, read by scripts on
    // the main thread while it runs.
    std::atomic<float> m_Progress{0.0f};
};

// Run once when an operation completes: clears the completion callback (so a
// callback cannot run it twice), resolves the stored instance id and, when an
// object results, calls the completion callback with it; then runs the release
// callback. Nothing happens when no completion is pending.
void InvokeCompletionCallback(AsyncOperation& operation);

// Ends a pending completion without calling it: only the release callback runs
// (the operation is dropped unfinished).
void DiscardCompletionCallback(AsyncOperation& operation);

// Main-thread callback: invokes the operation's completion, then drops the
// reference that was handed over with it.
void InvokeCompletionCallbackAndRelease(void* operation);
