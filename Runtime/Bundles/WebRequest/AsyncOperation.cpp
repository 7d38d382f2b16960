/*
 * Counts references to an operation and ends its armed completion by invoking or discarding it.
 * Both ways clear the callback before calling out, so the user data is released once per arming.
 * The target is kept as an instance id and looked up at call time, so an id that no longer
 * resolves is skipped.
 */
#include "Runtime/Bundles/WebRequest/AsyncOperation.h"

namespace
{
std::atomic<InstanceIDResolver> s_Resolver{nullptr};

Object* ResolveTarget(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    InstanceIDResolver resolver = s_Resolver.load(std::memory_order_acquire);
    return resolver ? resolver(instanceID) : nullptr;
}
} // namespace

void AsyncOperation::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Copied first, since the destructor ends the life of m_Label.
    const MemoryLabel label = m_Label;
    this->~AsyncOperation();
    LabelFree(this, label);
}

// Needs a non-null completion: without one nothing is pending and the release callback never runs.
// Arming again replaces the old user data without releasing it.
void AsyncOperation::SetCompletionCallback(CompletionCallback completion, ReleaseCallback release, void* userData,
                                           int32_t targetInstanceID)
{
    m_CompletionCallback = completion;
    m_ReleaseCallback = release;
    m_UserData = userData;
    m_TargetInstanceID = targetInstanceID;
}

void InvokeCompletionCallback(AsyncOperation* operation)
{
    AsyncOperation::CompletionCallback completion = operation->m_CompletionCallback;
    if (completion == nullptr)
        return;
    // Cleared before the calls so that a callback cannot run it twice.
    operation->m_CompletionCallback = nullptr;
    if (Object* target = ResolveTarget(operation->m_TargetInstanceID))
        completion(target, operation->m_UserData);
    if (operation->m_ReleaseCallback)
        operation->m_ReleaseCallback(operation->m_UserData);
}

void DiscardCompletionCallback(AsyncOperation* operation)
{
    if (operation->m_CompletionCallback == nullptr)
        return;
    operation->m_CompletionCallback = nullptr;
    if (operation->m_ReleaseCallback)
        operation->m_ReleaseCallback(operation->m_UserData);
}

void InvokeCompletionCallbackAndRelease(void* operation)
{
    AsyncOperation* op = static_cast<AsyncOperation*>(operation);
    InvokeCompletionCallback(op);
    op->Release();
}

void SetCompletionTargetResolver(InstanceIDResolver resolver)
{
    s_Resolver.store(resolver, std::memory_order_release);
}
