#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/Foundation/Strings/String.h"

class Object;

// The web-request code of the bundles module still carries a class of the
// same name; this one lives in its own inline namespace so the two do not
// collide at link time.
inline namespace preload
{
// A queued load or unload. Its threaded part (Perform) runs on the
// "SorviPreload" thread; its main-thread part (UpdatePreloading, then
// IntegrateMainThread) runs inside the player loop's loading budget. The
// operation is reference counted: its creator holds one reference and the
// preload queue one more from submission to completion.
class AsyncOperation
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

    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    // Virtual operations, in slot order.
    virtual ~AsyncOperation();
    virtual bool IsDone() const { return GetState() == kStateComplete; }
    virtual float GetProgress() const { return m_Progress; }
    virtual int32_t GetPriority() const { return m_Priority.load(std::memory_order_relaxed); }
    virtual void SetPriority(int32_t priority) { m_Priority.store(priority, std::memory_order_relaxed); }
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool allow) { (void)allow; }
    // Drops one reference; the last one destroys the operation.
    virtual void Release();
    virtual void ReportTiming(float threadedMs, float integrationMs, float mainThreadMs, float totalMs);
    // The threaded part.
    virtual void Perform() = 0;
    // One main-thread step within the budget; true once the step work is done.
    virtual bool UpdatePreloading(int32_t budgetMs);
    virtual void IntegrateMainThread() {}
    virtual bool MustCompleteNextFrame() { return false; }
    // True lets the preload thread start the next operation as soon as this
    // one's threaded part ends; false holds it until this one is integrated.
    virtual bool CanProceedWithoutIntegration() { return true; }
    virtual String GetDebugName() { return String(); }

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    int32_t GetReferenceCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // Stores the completion callback, the object's instance id (0 for none),
    // the user data and the release callback. Four nulls detach the waiter.
    void SetCoroutineCallback(CompletionCallback completion, Object* object, void* userData, ReleaseCallback release);
    bool HasCompletionCallback() const { return m_CompletionCallback != nullptr; }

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

    void SetProgress(float progress) { m_Progress = progress; }

    // Runs the release callback (when a completion callback is set, which is
    // then cleared) without resuming the waiter: the operation is dropped
    // unfinished.
    void ReleaseWaiterWithoutCompletion();

protected:
    friend void InvokeCompletionCallback(AsyncOperation& operation);

    std::atomic<int32_t> m_RefCount{1};
    CompletionCallback m_CompletionCallback = nullptr;
    ReleaseCallback m_ReleaseCallback = nullptr;
    void* m_UserData = nullptr;
    int32_t m_CallbackObjectInstanceID = 0;
    std::atomic<int32_t> m_State{kStateRunning};
    int64_t m_StartTime = 0;
    int64_t m_MainThreadTime = 0;
    int64_t m_ThreadedTime = 0;
    std::atomic<int32_t> m_Priority{0};
    // Written by the threaded part's progress record, read by scripts.
    float m_Progress = 0.0f;
};

// Run once when an operation completes: resolves the stored instance id and,
// when an object results, calls the completion callback with it; then runs the
// release callback and clears the completion callback.
void InvokeCompletionCallback(AsyncOperation& operation);
} // namespace preload
