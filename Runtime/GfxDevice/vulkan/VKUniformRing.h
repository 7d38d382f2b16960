#pragma once

#include <atomic>
#include <cstdint>
#include <deque>

#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/GfxDevice/vkloader/VKIncludes.h"

class VKBuffer;
class VKBufferManager;
class VKCommandRecorder;

// One host-visible buffer the ring hands out space from.
struct UniformRingPage
{
    uint32_t size = 0;
    // Bytes handed out; may pass size after failed attempts.
    std::atomic<uint64_t> used{0};
    uint64_t flushed = 0;
    VKBuffer* buffer = nullptr;
    uint8_t* mapped = nullptr;
};

// Space for size bytes valid for the frame being recorded; pointer null on failure.
struct UniformRingAllocation
{
    void* pointer = nullptr;
    VkBuffer buffer = VK_NULL_HANDLE;
    uint64_t offset = 0;
    uint32_t size = 0;
    uint32_t reserved = 0;
};

// The linear allocator constant data is written into: an atomic add on the
// page being filled, a new page under the lock when it is full. Full pages
// are reused once the GPU has finished the frames that read them, and at
// each frame's end the ring moves on to a page the GPU is done with, so a
// light frame rate keeps rewriting the same few kilobytes instead of
// touching a page's memory a frame's worth at a time.
class UniformUploadRing
{
public:
    UniformUploadRing(VKBufferManager* manager, VkBufferUsageFlags usage, uint32_t firstPageSize, uint32_t alignment);
    ~UniformUploadRing();
    UniformUploadRing(const UniformUploadRing&) = delete;
    UniformUploadRing& operator=(const UniformUploadRing&) = delete;

    UniformRingAllocation Allocate(uint32_t size, VKCommandRecorder* recorder);
    // Makes what was written to the current page visible to the device
    // (non-coherent memory only). Flush is for callers holding the lock.
    void Flush(VKCommandRecorder* recorder);
    void FlushLocked(VKCommandRecorder* recorder);
    // At a frame's end (nothing records): a used page is retired and the
    // oldest retired page takes its place once its frames are complete; a
    // ring of one page gets its second here. True when the page changed:
    // constant data kept for later frames must then move to the new page.
    bool EndFrame(VKCommandRecorder* recorder);

    const UniformRingPage* GetCurrentPage() const { return m_Current; }
    size_t GetRetiredCount() const { return m_Retired.size(); }

private:
    UniformRingAllocation TryAllocate(uint32_t size);
    UniformRingPage* GetPage(uint32_t size);
    void ReleasePage(UniformRingPage* page);

    UniformRingPage* m_Current = nullptr;
    std::deque<UniformRingPage*> m_Retired;
    VKBufferManager* m_Manager;
    VkBufferUsageFlags m_Usage;
    uint32_t m_Alignment;
    VkMemoryPropertyFlags m_MemoryFlags;
    uint64_t m_AtomSize;
    CriticalSection m_Lock;
};

// The device's ring: uniform buffers, 8 MiB pages.
constexpr uint32_t kUniformRingFirstPageSize = 0x800000;
