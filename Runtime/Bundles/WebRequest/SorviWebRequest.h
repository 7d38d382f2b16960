#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Persistence/Preload/AsyncOperation.h"
#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Jobs/BackgroundJobScheduler.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"

class DownloadHandler;

// Result codes a request reports; 0 and 1 are successes, every other value is
// an error.
enum
{
    kWebRequestResultOK = 0,
    kWebRequestResultOKWithoutTransfer = 1,
    kWebRequestResultAborted = 17,
    kWebRequestResultAlreadyTransmitted = 35
};

enum WebRequestState : int32_t
{
    kWebRequestStateCreated = 1,
    kWebRequestStateInProgress = 2,
    kWebRequestStateDone = 3,
    kWebRequestStateFailed = 4
};

inline bool IsWebRequestSuccess(int32_t result)
{
    return result == kWebRequestResultOK || result == kWebRequestResultOKWithoutTransfer;
}

// The HTTP exchange of a request. Once the abort flag is set the exchange
// stops and the request's result becomes "Request aborted".
// STAND-IN: CurlTransfer: no HTTP exchange; only the abort flag
struct CurlTransfer
{
    std::atomic<uint8_t> abort{0};
};

// One HTTP request, reference counted and allocated with label WebRequest.
//
// Its work is a stack of steps run by RunSteps on the background job queue,
// the last pushed first. A step that must continue on the main thread pushes
// its continuation and a null pause marker, then queues a main-thread callback
// that does the main-thread work and submits RunSteps again. Sending a request
// takes one reference for the step chain; the run that empties the stack drops
// it.
class SorviWebRequest
{
public:
    using Step = void (*)(SorviWebRequest* request);

    SorviWebRequest();
    virtual ~SorviWebRequest();
    SorviWebRequest(const SorviWebRequest&) = delete;
    SorviWebRequest& operator=(const SorviWebRequest&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one sets the abort flag, destroys the
    // request and frees it with label WebRequest.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // Job function of one run; the user data is the request.
    static void RunSteps(void* request);
    // Completion step: fixes the final result and state and hands the
    // asynchronous operation to the main thread.
    static void Complete(SorviWebRequest* request);
    // Step entry that runs Complete after a pause.
    static void CompleteStep(SorviWebRequest* request);

    // Pushes a step (null: a pause marker); called by steps under the step lock
    // or before the chain is submitted.
    void PushStep(Step step) { m_Steps.PushBack(step); }

    CurlTransfer& GetTransfer() { return m_Transfer; }
    bool IsAborted() const { return m_Transfer.abort.load(std::memory_order_relaxed) != 0; }

    DownloadHandler* GetDownloadHandler() const { return m_DownloadHandler; }
    void SetDownloadHandler(DownloadHandler* handler) { m_DownloadHandler = handler; }

    // Written by steps; read by the main thread without the lock.
    int32_t GetResult() const { return m_Result.load(std::memory_order_acquire); }
    void SetResult(int32_t result) { m_Result.store(result, std::memory_order_release); }
    WebRequestState GetState() const { return m_State.load(std::memory_order_acquire); }
    void SetState(WebRequestState state) { m_State.store(state, std::memory_order_release); }

    // The operation waiting for completion; the pointer holds one reference.
    AsyncOperation* GetAsyncOperation() const { return m_AsyncOperation; }
    void SetAsyncOperation(AsyncOperation* operation) { m_AsyncOperation = operation; }

    // Fence of the run that a main-thread callback last submitted.
    JobGroupHandle& GetStepsFence() { return m_StepsFence; }

private:
    std::atomic<int32_t> m_RefCount{1};
    CurlTransfer m_Transfer;
    DownloadHandler* m_DownloadHandler = nullptr;
    std::atomic<int32_t> m_Result{kWebRequestResultOK};
    std::atomic<WebRequestState> m_State{kWebRequestStateCreated};
    DynamicArray<Step> m_Steps{kMemWebRequest};
    CriticalSection m_StepLock;
    AsyncOperation* m_AsyncOperation = nullptr;
    JobGroupHandle m_StepsFence;
};

// The asynchronous operation given to scripts for a sent request. It holds one
// reference on the request and drops it when destroyed.
class WebRequestAsyncOperation : public AsyncOperation
{
public:
    WebRequestAsyncOperation(MemoryLabel label, SorviWebRequest* request);
    SorviWebRequest* GetRequest() const { return m_Request; }

protected:
    ~WebRequestAsyncOperation() override;

private:
    SorviWebRequest* m_Request;
};
