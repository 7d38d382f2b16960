/*
 * Hands out slices of persistently mapped, host-visible buffers for constant data. Allocate first
 * tries an atomic add on the current page without the lock; when that fails it takes the lock,
 * flushes and retires the page, and gets another from GetPage. EndFrame also swaps pages, but
 * keeps the current one if the oldest retired page is too small or still in flight. Retired pages
 * queue oldest first, so only the front is tested for reuse. Flush works on the current page
 * alone, so it has to run before a swap.
 */
#include "Runtime/GfxDevice/vulkan/VKUniformRing.h"

#include <algorithm>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/vulkan/VKBuffer.h"

UniformUploadRing::UniformUploadRing(VKBufferManager* manager, VkBufferUsageFlags usage, uint32_t firstPageSize,
                                     uint32_t alignment)
    : m_Manager(manager), m_Usage(usage), m_Alignment(std::max(alignment, 1u))
{
    const VKCapsRecord& caps = GetGraphicsCaps().vk;
    m_MemoryFlags = caps.hostCachedMemory ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_CACHED_BIT
                                          : VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    // The atom size is a divisor in Flush, so it is kept at 1 or more.
    m_AtomSize = caps.physicalDeviceLimits != nullptr
                     ? std::max<uint64_t>(caps.physicalDeviceLimits->nonCoherentAtomSize, 1)
                     : 1;
    // GetPage reads the memory flags, so they are set before this call.
    m_Current = GetPage(firstPageSize);
}

UniformUploadRing::~UniformUploadRing()
{
    ReleasePage(m_Current);
    m_Current = nullptr;
    for (UniformRingPage* page : m_Retired)
        ReleasePage(page);
    m_Retired.clear();
    m_Lock.Destroy();
}

UniformRingAllocation UniformUploadRing::TryAllocate(uint32_t size)
{
    UniformRingAllocation result;
    UniformRingPage* page = m_Current;
    // Rounds up to the alignment so the next offset stays aligned: 100 bytes at alignment 256
    // advance the page by 256.
    const uint64_t aligned = (uint64_t(size) + m_Alignment - 1) / m_Alignment * m_Alignment;
    // The add is not undone on failure, so once a large request overshoots the page, later small
    // ones fail too until the page is replaced.
    const uint64_t offset = page->used.fetch_add(aligned);
    // A page whose buffer could not be made serves nothing.
    if (offset + size > page->size || page->mapped == nullptr)
        return result;
    page->buffer->MarkUsed();
    result.pointer = page->mapped + offset;
    result.buffer = page->buffer->buffer;
    result.offset = offset;
    result.size = size;
    return result;
}

UniformRingAllocation UniformUploadRing::Allocate(uint32_t size, VKCommandRecorder* recorder)
{
    UniformRingAllocation result = TryAllocate(size);
    if (result.pointer != nullptr)
        return result;
    CriticalSection::AutoLock guard(m_Lock);
    // Another thread may have installed a new page while this one waited for the lock.
    result = TryAllocate(size);
    if (result.pointer != nullptr)
        return result;
    const uint64_t current = m_Current->size;
    Flush(recorder);
    m_Retired.push_back(m_Current);
    // A page less than about twice the request is outgrown: 5 MiB on an 8 MiB page asks for 20
    // MiB, while 1 MiB keeps 8 MiB.
    const uint64_t grown = current < 2 * (uint64_t(size) + m_Alignment) ? 4 * uint64_t(size) : current;
    m_Current = GetPage(uint32_t(std::min<uint64_t>(grown, 0xFFFFFFFFu)));
    return TryAllocate(size);
}

bool UniformUploadRing::EndFrame(VKCommandRecorder* recorder)
{
    CriticalSection::AutoLock guard(m_Lock);
    // An untouched page has nothing to retire and stays current.
    if (m_Current == nullptr || m_Current->buffer == nullptr || m_Current->used.load() == 0)
        return false;
    UniformRingPage* next = nullptr;
    if (m_Retired.empty())
    {
        // With no retired pages, GetPage goes straight to creating one.
        next = GetPage(m_Current->size);
        if (next->buffer == nullptr || next->mapped == nullptr)
        {
            ReleasePage(next);
            return false;
        }
    }
    else
    {
        UniformRingPage* front = m_Retired.front();
        if (front->buffer == nullptr)
        {
            // A page without a buffer is not worth keeping.
            m_Retired.pop_front();
            ReleasePage(front);
            return false;
        }
        if (front->size < m_Current->size || front->buffer->GetUsage().IsInFlight())
            return false;
        m_Retired.pop_front();
        // Reset before the page becomes current, because TryAllocate reads the counter without the
        // lock.
        front->used = 0;
        front->flushed = 0;
        next = front;
    }
    Flush(recorder);
    m_Retired.push_back(m_Current);
    m_Current = next;
    return true;
}

UniformRingPage* UniformUploadRing::GetPage(uint32_t size)
{
    if (!m_Retired.empty())
    {
        UniformRingPage* front = m_Retired.front();
        if (front->size < size)
        {
            // One front page that is too small empties the whole queue, whatever the sizes behind
            // it.
            for (UniformRingPage* page : m_Retired)
                ReleasePage(page);
            m_Retired.clear();
        }
        else if (front->buffer == nullptr || !front->buffer->GetUsage().IsInFlight())
        {
            m_Retired.pop_front();
            if (front->buffer != nullptr)
            {
                front->used = 0;
                front->flushed = 0;
                return front;
            }
            // A page without a buffer is not worth keeping.
            ReleasePage(front);
        }
    }
    void* memory = LabelAllocAligned(sizeof(UniformRingPage), kMemGfxDevice, 16, __FILE__, __LINE__);
    UniformRingPage* page = new (memory) UniformRingPage();
    page->size = size;
    page->buffer = m_Manager->CreateBuffer(size, m_Usage, m_MemoryFlags);
    if (page->buffer != nullptr)
        page->mapped = static_cast<uint8_t*>(page->buffer->Map(kMemoryMapReadWrite));
    return page;
}

void UniformUploadRing::ReleasePage(UniformRingPage* page)
{
    if (page == nullptr)
        return;
    if (page->buffer != nullptr)
    {
        page->buffer->Unmap(kMemoryMapReadWrite);
        page->buffer->Release(false);
    }
    // The page was built with placement new, so its destructor is called by hand before the memory
    // is freed.
    page->~UniformRingPage();
    LabelFree(page, kMemGfxDevice);
}

void UniformUploadRing::Flush(VKCommandRecorder*)
{
    UniformRingPage* page = m_Current;
    if (page == nullptr || page->buffer == nullptr)
        return;
    // Failed attempts push the counter past the page, so the end is clamped to its size.
    const uint64_t end = std::min<uint64_t>(page->size, page->used.load());
    if ((page->buffer->memoryFlags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0 || end <= page->flushed)
        return;
    // Flushed ranges must start on an atom boundary: with atom 64, flushed 100 and end 300, start
    // is 64 and length 256.
    const uint64_t start = page->flushed / m_AtomSize * m_AtomSize;
    uint64_t length = (end - start + m_AtomSize - 1) / m_AtomSize * m_AtomSize;
    // The last atom of the page may end past the buffer's memory.
    length = std::min<uint64_t>(length, page->buffer->allocation.size - start);
    page->buffer->FlushRange(uint32_t(start), uint32_t(length));
    page->flushed = end;
}

void UniformUploadRing::FlushLocked(VKCommandRecorder* recorder)
{
    CriticalSection::AutoLock guard(m_Lock);
    Flush(recorder);
}
