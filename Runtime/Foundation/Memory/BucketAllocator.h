#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"

class MemorySystem;

// A lock-free stack of free blocks whose first word is the link. The head
// packs a 48-bit pointer with a 16-bit tag that every change increments, so a
// head that was popped and pushed back between a load and a compare-and-swap
// is still seen as changed.
class TaggedFreeStack
{
public:
    void* Pop();
    void Push(void* node) { PushRange(node, node); }
    // Pushes a chain already linked from first to last in one step.
    void PushRange(void* first, void* last);
    uint64_t LoadHead() const { return m_Head.load(std::memory_order_acquire); }

    static void* HeadPointer(uint64_t head) { return reinterpret_cast<void*>(head & kPointerMask); }
    static uint16_t HeadTag(uint64_t head) { return static_cast<uint16_t>(head >> 48); }

private:
    static constexpr uint64_t kPointerMask = (uint64_t(1) << 48) - 1;
    static uint64_t Pack(void* p, uint64_t tag) { return (reinterpret_cast<uint64_t>(p) & kPointerMask) | (tag << 48); }

    std::atomic<uint64_t> m_Head{0};
};

// Blocks of up to granularity x bucket count bytes (16-byte alignment at most)
// in size classes of the granularity, carved from 16 KB pages of a few large
// regions. Allocation and free are lock-free; only adding a page or a region
// takes a lock.
class BucketAllocator : public LabelAllocator
{
public:
    static constexpr size_t kPageSize = 16 * 1024;
    static constexpr size_t kPageHeaderSize = 16;
    static constexpr int kMaxRegions = 256;

    // router: the allocation router whose labels hold the bookkeeping; null
    // means the process-wide router.
    BucketAllocator(const char* name, size_t granularity, int bucketCount, size_t regionSize, int maxRegionCount,
                    MemorySystem* router = nullptr);
    ~BucketAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool FreeIfOwned(void* p) override;
    bool OwnsPointer(const void* p) override { return Contains(p); }
    size_t GetBlockSize(const void* p) override;

    size_t GetUsedBytes() const override;
    size_t GetReservedBytes() const override;
    size_t GetPeakUsedBytes() const override;
    size_t GetOverheadBytes() const override { return 0; }
    size_t GetAllocationCount() const override;

    // Whether a request of this size and alignment is one the buckets serve.
    bool CanServe(size_t size, size_t alignment) const
    {
        return size <= m_MaxSize && alignment <= 16 && m_BucketCount > 0;
    }
    size_t GetMaxSize() const { return m_MaxSize; }
    int GetBucketCount() const { return m_BucketCount; }
    size_t GetPageCount(int bucket) const { return m_Buckets[bucket]->pageCount.load(std::memory_order_relaxed); }
    int GetRegionCount() const { return m_RegionCount.load(std::memory_order_acquire); }

    // Whether the address lies inside one of the regions.
    bool Contains(const void* p) const
    {
        int count = m_RegionCount.load(std::memory_order_acquire);
        for (int i = 0; i < count; ++i)
        {
            if (p >= m_Regions[i].begin && p < m_Regions[i].end)
                return true;
        }
        return false;
    }

    // The non-virtual paths the heaps and split allocators call.
    void* TryAllocate(size_t size);
    void FreeBlock(void* p);

private:
    struct alignas(64) Bucket
    {
        TaggedFreeStack freeBlocks;
        std::atomic<size_t> usedBlocks{0};
        std::atomic<size_t> pageCount{0};
        std::atomic<size_t> peakUsedBlocks{0};
        std::atomic<int> canGrow{1};
        size_t blockSize = 0;
        size_t roundedBlockSize = 0;
        CriticalSection pageLock;
    };

    struct Region
    {
        char* begin;
        char* end;
        char* firstAlignedPage;
    };

    bool AddPage(Bucket& bucket);
    bool AddRegion(int expectedRegion);
    void CutPage(Bucket& bucket, char* page);
    Bucket& BucketOfBlock(const void* p) const;

    MemorySystem* m_Router;
    size_t m_Granularity;
    int m_GranularityLog2;
    size_t m_MaxSize;
    int m_BucketCount;
    Bucket** m_Buckets;
    Region* m_Regions;
    std::atomic<int> m_RegionCount{0};
    int m_MaxRegionCount;
    size_t m_RegionSize;
    // Low 8 bits: current region index; upper bits: byte offset of the next page.
    std::atomic<uint64_t> m_PageCursor{0};
    CriticalSection m_RegionLock;
};
