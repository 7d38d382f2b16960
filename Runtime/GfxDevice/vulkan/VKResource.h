#pragma once

#include <atomic>
#include <cstdint>
#include <deque>

#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/GfxDevice/vkloader/VKIncludes.h"

// The frame of an object's last recorded use; the frame counters are those
// of the frame fence ring.
struct ResourceUsage
{
    uint64_t lastUsedFrame = 0;
    bool neverUsed = true;

    void MarkUsed();
    // Used in a frame the GPU has not completed yet.
    bool IsInFlight() const;
};

class DeferredReleaseQueue;

// Base of the GPU objects whose destruction waits for the frames that use them.
// Objects are made with LabelAllocAligned under "GfxDevice" and placement new.
class VKResource
{
public:
    explicit VKResource(DeferredReleaseQueue* queue) : m_Queue(queue) {}
    virtual ~VKResource() = default;
    VKResource(const VKResource&) = delete;
    VKResource& operator=(const VKResource&) = delete;

    virtual ResourceUsage& GetUsage() { return m_Usage; }
    virtual const ResourceUsage& GetUsage() const { return m_Usage; }

    void MarkUsed() { m_Usage.MarkUsed(); }
    // A further holder of the object (it starts with one): each holder
    // releases it once, and the last release destroys it.
    void AddReference() { m_References.fetch_add(1, std::memory_order_relaxed); }
    // Drops a reference; the last destroys the object at once when it is not
    // in flight and alwaysDefer is false, otherwise queues it for a later frame.
    void Release(bool alwaysDefer);

    // Runs the destructor and frees the memory under "GfxDevice".
    static void Destroy(VKResource* resource);

private:
    DeferredReleaseQueue* m_Queue;
    ResourceUsage m_Usage;
    std::atomic<int32_t> m_References{1};
};

// The objects released while in flight, in release order.
class DeferredReleaseQueue
{
public:
    explicit DeferredReleaseQueue(VkDevice device) : m_Device(device) {}
    ~DeferredReleaseQueue();
    DeferredReleaseQueue(const DeferredReleaseQueue&) = delete;
    DeferredReleaseQueue& operator=(const DeferredReleaseQueue&) = delete;

    void Push(VKResource* resource);
    // Destroys objects from the front until one is still in flight; those
    // behind it wait for a later pass.
    void ProcessCompleted();
    // Waits for the device to be idle and destroys everything queued.
    void DestroyAll();
    size_t Size();

private:
    VkDevice m_Device;
    std::deque<VKResource*> m_Queue;
    CriticalSection m_Lock;
};
