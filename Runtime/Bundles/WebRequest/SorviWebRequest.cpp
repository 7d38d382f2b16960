#include "Runtime/Bundles/WebRequest/SorviWebRequest.h"

#include "Runtime/Bundles/WebRequest/DownloadHandler.h"

SorviWebRequest::SorviWebRequest() = default;
SorviWebRequest::~SorviWebRequest() = default;

void SorviWebRequest::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    m_Transfer.abort.store(1, std::memory_order_relaxed);
    this->~SorviWebRequest();
    LabelFree(this, kMemWebRequest);
}

void SorviWebRequest::RunSteps(void* userData)
{
    SorviWebRequest* request = static_cast<SorviWebRequest*>(userData);
    request->m_StepLock.Lock();
    // An empty stack only happens when a caller broke the protocol; the run
    // then ends at once and still drops the chain's reference.
    while (!request->m_Steps.Empty())
    {
        Step step = request->m_Steps.Back();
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
    request->m_StepLock.Unlock();
    request->Release();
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
    request->SetState(IsWebRequestSuccess(result) ? kWebRequestStateDone : kWebRequestStateFailed);

    // The pointer's reference passes to the queued callback.
    if (AsyncOperation* operation = request->m_AsyncOperation)
    {
        request->m_AsyncOperation = nullptr;
        GetBackgroundJobScheduler()->QueueMainThreadCallback(InvokeCompletionCallbackAndRelease, operation);
    }
}

void SorviWebRequest::CompleteStep(SorviWebRequest* request)
{
    Complete(request);
}

WebRequestAsyncOperation::WebRequestAsyncOperation(MemoryLabel label, SorviWebRequest* request)
    : AsyncOperation(label), m_Request(request)
{
    m_Request->Retain();
}

WebRequestAsyncOperation::~WebRequestAsyncOperation()
{
    m_Request->Release();
}
