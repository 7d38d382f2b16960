/*
 * Runs a web request as a stack of steps on a background job. Begin pushes the steps in reverse
 * order, and RunSteps pops and runs them until the stack is empty; a step may push further ones. A
 * null step pauses the chain while a main-thread callback resolves a redirect or completes the
 * content, and that callback submits the chain again. Steps pass success or failure on through the
 * request's result, and Complete turns it into the final state and hands over the async operation.
 */
#include "Runtime/WebRequest/SorviWebRequest.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/WebRequestModule.h"

namespace
{
constexpr const char kEngineVersion[] = "5.6.0b4";
// Runs of step chains submitted and not yet over; quitting waits for none.
std::atomic<int32_t> s_RunningStepChains{0};

// The run may drop the last reference to the request, so afterwards only the static counter is
// touched. A run that pauses counts as over too, although its request is not finished.
void RunSubmittedSteps(void* request)
{
    SorviWebRequest::RunSteps(request);
    s_RunningStepChains.fetch_sub(1, std::memory_order_acq_rel);
}

template <typename T> void Replace(T*& slot, T* handler)
{
    // Retained before the old one is released: setting the handler that is already in the slot
    // could otherwise destroy it in between.
    if (handler != nullptr)
        handler->Retain();
    if (slot != nullptr)
        slot->Release();
    slot = handler;
}
} // namespace

SorviWebRequest::SorviWebRequest() = default;

SorviWebRequest::~SorviWebRequest()
{
    // Set by Create once the request is registered, so that the destructor undoes the registration
    // and the libcurl reference only if they were made.
    if (m_Listed)
    {
        WebRequestModule::UnregisterLiveRequest(this);
        ReleaseCurlGlobal();
    }
    Replace<DownloadHandler>(m_DownloadHandler, nullptr);
    Replace<UploadHandler>(m_UploadHandler, nullptr);
}

SorviWebRequest* SorviWebRequest::Create()
{
    if (!WebRequestModule::IsInitialized())
    {
        ErrorString("Cannot create web request without initializing the system");
        return nullptr;
    }
    // Built by placement new in labelled memory, which is why Release calls the destructor and
    // LabelFree itself; a plain delete would not match this allocation.
    void* memory = LabelAlloc(sizeof(SorviWebRequest), alignof(SorviWebRequest), kMemWebRequest, 0, __FILE__, __LINE__);
    SorviWebRequest* request = new (memory) SorviWebRequest();
    AcquireCurlGlobal();
    WebRequestModule::RegisterLiveRequest(request);
    request->m_Listed = true;
    return request;
}

void SorviWebRequest::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference and
    // no other holder can reach the request any more.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    m_Transfer.Abort();
    this->~SorviWebRequest();
    LabelFree(this, kMemWebRequest);
}

// Returns from the function that uses it, so a setter must place it before its first change to a
// member; a refused call then leaves the request as it was.
#define REFUSE_UNLESS_MODIFIABLE()                                                                                     \
    if (!IsModifiable())                                                                                               \
    return kWebRequestResultCannotModify

int32_t SorviWebRequest::SetUrl(const String& url)
{
    REFUSE_UNLESS_MODIFIABLE();
    m_Url = url;
    return kWebRequestResultOK;
}

int32_t SorviWebRequest::SetMethod(int32_t method)
{
    REFUSE_UNLESS_MODIFIABLE();
    m_Method = method;
    // A verb left from SetCustomMethod would otherwise stay stored beside a standard method.
    m_CustomMethod = "";
    return kWebRequestResultOK;
}

int32_t SorviWebRequest::SetCustomMethod(const String& verb)
{
    REFUSE_UNLESS_MODIFIABLE();
    m_CustomMethod = verb;
    m_Method = kWebRequestMethodCustom;
    return kWebRequestResultOK;
}

int32_t SorviWebRequest::SetRequestHeader(const String& name, const String& value)
{
    REFUSE_UNLESS_MODIFIABLE();
    return m_RequestHeaders.SetChecked(name, value, true);
}

int32_t SorviWebRequest::SetRedirectLimit(int32_t limit)
{
    REFUSE_UNLESS_MODIFIABLE();
    return m_Redirects.SetLimit(limit);
}

int32_t SorviWebRequest::SetChunkedTransfer(bool chunked)
{
    REFUSE_UNLESS_MODIFIABLE();
    m_ChunkedTransfer = chunked;
    return kWebRequestResultOK;
}

int32_t SorviWebRequest::SetUseHttpContinue(bool use)
{
    REFUSE_UNLESS_MODIFIABLE();
    m_UseHttpContinue = use;
    return kWebRequestResultOK;
}

