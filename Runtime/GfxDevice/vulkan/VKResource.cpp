/*
 * Decides when a GPU object is destroyed. Each use stamps the object with the current frame, and
 * its last release weighs that stamp against the completed frame: the object is destroyed on the
 * spot or goes to the queue, which works from its front as frames complete.
 */
#include "Runtime/GfxDevice/vulkan/VKResource.h"

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/vulkan/VKCommandRecorder.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"

using namespace VulkanEntryPoints;

void ResourceUsage::MarkUsed()
{
    lastUsedFrame = GetCurrentFrame();
    neverUsed = false;
}

bool ResourceUsage::IsInFlight() const
{
    // With a last use in frame 12, the object is in flight while frame 11 is the latest completed,
    // and free once 12 is.
    return !neverUsed && lastUsedFrame > GetCompletedFrame();
}

void VKResource::Destroy(VKResource* resource)
{
    if (resource == nullptr)
        return;
    resource->~VKResource();
    LabelFree(resource, kMemGfxDevice);
}

void VKResource::Release(bool alwaysDefer)
{
    // fetch_sub returns the count before the drop, so 1 means this was the last holder.
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) > 1)
        return;
    if ((!alwaysDefer && !GetUsage().IsInFlight()) || m_Queue == nullptr)
        Destroy(this);
    else
        m_Queue->Push(this);
}

DeferredReleaseQueue::~DeferredReleaseQueue()
{
    DestroyAll();
}

void DeferredReleaseQueue::Push(VKResource* resource)
{
    CriticalSection::AutoLock guard(m_Lock);
    m_Queue.push_back(resource);
}

void DeferredReleaseQueue::ProcessCompleted()
{
    CriticalSection::AutoLock guard(m_Lock);
    while (!m_Queue.empty())
    {
        VKResource* front = m_Queue.front();
        // A null entry is dropped, as Destroy ignores it.
        if (front != nullptr && front->GetUsage().IsInFlight())
            break;
        m_Queue.pop_front();
        VKResource::Destroy(front);
    }
}

void DeferredReleaseQueue::DestroyAll()
{
    if (m_Device != VK_NULL_HANDLE && vkDeviceWaitIdle != nullptr)
        vkDeviceWaitIdle(m_Device);
    CriticalSection::AutoLock guard(m_Lock);
    // A destructor may release further objects into the queue.
    while (!m_Queue.empty())
    {
        VKResource* front = m_Queue.front();
        // Popped before it is destroyed, so whatever its destructor pushes joins the queue behind
        // it and the loop still reaches it.
        m_Queue.pop_front();
        VKResource::Destroy(front);
    }
}

size_t DeferredReleaseQueue::Size()
{
    CriticalSection::AutoLock guard(m_Lock);
    return m_Queue.size();
}
