#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Jobs/BackgroundJobScheduler.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Persistence/Preload/AsyncOperation.h"
#include "Runtime/WebRequest/CurlTransfer.h"
#include "Runtime/WebRequest/HttpHeaderMap.h"
#include "Runtime/WebRequest/RedirectCounter.h"
#include "Runtime/WebRequest/WebRequestResults.h"

class DownloadHandler;
class UploadHandler;

enum WebRequestState : int32_t
{
    kWebRequestStateCreated = 1,
    kWebRequestStateInProgress = 2,
    kWebRequestStateDone = 3,
    kWebRequestStateFailed = 4
};

enum WebRequestMethod : int32_t
{
    kWebRequestMethodGet = 0,
    kWebRequestMethodPost = 1,
    kWebRequestMethodPut = 2,
    kWebRequestMethodHead = 3,
    kWebRequestMethodCustom = 4
};

// One HTTP request, reference counted and allocated with label WebRequest.
//
// Its work is a stack of steps run by RunSteps on the background job queue,
// the last pushed first. A step that must continue on the main thread pushes
// its continuation and a null pause marker, then queues a main-thread callback
// that does the main-thread work and submits RunSteps again. Sending a request
// takes one reference for the step chain; the run that empties the stack drops
// it. Each hop is one libcurl transfer; redirects are followed here, one hop
// each, the target resolved on the main thread.
// Resolves a redirect's "Location" against the URL it came from; an empty
// result fails the next hop with "Malformed URL". By RFC 3986 here until the
// script module installs the engine assembly's "RedirectTo".
class RedirectResolverInterface
{
public:
    virtual String Resolve(const String& url, const String& location) = 0;

protected:
    ~RedirectResolverInterface() = default;
};

class NullRedirectResolverInterface final : public RedirectResolverInterface
{
public:
    String Resolve(const String& url, const String& location) override;
};

Seam<RedirectResolverInterface>& RedirectResolverSeam();

class SorviWebRequest
{
public:
    using Step = void (*)(SorviWebRequest* request);
    SorviWebRequest();
    virtual ~SorviWebRequest();
    SorviWebRequest(const SorviWebRequest&) = delete;
    SorviWebRequest& operator=(const SorviWebRequest&) = delete;

    // A new request in the module's live list, or null (logged) while the
    // module is not initialised.
    static SorviWebRequest* Create();

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one sets the abort flag, destroys the
    // request and frees it with label WebRequest.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // Configuration: 31 outside state Created.
    int32_t SetUrl(const String& url);
    int32_t SetMethod(int32_t method);
    int32_t SetCustomMethod(const String& verb);
    int32_t SetRequestHeader(const String& name, const String& value);
    const String* GetRequestHeader(const char* name) const { return m_RequestHeaders.Find(name); }
    int32_t SetRedirectLimit(int32_t limit);
    int32_t SetChunkedTransfer(bool chunked);
    int32_t SetUseHttpContinue(bool use);
    int32_t SetUploadHandler(UploadHandler* handler);
    int32_t SetDownloadHandler(DownloadHandler* handler);

    // Sends the request: 35 when it was sent before, else 0.
    int32_t Begin();
    // Allowed in any state and from any thread.
    void Abort() { m_Transfer.Abort(); }

    bool IsModifiable() const { return GetState() == kWebRequestStateCreated; }
    bool IsDone() const { return GetState() == kWebRequestStateDone || GetState() == kWebRequestStateFailed; }
    bool IsError() const { return GetState() == kWebRequestStateFailed; }
    int32_t GetErrorCode() const { return IsError() ? GetResult() : 0; }
    // The download handler's own account of its failure, else the result's message.
    const char* GetErrorText() const;
    int32_t GetResponseCode() const;
    const String* GetResponseHeader(const char* name) const;
    // Empty until the response headers are complete (see the receiving flag).
    std::vector<String> GetResponseHeaderNames() const;
    size_t GetHopCount() const;
    const String& GetUrl() const { return m_Url; }
    int32_t GetMethod() const { return m_Method; }
    const String& GetCustomMethod() const { return m_CustomMethod; }
    bool GetChunkedTransfer() const { return m_ChunkedTransfer; }
    bool GetUseHttpContinue() const { return m_UseHttpContinue; }
    const RedirectCounter& GetRedirectCounter() const { return m_Redirects; }