int32_t SorviWebRequest::SetUploadHandler(UploadHandler* handler)
{
    REFUSE_UNLESS_MODIFIABLE();
    Replace(m_UploadHandler, handler);
    return kWebRequestResultOK;
}

int32_t SorviWebRequest::SetDownloadHandler(DownloadHandler* handler)
{
    REFUSE_UNLESS_MODIFIABLE();
    Replace(m_DownloadHandler, handler);
    return kWebRequestResultOK;
}

#undef REFUSE_UNLESS_MODIFIABLE

// Starts the request once: the state leaves kWebRequestStateCreated here, so a second call gets
// kWebRequestResultAlreadyTransmitted.
int32_t SorviWebRequest::Begin()
{
    if (GetState() != kWebRequestStateCreated)
        return kWebRequestResultAlreadyTransmitted;
    SetState(kWebRequestStateInProgress);
    // The last step pushed runs first: headers, then the hop, then the finish. FinishStep stays at
    // the bottom while redirects push more hops above it.
    PushStep(&FinishStep);
    PushStep(&PerformHopStep);
    PushStep(&PrepareHeadersStep);
    // The chain's own reference, which RunSteps drops when the stack is empty. It is taken before
    // submitting because the steps may run to their end inside SubmitSteps.
    Retain();
    SubmitSteps();
    return kWebRequestResultOK;
}

void SorviWebRequest::SubmitSteps()
{
    // Raised before the job is handed over; a quick run could otherwise lower the count first and
    // make it negative.
    s_RunningStepChains.fetch_add(1, std::memory_order_acq_rel);
    BackgroundJobScheduler* scheduler = GetBackgroundJobScheduler();
    // Without the background queue (the player is quitting) the steps, which
    // end at once for an aborted request, run here.
    if (scheduler == nullptr)
        RunSubmittedSteps(this);
    else
        scheduler->SubmitJob(m_StepsFence, &RunSubmittedSteps, this, JobGroupHandle());
}

int32_t SorviWebRequest::GetRunningStepChainCount()
{
    return s_RunningStepChains.load(std::memory_order_acquire);
}

size_t SorviWebRequest::GetHopCount() const
{
    // The worker adds a hop per redirect while the main thread asks.
    CriticalSection::AutoLock lock(m_HopLock);
    return m_Hops.size();
}

// The answer comes from the latest hop, so during a redirect it is the status of the hop under
// way. It is 0 before the first hop.
int32_t SorviWebRequest::GetResponseCode() const
{
    CriticalSection::AutoLock lock(m_HopLock);
    return m_Hops.empty() ? 0 : m_Hops.back().GetResponseCode();
}

const String* SorviWebRequest::GetResponseHeader(const char* name) const
{
    CriticalSection::AutoLock lock(m_HopLock);
    return m_Hops.empty() ? nullptr : m_Hops.back().GetResponseHeaders().Find(name);
}

std::vector<String> SorviWebRequest::GetResponseHeaderNames() const
{
    std::vector<String> names;
    // While headers may still be arriving the list would be partial, so names are given once the
    // request is done or its handler is receiving the body.
    const bool complete = IsDone() || (m_DownloadHandler != nullptr && m_DownloadHandler->IsReceiving());
    CriticalSection::AutoLock lock(m_HopLock);
    if (!complete || m_Hops.empty())
        return names;
    for (const HttpHeaderMap::Entry& entry : m_Hops.back().GetResponseHeaders().Entries())
        names.push_back(entry.first);
    return names;
}

float SorviWebRequest::GetDownloadProgress() const
{
    if (IsDone())
        return 1.0f;
    return m_DownloadHandler != nullptr ? m_DownloadHandler->GetProgress() : 0.0f;
}

uint32_t SorviWebRequest::GetDownloadedBytes() const
{
    return m_DownloadHandler != nullptr ? m_DownloadHandler->GetReceivedBytes() : 0;
}

float SorviWebRequest::GetUploadProgress() const
{
    if (IsDone())
        return 1.0f;
    return m_UploadHandler != nullptr ? m_UploadHandler->GetProgress() : 0.0f;
}

uint32_t SorviWebRequest::GetUploadedBytes() const
{
    return m_UploadHandler != nullptr ? static_cast<uint32_t>(m_UploadHandler->GetPosition()) : 0;
}

