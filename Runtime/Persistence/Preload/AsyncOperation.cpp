/*
 * Gives a queued operation its default behaviour and the two ends of its completion callback:
 * called with its target, or discarded. Both ends clear the callback pointer first, which marks
 * the completion as spent, and then run the release callback for the waiter's user data.
 */
#include "Runtime/Persistence/Preload/AsyncOperation.h"

#include <atomic>
#include "Runtime/Objects/BaseObject.h"

AsyncOperation::~AsyncOperation() = default;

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
    // Keeps the id instead of the pointer, so an object destroyed before completion is looked up
    // and not found.
    SetCompletionCallback(completion, release, userData, object != nullptr ? object->GetInstanceID() : 0);
}

void AsyncOperation::SetCompletionCallback(CompletionCallback completion, ReleaseCallback release, void* userData,
                                           int32_t targetInstanceID)
{
    m_CompletionCallback = completion;
    m_ReleaseCallback = release;
    m_UserData = userData;
    m_CallbackObjectInstanceID = targetInstanceID;
}

void AsyncOperation::SetState(int32_t state)
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_State.store(state, std::memory_order_seq_cst);
}

void AsyncOperation::MarkDone()
{
    // Progress is stored before the state, so a reader that sees the complete state also sees
    // progress 1.
    SetProgress(1.0f);
    SetState(kStateThreadedDone);
    SetState(kStateComplete);
}

void InvokeCompletionCallback(AsyncOperation& operation)
{
    AsyncOperation::CompletionCallback completion = operation.m_CompletionCallback;
    if (completion == nullptr)
        return;
    // Cleared before the calls so that a callback cannot run it twice.
    operation.m_CompletionCallback = nullptr;
    const int32_t target = operation.m_CallbackObjectInstanceID;
    if (Object* object = target != 0 ? Object::FindByInstanceID(target) : nullptr)
        completion(object, operation.m_UserData);
    if (operation.m_ReleaseCallback != nullptr)
        operation.m_ReleaseCallback(operation.m_UserData);
}

void DiscardCompletionCallback(AsyncOperation& operation)
{
    // The release callback hangs on the completion callback: set without one, it does not run here
    // or in InvokeCompletionCallback.
    if (operation.m_CompletionCallback == nullptr)
        return;
    operation.m_CompletionCallback = nullptr;
    if (operation.m_ReleaseCallback != nullptr)
        operation.m_ReleaseCallback(operation.m_UserData);
}

void InvokeCompletionCallbackAndRelease(void* operation)
{
    AsyncOperation* op = static_cast<AsyncOperation*>(operation);
    InvokeCompletionCallback(*op);
    // Comes last, because the call above still reads the operation and this may free it.
    op->Release();
}
