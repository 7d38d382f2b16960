#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Threads/TaggedPointer.h"

class MemorySystem;

// A lock-free stack of free-block chains. A chain's first block is the
// node: its first word links to the next chain; the blocks of a chain are
// linked through their second word.
class FreeChainStack
{
public:
    void* Pop();
    // Pushes chains already linked (through their first words) from first to last.
    void PushRange(void* first, void* last);
    bool IsEmpty() const { return m_Head.IsEmpty(); }

private:
    AtomicTaggedPointer m_Head;
};

// Blocks of up to granularity x bucket count bytes (16-byte alignment at most)
// in size classes of the granularity, carved from 16 KB pages of a few large
// regions. Each thread keeps a small cache of free blocks per bucket and
// trades whole chains of blocks with the buckets' shared lock-free stacks, so
// allocation and free neither lock nor, most of the time, touch shared memory.
// Only adding a page or a region takes a lock.
//
// The statistics count the blocks held by callers exactly (blocks waiting in
// a thread's cache are free). The peak is the sum of the threads' own peaks,
// exact while one thread allocates and an upper bound otherwise.
class BucketAllocator : public LabelAllocator
{
public:
    static constexpr size_t kPageSize = 16 * 1024;
    static constexpr size_t kPageHeaderSize = 16;
    static constexpr int kMaxRegions = 256;
    static constexpr int kMaxBuckets = 16;
    // Blocks a chain holds at most; a thread caches up to two chains per bucket.
    static constexpr size_t kChainLength = 32;
    // Bucket allocators that can live at once with thread caches of their own.
    static constexpr int kCacheSlotCount = 8;

    // router: the allocation router whose labels hold the bookkeeping; null
    // means the process-wide router.
    BucketAllocator(const char* name, size_t granularity, int bucketCount, size_t regionSize, int maxRegionCount,
                    MemorySystem* router = nullptr);
    ~BucketAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    // Resizes a block of the buckets; when the buckets cannot hold the new
    // size, the block moves to a block of target (its contents copied). A
    // failure returns null and keeps the block.
    void* ReallocateInto(void* p, size_t size, size_t alignment, LabelAllocator& target);
    void Deallocate(void* p) override;
    bool FreeIfOwned(void* p) override;
    bool OwnsPointer(const void* p) override { return Contains(p); }
    size_t GetBlockSize(const void* p) override;

    size_t GetUsedBytes() const override;
    size_t GetReservedBytes() const override;
    size_t GetPeakUsedBytes() const override;
    size_t GetOverheadBytes() const override { return 0; }
    size_t GetAllocationCount() const override;

    // Returns the calling thread's cached blocks to the buckets.
    void ThreadCleanup() override;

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

    // The bucket of a block in the regions, or -1 outside them.
    int BucketOf(const void* p) const
    {
        if (p >= m_FirstRegion.firstAlignedPage && p < m_FirstRegion.end)
            return PageBucket(m_FirstRegion, p);
        if (m_RegionCount.load(std::memory_order_acquire) < 2)
            return -1;
        return BucketOfOtherRegions(p);
    }

    // A thread's cache of free blocks for one allocator.
    struct ThreadCache
    {
        struct PerBucket
        {
            // Two chains of free blocks: blocks are taken from and returned
            // to the active one; a full active chain becomes the ready one,
            // and the ready one goes back to the bucket. The counts may
            // exceed the true lengths (a chain taken from the bucket counts
            // as full), never fall below them.
            char* active = nullptr;
            size_t activeCount = 0;
            char* ready = nullptr;
            size_t readyCount = 0;
            // Blocks this thread took minus blocks it returned, and its peak.
            std::atomic<int64_t> usedBlocks{0};
            std::atomic<int64_t> peakBlocks{0};
        };

        int32_t ownerId = 0;              // the allocator this cache serves (0: none)
        bool linked = false;              // listed in the registry of caches
        BucketAllocator* owner = nullptr; // null once the allocator is gone
        ThreadCache* prev = nullptr;
        ThreadCache* next = nullptr;
        PerBucket buckets[kMaxBuckets];
    };