// Runs on the job thread, or in the caller of SubmitSteps when there is no scheduler.
void SorviWebRequest::RunSteps(void* userData)
{
    SorviWebRequest* request = static_cast<SorviWebRequest*>(userData);
    // Held for the whole run. A main-thread callback may submit the next run before this one has
    // popped its null step; that run then waits here instead of taking the null itself and pausing
    // for good.
    request->m_StepLock.Lock();
    // An empty stack only happens when a caller broke the protocol; the run
    // then ends at once and still drops the chain's reference.
    while (!request->m_Steps.Empty())
    {
        Step step = request->m_Steps.Back();
        // Popped before it is called, because the step may push others on the same stack.
        request->m_Steps.PopBack();
        if (step == nullptr)
        {
            // Paused: the chain's reference stays for the run the main-thread
            // callback submits.
            request->m_StepLock.Unlock();
            return;
        }
        step(request);
    }
    // Unlocked first, since Release may destroy the request and this lock with it.
    request->m_StepLock.Unlock();
    request->Release();
}

// Runs once per request, before the first hop; hops after a redirect reuse the headers prepared
// here.
void SorviWebRequest::PrepareHeadersStep(SorviWebRequest* request)
{
    if (UploadHandler* upload = request->m_UploadHandler)
    {
        upload->Reset();
        // A type the script set wins, in whatever letter case it wrote the name, as Find ignores
        // case.
        if (request->m_RequestHeaders.Find("Content-Type") == nullptr)
        {
            const String& type = upload->GetContentType();
            request->m_RequestHeaders.SetChecked("Content-Type",
                                                 type.Empty() ? String("application/octet-stream") : type, true);
        }
    }
    // Set through SetRaw because SetChecked refuses this name as one of kSystemHeaders.
    request->m_RequestHeaders.SetRaw("X-Sorvi-Version", kEngineVersion, true);
    if (DownloadHandler* download = request->m_DownloadHandler)
    {
        const int32_t prepared = download->PrepareForTransfer();
        if (prepared != kWebRequestResultOK)
        {
            // The chain goes on with the error recorded: PerformHopStep then does no transfer and
            // FinishStep reports the failure.
            request->SetResult(prepared);
            return;
        }
    }
    request->SetResult(request->m_Transfer.IsAborted());
}

void SorviWebRequest::PerformHopStep(SorviWebRequest* request)
{
    if (request->GetResult() != kWebRequestResultOK)
        return;
    {
        // The braces end the lock before PerformStep, which takes it again and then runs the
        // transfer, during which the main thread must be able to ask for the hop's data.
        CriticalSection::AutoLock lock(request->m_HopLock);
        if (!request->m_Hops.empty() && request->m_Hops.back().IsFinal())
            return;
    }
    int32_t result = request->PerformStep();
    if (IsWebRequestSuccess(result))
        result = request->HandleRedirect();
    request->SetResult(result);
}

int32_t SorviWebRequest::PerformStep()
{
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Reset();
    WebRequestHop* hop;
    bool keepUpload = true;
    bool firstHop = false;
    {
        CriticalSection::AutoLock lock(m_HopLock);
        firstHop = m_Hops.empty();
        // Looks at the previous hop, so it must come before the new one is added. After a redirect
        // the upload goes along for 307 alone; a 301 or 303 is followed without a body.
        if (!m_Hops.empty() && m_Hops.back().IsRedirect())
            keepUpload = m_Hops.back().GetResponseCode() == 307;
        m_Hops.emplace_back();
        // Used after the lock is released. This holds because hops are added nowhere else and the
        // steps of a chain run one at a time.
        hop = &m_Hops.back();
    }
    CurlHopRequest hopRequest;
    hopRequest.url = &m_Url;
    hopRequest.method = m_Method;
    hopRequest.customMethod = &m_CustomMethod;
    hopRequest.chunkedTransfer = m_ChunkedTransfer;
    hopRequest.useHttpContinue = m_UseHttpContinue;
    hopRequest.headers = &m_RequestHeaders;
    hopRequest.upload = keepUpload ? m_UploadHandler : nullptr;
    hopRequest.download = m_DownloadHandler;
    hopRequest.hop = hop;
    hopRequest.firstHop = firstHop;
    hopRequest.hopLock = &m_HopLock;
    return m_Transfer.ConfigureAndPerform(hopRequest);
}