    virtual float GetDownloadProgress() const;
    virtual uint32_t GetDownloadedBytes() const;
    virtual float GetUploadProgress() const;
    virtual uint32_t GetUploadedBytes() const;

    // Job function of one run; the user data is the request.
    static void RunSteps(void* request);
    // Runs submitted and not yet over, paused ones excepted.
    static int32_t GetRunningStepChainCount();
    static void PrepareHeadersStep(SorviWebRequest* request);
    static void PerformHopStep(SorviWebRequest* request);
    static void RedirectVerbStep(SorviWebRequest* request);
    static void FinishStep(SorviWebRequest* request);
    // Completion step: fixes the final result and state and hands the
    // asynchronous operation to the main thread.
    static void Complete(SorviWebRequest* request);
    // Step entry that runs Complete after a pause.
    static void CompleteStep(SorviWebRequest* request);

    // Pushes a step (null: a pause marker); called by steps under the step lock
    // or before the chain is submitted.
    void PushStep(Step step) { m_Steps.PushBack(step); }

    CurlTransfer& GetTransfer() { return m_Transfer; }
    bool IsAborted() const { return m_Transfer.IsAbortSet(); }

    DownloadHandler* GetDownloadHandler() const { return m_DownloadHandler; }
    UploadHandler* GetUploadHandler() const { return m_UploadHandler; }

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

    // A redirect target through RedirectResolverSeam.
    static String ResolveRedirectUrl(const String& url, const String& location);

private:
    int32_t PerformStep();
    int32_t HandleRedirect();
    void SubmitSteps();
    static void ResolveRedirect(void* request);
    static void CompleteOnMainThread(void* request);
    bool WaitForPendingData();

    std::atomic<int32_t> m_RefCount{1};
    CurlTransfer m_Transfer;
    // "Unknown Error" with what libcurl said, made when first asked for.
    mutable String m_UnknownErrorText;
    RedirectCounter m_Redirects;
    HttpHeaderMap m_RequestHeaders;
    std::vector<WebRequestHop> m_Hops;
    // Guards the hops: the worker appends and fills them while scripts read.
    mutable CriticalSection m_HopLock;
    DownloadHandler* m_DownloadHandler = nullptr;
    UploadHandler* m_UploadHandler = nullptr;
    String m_Url{kMemWebRequest};
    int32_t m_Method = kWebRequestMethodGet;
    String m_CustomMethod{kMemWebRequest};
    std::atomic<int32_t> m_Result{kWebRequestResultOK};
    std::atomic<WebRequestState> m_State{kWebRequestStateCreated};
    DynamicArray<Step> m_Steps{kMemWebRequest};
    CriticalSection m_StepLock;
    AsyncOperation* m_AsyncOperation = nullptr;
    bool m_ChunkedTransfer = true;
    bool m_UseHttpContinue = true;
    bool m_Listed = false;
    JobGroupHandle m_StepsFence;
};

// The asynchronous operation given to scripts for a sent request. It holds one
// reference on the request and drops it when destroyed.
class WebRequestAsyncOperation : public AsyncOperation
{
public:
    WebRequestAsyncOperation(MemoryLabel label, SorviWebRequest* request);
    SorviWebRequest* GetRequest() const { return m_Request; }
    bool IsDone() const override { return m_Request->IsDone(); }
    float GetProgress() const override;

protected:
    ~WebRequestAsyncOperation() override;

private:
    SorviWebRequest* m_Request;
};

// Resolves a URL reference against a base URL (RFC 3986, section 5).
String ResolveUrlReference(const String& base, const String& reference);