    // The non-virtual paths the heaps and split allocators call.
    void* TryAllocate(size_t size)
    {
        if (void* block = AllocateCached(size))
            return block;
        return RefillAndAllocate(BucketIndex(size));
    }
    // A block from the calling thread's cache, or null when that is empty
    // (the caller then uses TryAllocate).
    void* AllocateCached(size_t size)
    {
        ThreadCache* cache = CachedCallerCache();
        if (!cache)
            return nullptr;
        ThreadCache::PerBucket& b = cache->buckets[BucketIndex(size)];
        char* block = b.active;
        if (!block)
            return nullptr;
        b.active = static_cast<char*>(ChainLink(block));
        b.activeCount = b.active ? b.activeCount - 1 : 0;
        // The next block's link is read by the next allocation of the
        // bucket, usually long after it was freed: fetch it ahead.
        __builtin_prefetch(b.active, 1);
        CountTaken(b);
        return block;
    }
    // Frees a block known to lie in the regions.
    void FreeBlock(void* p) { FreeBlockOfBucket(p, BucketOf(p)); }
    // Frees the block when it lies in the regions; answers whether it did.
    bool FreeIfInRegions(void* p)
    {
        int index = BucketOf(p);
        if (index < 0)
            return false;
        FreeBlockOfBucket(p, index);
        return true;
    }
    void FreeBlockOfBucket(void* p, int index)
    {
        if (!FreeCached(p, index))
            FreeBlockSlow(p, index);
    }
    // Puts the block in the calling thread's cache; false when the cache is
    // missing or full (the caller then uses FreeBlockOfBucket).
    bool FreeCached(void* p, int index)
    {
        ThreadCache* cache = CachedCallerCache();
        if (!cache)
            return false;
        ThreadCache::PerBucket& b = cache->buckets[index];
        if (b.activeCount >= kChainLength)
            return false;
        ChainLink(p) = b.active;
        b.active = static_cast<char*>(p);
        ++b.activeCount;
        b.usedBlocks.store(b.usedBlocks.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        return true;
    }

private:
    struct alignas(64) Bucket
    {
        FreeChainStack freeChains;
        std::atomic<size_t> pageCount{0};
        std::atomic<int> canGrow{1};
        size_t blockSize = 0;
        size_t roundedBlockSize = 0;
        CriticalSection pageLock;
        // Blocks counted by threads that have finished with this allocator.
        std::atomic<int64_t> retiredUsedBlocks{0};
        std::atomic<int64_t> recordedPeakBlocks{0};
    };

    struct Region
    {
        char* begin;
        char* end;
        char* firstAlignedPage;
        // The bucket of every page (kNoBucket for pages not cut), so that a
        // free finds its bucket without reading the page's header.
        uint8_t* pageBuckets;
    };
    static constexpr uint8_t kNoBucket = 0xFF;

    static int PageBucket(const Region& r, const void* p)
    {
        uint8_t bucket =
            r.pageBuckets[static_cast<size_t>(static_cast<const char*>(p) - r.firstAlignedPage) / kPageSize];
        return bucket == kNoBucket ? -1 : bucket;
    }
    int BucketOfOtherRegions(const void* p) const;

    // The link between the blocks of a chain (second word of a block).
    static void*& ChainLink(void* block) { return static_cast<void**>(block)[1]; }
    static void CountTaken(ThreadCache::PerBucket& b)
    {
        int64_t used = b.usedBlocks.load(std::memory_order_relaxed) + 1;
        b.usedBlocks.store(used, std::memory_order_relaxed);
        if (used > b.peakBlocks.load(std::memory_order_relaxed))
            b.peakBlocks.store(used, std::memory_order_relaxed);
    }
    int BucketIndex(size_t size) const { return size == 0 ? 0 : static_cast<int>((size - 1) >> m_GranularityLog2); }
    // The calling thread's cache when it serves this allocator already, else null.
    ThreadCache* CachedCallerCache() const;
    // The calling thread's cache, set up on first use; null when the thread
    // cannot have one (no slot, or the thread is ending).
    ThreadCache* CallerCache();
    void* RefillAndAllocate(int index);
    void FreeBlockSlow(void* p, int index);
    char* TakeChain(int index);
    void* AllocateUncached(int index);
    bool AddPage(Bucket& bucket);
    bool AddRegion(int expectedRegion);
    void CutPage(Bucket& bucket, Region& region, size_t offset);
    size_t RegionPageCount() const { return m_RegionSize / kPageSize + 1; }

    friend struct BucketCacheRegistry;
    void FlushCache(ThreadCache* cache);
    template <typename F> int64_t SumOverCaches(int bucket, F field) const;

    MemorySystem* m_Router;
    int m_GranularityLog2;
    size_t m_MaxSize;
    int m_BucketCount;
    int m_CacheSlot;
    Bucket** m_Buckets;
    // A copy of the first region's record, read on every free.
    Region m_FirstRegion = {};
    Region* m_Regions;
    std::atomic<int> m_RegionCount{0};
    int m_MaxRegionCount;
    size_t m_RegionSize;
    // Low 8 bits: current region index; upper bits: byte offset of the next page.
    std::atomic<uint64_t> m_PageCursor{0};
    CriticalSection m_RegionLock;
};

// The calling thread's caches, one per live bucket allocator. The runtime is
// linked into executables, so they use the initial-exec model: one
// fs-relative address, no call.
extern __thread BucketAllocator::ThreadCache g_BucketThreadCaches[BucketAllocator::kCacheSlotCount]
    __attribute__((tls_model("initial-exec")));

inline BucketAllocator::ThreadCache* BucketAllocator::CachedCallerCache() const
{
    if (m_CacheSlot < 0)
        return nullptr;
    ThreadCache* cache = &g_BucketThreadCaches[m_CacheSlot];
    return __builtin_expect(cache->ownerId == m_Id, 1) ? cache : nullptr;
}
