#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Memory/MemoryHelpers.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"

class MemorySystem;

// Blocks of up to granularity x bucket count bytes (16-byte alignment at most)
// in size classes of the granularity, carved from 16 KB pages of a few large
// regions. Each page belongs to one bucket and, while a thread uses it, to
// that thread alone: the owner takes blocks from and returns blocks to the
// page's local free list without a lock or an atomic; a block freed by
// another thread goes to the page's remote list with one atomic push, and
// the owner collects that list when its local list runs dry. Pages of a
// thread that ends (or that its owner emptied) go to the bucket's shared
// list, where other threads adopt them. Only adding, adopting or giving up a
// page takes a lock.
//
// The statistics count the blocks held by callers exactly (free blocks of a
// thread's pages are free). The peak is the sum of the threads' own peaks,
// exact while one thread allocates and an upper bound otherwise.
class BucketAllocator : public LabelAllocator
{
public:
    static constexpr size_t kPageSize = 16 * 1024;
    static constexpr size_t kPageHeaderSize = 16;
    static constexpr int kMaxRegions = 256;
    static constexpr int kMaxBuckets = 16;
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

    // Gives the calling thread's pages up to the buckets' shared lists.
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

    // The record of a page, kept beside the region (its header stays 16
    // bytes), one cache line each so that owners of neighbouring pages never
    // share a line.
    struct alignas(64) PageRun
    {
        enum State : uint8_t
        {
            kUncut,
            kCurrent, // the page its owner allocates from
            kAvailable,
            kFull,   // no free block when last looked at
            kShared, // no owner: in the bucket's shared list
        };
        // The thread cache that owns the page, null while it is shared.
        std::atomic<void*> owner{nullptr};
        // Blocks freed by threads other than the owner.
        std::atomic<void*> remoteFree{nullptr};
        // The rest belongs to the owner (to the bucket's page lock while shared).
        void* localFree = nullptr;
        PageRun* prev = nullptr;
        PageRun* next = nullptr;
        uint32_t used = 0; // blocks out of the page, less those seen coming back
        State state = kUncut;
        uint8_t bucket = 0;
    };

    // A thread's pages for one allocator.
    struct ThreadCache
    {
        struct alignas(64) PerBucket
        {
            PageRun* current = nullptr;
            // The owner's other pages: with free blocks, and without any
            // when last looked at (remote frees may have come back since).
            PageRun* available = nullptr;
            PageRun* lastAvailable = nullptr; // the available pages are a queue
            PageRun* full = nullptr;
            uint32_t fullCount = 0;
            uint32_t availableCount = 0;
            // Pages taken since the full pages were last looked at, and how
            // many to take before the next look.
            uint32_t takenSinceScan = 0;
            uint32_t scanAfter = 0;
            // The most blocks this thread has held at once (blocks taken
            // minus blocks returned), and how far below that it holds now:
            // a block taken lowers the headroom, or raises the peak when
            // there is none, so one counter changes per block.
            std::atomic<int64_t> peakBlocks{0};
            std::atomic<int64_t> headroomBlocks{0};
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
    // A block from the calling thread's current page, or null when that has
    // none (the caller then uses TryAllocate).
    void* AllocateCached(size_t size)
    {
        ThreadCache* cache = CachedCallerCache();
        if (!cache)
            return nullptr;
        return AllocateFromCache(cache, BucketIndexOf(size, m_GranularityLog2));
    }

    // What the fast paths read of the allocator, for a caller that keeps a
    // copy beside its own fields (the router), so that a block is reached
    // without first reading the allocator.
    struct FastPathCopy
    {
        intptr_t cacheOffset = 0;
        int32_t id = 0;
        // The first region's pages as their start and length in bytes, so
        // that one unsigned compare of a block's offset tells whether it
        // lies there.
        const char* firstBegin = nullptr;
        size_t firstSize = 0;
        PageRun* firstRuns = nullptr;
    };
    FastPathCopy GetFastPathCopy() const
    {
        return {m_CacheOffset, m_Id, m_FirstRegion.firstAlignedPage,
                static_cast<size_t>(m_FirstRegion.end - m_FirstRegion.firstAlignedPage), m_FirstRegion.runs};
    }
    // AllocateCached through such a copy, for a request of 1 byte or more
    // and a caller that built the allocator with this granularity (so that
    // the bucket's index takes no shift by a value read at run time).
    template <int kGranularityLog2> static void* AllocateCachedVia(const FastPathCopy& copy, size_t size)
    {
        ThreadCache* cache = CacheAt(copy.cacheOffset);
        if (__builtin_expect(cache->ownerId != copy.id, 0))
            return nullptr;
        return AllocateFromCache(cache, (size - 1) >> kGranularityLog2);
    }
    // FreeCachedInFirstRegion through such a copy, for a block known to lie
    // in the first region; the allocator is read only when the page needs
    // another look.
    bool FreeCachedInFirstRegionVia(const FastPathCopy& copy, void* p)
    {
        PageRun* run = &copy.firstRuns[OffsetIn(copy, p) / kPageSize];
        ThreadCache* cache = CacheAt(copy.cacheOffset);
        if (__builtin_expect(run->owner.load(std::memory_order_relaxed) != cache, 0))
            return false;
        return ReturnToOwnPage(cache, run, p);
    }