// Ends the hop when the response is no redirect. Otherwise it pauses the chain until the main
// thread has worked out the next URL.
int32_t SorviWebRequest::HandleRedirect()
{
    const int32_t code = m_Transfer.GetResponseCode();
    bool redirect;
    {
        CriticalSection::AutoLock lock(m_HopLock);
        m_Hops.back().SetResponseCode(code);
        redirect = m_Hops.back().IsRedirect();
    }
    if (!redirect)
        return m_Transfer.FreeHeaderList();
    if (const int32_t counted = m_Redirects.CountResponse(code); counted != kWebRequestResultOK)
        return counted;
    // Checked before the chain pauses, so that a redirect without a target fails at once.
    if (GetResponseHeader("Location") == nullptr)
        return kWebRequestResultInvalidRedirect;
    BackgroundJobScheduler* scheduler = GetBackgroundJobScheduler();
    if (scheduler == nullptr)
        return kWebRequestResultAborted; // quitting: no main thread will resolve it
    // Popped in reverse: the null ends this run, and the run submitted by ResolveRedirect then
    // adjusts the method and performs the next hop. The callback is queued after all three pushes,
    // as it may run right away.
    PushStep(&PerformHopStep);
    PushStep(&RedirectVerbStep);
    PushStep(nullptr);
    scheduler->QueueMainThreadCallback(&ResolveRedirect, this);
    return kWebRequestResultOK;
}

// Main thread, while the chain is paused, so no step reads the URL or the headers as they change
// here.
void SorviWebRequest::ResolveRedirect(void* userData)
{
    SorviWebRequest* request = static_cast<SorviWebRequest*>(userData);
    const String* location = request->GetResponseHeader("Location");
    const String target = location != nullptr ? String(*location, kMemWebRequest) : String(kMemWebRequest);
    String next = ResolveRedirectUrl(request->m_Url, target);
    // Credentials the script set are for the origin it asked: a redirect to
    // another scheme, host or port does not carry them (nor any later hop).
    if (!IsSameOrigin(request->m_Url, next))
        for (const char* name : {"Authorization", "Cookie", "Proxy-Authorization"})
            request->m_RequestHeaders.Remove(name);
    // Replaced after the origin check, which needs the URL of the hop that was redirected. A
    // relative Location on the following hop resolves against this new one.
    request->m_Url = next;
    request->SubmitSteps();
}

void SorviWebRequest::RedirectVerbStep(SorviWebRequest* request)
{
    const int32_t code = request->GetResponseCode();
    // These two turn the request into a GET for all later hops; other redirects, such as 301 and
    // 307, keep the method.
    if (code == 302 || code == 303)
    {
        request->m_Method = kWebRequestMethodGet;
        if (request->m_DownloadHandler == nullptr)
            WarningString(
                FormatString("Redirect to %s expects a GET, but DownloadHandler is not set", request->m_Url.CStr()));
    }
    request->SetResult(request->m_Transfer.FreeHeaderList());
}

// False when the handler was abandoned with data still waiting: nothing
// will drain it then, and the request fails.
bool SorviWebRequest::WaitForPendingData()
{
    while (m_DownloadHandler->HasPendingData())
    {
        if (m_DownloadHandler->IsAbandoned() || m_DownloadHandler->IsTransferAborted())
            return false;
        ThreadSleep(0.01);
    }
    return true;
}

// Last step of the chain: waits until the handler's data is drained, then tells it of success or
// failure and completes the request on the thread the handler needs.
void SorviWebRequest::FinishStep(SorviWebRequest* request)
{
    DownloadHandler* handler = request->m_DownloadHandler;
    if (handler == nullptr)
    {
        Complete(request);
        return;
    }
    // The wait comes first in the condition so that it happens for failed requests as well. The
    // write error is recorded only if there was no error before it.
    if (!request->WaitForPendingData() && IsWebRequestSuccess(request->GetResult()))
        request->SetResult(kWebRequestResultWriteError);
    if (!IsWebRequestSuccess(request->GetResult()))
    {
        handler->OnTransferFailed();
        Complete(request);
        return;
    }
    handler->OnTransferSucceeded();
    if (handler->NeedsMainThreadCompletion())
    {
        BackgroundJobScheduler* scheduler = GetBackgroundJobScheduler();
        if (scheduler == nullptr)
        {
            // Quitting: no main thread will complete the content.
            request->SetResult(kWebRequestResultAborted);
            handler->OnTransferFailed();
            Complete(request);
            return;
        }
        // The null pauses the chain for CompleteOnMainThread; CompleteStep lies below it and runs
        // once that callback has submitted the chain again.
        request->PushStep(&CompleteStep);
        request->PushStep(nullptr);
        scheduler->QueueMainThreadCallback(&CompleteOnMainThread, request);
        return;
    }
    handler->OnCompleteContent();
    Complete(request);
}

void SorviWebRequest::CompleteOnMainThread(void* userData)
{
    SorviWebRequest* request = static_cast<SorviWebRequest*>(userData);
    // Not null here, as FinishStep completes a request without a handler directly. It must precede
    // SubmitSteps: the next run reads the handler's error code and may drop the last reference to
    // the request.
    request->m_DownloadHandler->OnCompleteContent();
    request->SubmitSteps();
}

