#include "Runtime/Persistence/Preload/AsyncOperation.h"

#include <atomic>
#include "Runtime/Objects/BaseObject.h"

inline namespace preload
{

AsyncOperation::~AsyncOperation() = default;

void AsyncOperation::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void AsyncOperation::ReportTiming(float threadedMs, float integrationMs, float mainThreadMs, float totalMs)
{
    (void)threadedMs;
    (void)integrationMs;
    (void)mainThreadMs;
    (void)totalMs;
}

bool AsyncOperation::UpdatePreloading(int32_t budgetMs)
{
    (void)budgetMs;
    return true;
}

void AsyncOperation::SetCoroutineCallback(CompletionCallback completion, Object* object, void* userData,
                                          ReleaseCallback release)
{
    m_CompletionCallback = completion;
    m_CallbackObjectInstanceID = object != nullptr ? object->GetInstanceID() : 0;
    m_UserData = userData;
    m_ReleaseCallback = release;
}

void AsyncOperation::SetState(int32_t state)
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_State.store(state, std::memory_order_seq_cst);
}

void AsyncOperation::MarkDone()
{
    m_Progress = 1.0f;
    SetState(kStateThreadedDone);
    SetState(kStateComplete);
}

void AsyncOperation::ReleaseWaiterWithoutCompletion()
{
    if (m_CompletionCallback == nullptr)
        return;
    if (m_ReleaseCallback != nullptr)
        m_ReleaseCallback(m_UserData);
    m_CompletionCallback = nullptr;
}

void InvokeCompletionCallback(AsyncOperation& operation)
{
    if (operation.m_CompletionCallback == nullptr)
        return;
    if (Object* object = Object::FindByInstanceID(operation.m_CallbackObjectInstanceID))
        operation.m_CompletionCallback(object, operation.m_UserData);
    if (operation.m_ReleaseCallback != nullptr)
        operation.m_ReleaseCallback(operation.m_UserData);
    operation.m_CompletionCallback = nullptr;
}
} // namespace preload