    // A block's byte offset from the copy's first region (beyond its size
    // for a block outside it).
    static size_t OffsetIn(const FastPathCopy& copy, const void* p)
    {
        return reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(copy.firstBegin);
    }
    // A block from the current page of the cache's bucket, or null.
    static void* AllocateFromCache(ThreadCache* cache, size_t index)
    {
        ThreadCache::PerBucket& b = cache->buckets[index];
        PageRun* run = b.current;
        if (!run)
            return nullptr;
        char* block = static_cast<char*>(run->localFree);
        if (!block)
            return nullptr;
        run->localFree = FreeLink(block);
        ++run->used;
        // The next block's link is read by the next allocation of the
        // bucket, usually long after it was freed: fetch it ahead.
        PrefetchNextFree(run->localFree, block);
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
        if (!FreeCached(p))
            FreeBlockSlow(p, index);
    }
    // Returns the block to its page when the calling thread owns the page;
    // false otherwise (the caller then uses FreeBlockOfBucket).
    bool FreeCached(void* p) { return ReturnIfOwnPage(RunOf(p), p); }
    // The same for any pointer: false for one outside the first region (a
    // block of another region takes FreeBlockOfBucket).
    inline bool FreeOwned(void* p);
    // The first region's pages (both null before it is taken).
    const char* FirstRegionBegin() const { return m_FirstRegion.firstAlignedPage; }
    const char* FirstRegionEnd() const { return m_FirstRegion.end; }
    // Whether the address lies in the first region, where most blocks are.
    bool InFirstRegion(const void* p) const { return p >= m_FirstRegion.firstAlignedPage && p < m_FirstRegion.end; }
    // FreeCached for a block known to lie in the first region.
    bool FreeCachedInFirstRegion(void* p) { return ReturnIfOwnPage(RegionRun(m_FirstRegion, p), p); }

private:
    struct alignas(64) Bucket
    {
        std::atomic<size_t> pageCount{0};
        std::atomic<int> canGrow{1};
        size_t blockSize = 0;
        size_t roundedBlockSize = 0;
        CriticalSection pageLock;
        // Pages without an owner (under the page lock).
        PageRun* sharedPages = nullptr;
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
        // The record of every page, and the allocation that holds them.
        PageRun* runs;
        void* runMemory;
    };
    static constexpr uint8_t kNoBucket = 0xFF;

    static int PageBucket(const Region& r, const void* p)
    {
        uint8_t bucket =
            r.pageBuckets[static_cast<size_t>(static_cast<const char*>(p) - r.firstAlignedPage) / kPageSize];
        return bucket == kNoBucket ? -1 : bucket;
    }
    int BucketOfOtherRegions(const void* p) const;
    static PageRun* RegionRun(const Region& r, const void* p)
    {
        return &r.runs[static_cast<size_t>(static_cast<const char*>(p) - r.firstAlignedPage) / kPageSize];
    }
    // The calling thread's cache slot of this allocator, serving it or not: a
    // page's owner is a cache that serves its allocator, so comparing with
    // the owner needs no more.
    ThreadCache* CallerCacheSlot() const;
    bool ReturnIfOwnPage(PageRun* run, void* p)
    {
        ThreadCache* cache = CallerCacheSlot();
        return cache && run->owner.load(std::memory_order_relaxed) == cache && ReturnToOwnPage(cache, run, p);
    }
    bool ReturnToOwnPage(ThreadCache* cache, PageRun* run, void* p)
    {
        FreeLink(p) = run->localFree;
        run->localFree = p;
        ThreadCache::PerBucket& b = cache->buckets[run->bucket];
        CountReturned(b);
        if (__builtin_expect(--run->used == 0 || run->state == PageRun::kFull, 0))
            ReconsiderPage(b, *m_Buckets[run->bucket], run);
        return true;
    }
    // The record of the page of a block known to lie in the regions.
    PageRun* RunOf(const void* p) const
    {
        if (__builtin_expect(p >= m_FirstRegion.firstAlignedPage && p < m_FirstRegion.end, 1))
            return RegionRun(m_FirstRegion, p);
        return RunOfOtherRegions(p);
    }
    PageRun* RunOfOtherRegions(const void* p) const;