void SorviWebRequest::Complete(SorviWebRequest* request)
{
    // An error recorded earlier is never replaced by the handler's answer.
    int32_t result = request->GetResult();
    if (request->m_DownloadHandler && IsWebRequestSuccess(result))
    {
        result = request->m_DownloadHandler->GetErrorCode();
        request->SetResult(result);
    }
    // Set after the result, so that code which sees the request finished finds its final result.
    request->SetState(IsWebRequestSuccess(result) ? kWebRequestStateDone : kWebRequestStateFailed);

    // The pointer's reference passes to the queued callback. Without the
    // background queue (quitting) the callback is dropped with the reference.
    if (AsyncOperation* operation = request->m_AsyncOperation)
    {
        // A WebRequestAsyncOperation retains its request, so the two would keep each other alive
        // if the request held on to this reference.
        request->m_AsyncOperation = nullptr;
        if (BackgroundJobScheduler* scheduler = GetBackgroundJobScheduler())
            scheduler->QueueMainThreadCallback(InvokeCompletionCallbackAndRelease, operation);
        else
            operation->Release();
    }
}

// Null without an error. The handler's message comes first, then libcurl's own words for an
// unknown error, then the general text for the result code.
const char* SorviWebRequest::GetErrorText() const
{
    if (!IsError())
        return nullptr;
    if (m_DownloadHandler != nullptr)
        if (const char* text = m_DownloadHandler->GetErrorMessage())
            return text;
    // A libcurl failure without a code of its own keeps libcurl's words.
    if (GetResult() == kWebRequestResultUnknown && !m_Transfer.GetUnknownErrorDetail().Empty())
    {
        // Built once and kept in a member, because the caller gets a pointer into it that must
        // stay valid after the return.
        if (m_UnknownErrorText.Empty())
            m_UnknownErrorText = String("Unknown Error: ", kMemWebRequest) + m_Transfer.GetUnknownErrorDetail();
        return m_UnknownErrorText.CStr();
    }
    return GetWebRequestResultMessage(GetResult());
}

void SorviWebRequest::CompleteStep(SorviWebRequest* request)
{
    Complete(request);
}

SORVI_DEFINE_SEAM(RedirectResolverSeam, RedirectResolverInterface, NullRedirectResolverInterface, WebRequest,
                  OptionalUntil(WebRequest))

String NullRedirectResolverInterface::Resolve(const String& url, const String& location)
{
    return ResolveUrlReference(url, location);
}

String SorviWebRequest::ResolveRedirectUrl(const String& url, const String& location)
{
    return RedirectResolverSeam()->Resolve(url, location);
}

WebRequestAsyncOperation::WebRequestAsyncOperation(MemoryLabel label, SorviWebRequest* request)
    : AsyncOperation(label), m_Request(request)
{
    // Keeps the request alive for GetProgress as long as the operation exists, even after its
    // other holders have let go.
    m_Request->Retain();
}

WebRequestAsyncOperation::~WebRequestAsyncOperation()
{
    m_Request->Release();
}

float WebRequestAsyncOperation::GetProgress() const
{
    if (m_Request->IsDone())
        return 1.0f;
    // Averages over the handlers present: an upload at 1.0 and a download at 0.5 give 0.75, while
    // an upload alone at 0.5 gives 0.5, as a missing handler adds 0 to the sum.
    const int handlers = (m_Request->GetUploadHandler() != nullptr) + (m_Request->GetDownloadHandler() != nullptr);
    if (handlers == 0)
        return 0.0f;
    const float sum = m_Request->GetUploadProgress() + m_Request->GetDownloadProgress();
    return std::clamp(sum / static_cast<float>(handlers), 0.0f, 1.0f);
}

int32_t RedirectCounter::SetLimit(int32_t limit)
{
    // A refused limit leaves the earlier one in force.
    if (limit > kMaxLimit)
        return kWebRequestResultInvalidRedirectLimit;
    m_Limit = limit < 0 ? -1 : limit;
    return kWebRequestResultOK;
}

int32_t RedirectCounter::CountResponse(int32_t code)
{
    if (!IsRedirectStatus(code))
        return kWebRequestResultOK;
    ++m_Count;
    // The count includes this response: a limit of 2 lets two redirects pass and refuses the
    // third, and a limit of 0 refuses the first.
    if (m_Limit != -1 && m_Count > static_cast<uint32_t>(m_Limit))
        return kWebRequestResultRedirectLimitExceeded;
    return kWebRequestResultOK;
}
