#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

class Object;

// The script-visible asynchronous operation. A set completion callback marks a
// pending completion; the operation is reference counted and, at the last
// release, destroyed and freed under the label it was allocated with.
class AsyncOperation
{
public:
    using CompletionCallback = void (*)(Object* target, void* userData);
    using ReleaseCallback = void (*)(void* userData);

    // Created with one reference, held by the creator.
    explicit AsyncOperation(MemoryLabel label) : m_Label(label) {}
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last runs the destructor and frees the memory.
    virtual void Release();

    // Arms the completion: callback (target object, user data), then the
    // release callback (user data). Target 0 means no object.
    void SetCompletionCallback(CompletionCallback completion, ReleaseCallback release, void* userData,
                               int32_t targetInstanceID);
    bool HasPendingCompletion() const { return m_CompletionCallback != nullptr; }

    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

protected:
    virtual ~AsyncOperation() = default;

private:
    friend void InvokeCompletionCallback(AsyncOperation* operation);
    friend void DiscardCompletionCallback(AsyncOperation* operation);

    std::atomic<int32_t> m_RefCount{1};
    CompletionCallback m_CompletionCallback = nullptr;
    ReleaseCallback m_ReleaseCallback = nullptr;
    void* m_UserData = nullptr;
    int32_t m_TargetInstanceID = 0;
    MemoryLabel m_Label;
};

// Runs a pending completion: the callback is called with the resolved target
// object only when that object exists; the release callback runs either way;
// then the completion is no longer pending. Nothing happens when none is
// pending.
void InvokeCompletionCallback(AsyncOperation* operation);

// Ends a pending completion without calling it: only the release callback runs.
void DiscardCompletionCallback(AsyncOperation* operation);

// Main-thread callback: invokes the operation's completion, then drops the
// reference that was handed over with it.
void InvokeCompletionCallbackAndRelease(void* operation);

// Turns a target instance id into its object (null when none). The object
// model installs its lookup at start-up; without it no id resolves.
using InstanceIDResolver = Object* (*)(int32_t instanceID);
void SetCompletionTargetResolver(InstanceIDResolver resolver);