    // The link between the free blocks of a page (second word of a block).
    static void*& FreeLink(void* block) { return static_cast<void**>(block)[1]; }
    static void CountTaken(ThreadCache::PerBucket& b)
    {
        int64_t headroom = b.headroomBlocks.load(std::memory_order_relaxed);
        if (__builtin_expect(headroom > 0, 1))
            b.headroomBlocks.store(headroom - 1, std::memory_order_relaxed);
        else
            b.peakBlocks.store(b.peakBlocks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    static void CountReturned(ThreadCache::PerBucket& b)
    {
        b.headroomBlocks.store(b.headroomBlocks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    // The blocks a thread holds (taken minus returned).
    static int64_t HeldBlocks(const ThreadCache::PerBucket& b)
    {
        return b.peakBlocks.load(std::memory_order_relaxed) - b.headroomBlocks.load(std::memory_order_relaxed);
    }
    int BucketIndex(size_t size) const { return BucketIndexOf(size, m_GranularityLog2); }
    // Size 0 shares bucket 0 with size 1, without a branch.
    static int BucketIndexOf(size_t size, int granularityLog2)
    {
        return static_cast<int>((size - (size != 0)) >> granularityLog2);
    }
    // The calling thread's cache slot at this byte offset of the array.
    static inline ThreadCache* CacheAt(intptr_t offset);
    // The calling thread's cache when it serves this allocator already, else null.
    ThreadCache* CachedCallerCache() const;
    // The calling thread's cache, set up on first use; null when the thread
    // cannot have one (no slot, or the thread is ending).
    ThreadCache* CallerCache();
    void* RefillAndAllocate(int index);
    void FreeBlockSlow(void* p, int index);
    void* AllocateUncached(int index);
    // A page for the thread's bucket: adopted from the shared list, else newly
    // cut; null when the bucket cannot grow.
    PageRun* TakePage(Bucket& bucket, void* owner);
    // Moves a full page of the thread's to its available ones.
    static void MakeAvailable(ThreadCache::PerBucket& b, PageRun* run);
    // Looks at the full pages for blocks other threads returned.
    bool ScanFullPages(ThreadCache::PerBucket& b);
    // The owner freed into a page that was full or is now empty.
    __attribute__((noinline)) void ReconsiderPage(ThreadCache::PerBucket& b, Bucket& bucket, PageRun* run);
    void ReleasePage(Bucket& bucket, PageRun* run);
    PageRun* CutPage(Bucket& bucket, void* owner);
    PageRun* FormatPage(Bucket& bucket, Region& region, size_t pageIndex, void* owner);
    PageRun* RecutEmptyPage(Bucket& bucket, void* owner);
    bool AddRegion(int expectedRegion);
    size_t RegionPageCount() const { return m_RegionSize / kPageSize + 1; }
    size_t RunMemorySize() const { return RegionPageCount() * sizeof(PageRun) + alignof(PageRun); }

    friend struct BucketCacheRegistry;
    void FlushCache(ThreadCache* cache);
    template <typename F> int64_t SumOverCaches(int bucket, F valueOf) const;

    MemorySystem* m_Router;
    int m_GranularityLog2;
    // Set when a page that may be empty joins a shared list, cleared by a
    // look for one that found none.
    std::atomic<int> m_EmptyPagesShared{0};
    size_t m_MaxSize;
    int m_BucketCount;
    int m_CacheSlot;
    // The slot's byte offset in the thread's cache array; without a slot,
    // that of the array's last entry, which never serves an allocator.
    intptr_t m_CacheOffset;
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
extern __thread BucketAllocator::ThreadCache g_BucketThreadCaches[BucketAllocator::kCacheSlotCount + 1]
    __attribute__((tls_model("initial-exec")));

inline BucketAllocator::ThreadCache* BucketAllocator::CacheAt(intptr_t offset)
{
    return reinterpret_cast<ThreadCache*>(reinterpret_cast<char*>(g_BucketThreadCaches) + offset);
}

inline BucketAllocator::ThreadCache* BucketAllocator::CachedCallerCache() const
{
    ThreadCache* cache = CacheAt(m_CacheOffset);
    return __builtin_expect(cache->ownerId == m_Id, 1) ? cache : nullptr;
}

inline BucketAllocator::ThreadCache* BucketAllocator::CallerCacheSlot() const
{
    return CacheAt(m_CacheOffset);
}

inline bool BucketAllocator::FreeOwned(void* p)
{
    return InFirstRegion(p) && FreeCachedInFirstRegion(p);
}
