#include "Runtime/Foundation/Memory/BucketAllocator.h"

#include <cstring>
#include <new>

#include "Runtime/Foundation/Memory/MemoryHelpers.h"
#include "Runtime/Foundation/Memory/MemorySystem.h"
#include "Runtime/Foundation/Memory/SystemMemory.h"

__thread BucketAllocator::ThreadCache g_BucketThreadCaches[BucketAllocator::kCacheSlotCount + 1]
    __attribute__((tls_model("initial-exec")));

namespace
{
using ThreadCache = BucketAllocator::ThreadCache;

thread_local bool t_CachesReleased = false;
ThreadSlotIndices s_CacheSlotIndices;

int Log2(size_t x)
{
    int log = 0;
    while ((size_t(1) << (log + 1)) <= x)
        ++log;
    return log;
}

MemorySystem& RouterOf(MemorySystem* router)
{
    return router ? *router : *GetMemorySystem();
}

int64_t PeakOf(const ThreadCache::PerBucket& b)
{
    return b.peakBlocks.load(std::memory_order_relaxed);
}
} // namespace

// Every thread cache of every bucket allocator, so that statistics can sum
// them and an allocator that goes away can let go of them.
struct BucketCacheRegistry
{
    static CriticalSection& Lock()
    {
        static CriticalSection s_Lock;
        return s_Lock;
    }
    static ThreadCache*& Head()
    {
        static ThreadCache* s_Head = nullptr;
        return s_Head;
    }
    static void Link(ThreadCache* cache)
    {
        cache->prev = nullptr;
        cache->next = Head();
        if (Head())
            Head()->prev = cache;
        Head() = cache;
        cache->linked = true;
    }
    static void Unlink(ThreadCache* cache)
    {
        if (!cache->linked)
            return;
        if (cache->prev)
            cache->prev->next = cache->next;
        else
            Head() = cache->next;
        if (cache->next)
            cache->next->prev = cache->prev;
        cache->linked = false;
    }
    // Gives the cache's pages up to its allocator (when it still exists) and
    // takes the cache out of the registry.
    static void Release(ThreadCache* cache)
    {
        CriticalSection::AutoLock lock(Lock());
        if (cache->owner)
            cache->owner->FlushCache(cache);
        Unlink(cache);
        cache->ownerId = 0;
    }
};

namespace
{
// Returns the thread's caches when the thread ends, for threads that never
// ran the memory system's thread clean-up.
struct CacheReleaser
{
    bool armed = false;
    ~CacheReleaser()
    {
        t_CachesReleased = true;
        for (ThreadCache& cache : g_BucketThreadCaches)
            BucketCacheRegistry::Release(&cache);
    }
};

thread_local CacheReleaser t_CacheReleaser;
} // namespace

BucketAllocator::BucketAllocator(const char* name, size_t granularity, int bucketCount, size_t regionSize,
                                 int maxRegionCount, MemorySystem* router)
    : LabelAllocator(name), m_Router(router), m_GranularityLog2(Log2(granularity)), m_MaxSize(0), m_BucketCount(0),
      m_CacheSlot(s_CacheSlotIndices.Acquire(kCacheSlotCount)),
      m_CacheOffset(static_cast<intptr_t>((m_CacheSlot >= 0 ? m_CacheSlot : kCacheSlotCount) * sizeof(ThreadCache))),
      m_Buckets(nullptr), m_Regions(nullptr),
      m_MaxRegionCount(maxRegionCount < kMaxRegions ? maxRegionCount : kMaxRegions), m_RegionSize(regionSize)
{
    if (bucketCount > kMaxBuckets)
        bucketCount = kMaxBuckets;
    MemorySystem& memory = RouterOf(m_Router);
    m_Buckets = static_cast<Bucket**>(
        memory.Allocate(sizeof(Bucket*) * bucketCount, alignof(Bucket*), kMemDynamicArray, 0, __FILE__, __LINE__));
    m_Regions = static_cast<Region*>(
        memory.Allocate(sizeof(Region) * m_MaxRegionCount, alignof(Region), kMemDefault, 0, __FILE__, __LINE__));
    if (!m_Buckets || !m_Regions)
        return; // without bookkeeping the allocator serves nothing; callers fall back
    for (int i = 0; i < bucketCount; ++i)
    {
        void* storage = memory.Allocate(sizeof(Bucket), alignof(Bucket), kMemDefault, 0, __FILE__, __LINE__);
        if (!storage)
            break;
        Bucket* bucket = new (storage) Bucket();
        bucket->blockSize = granularity * static_cast<size_t>(i + 1);
        bucket->roundedBlockSize = (bucket->blockSize + 15) & ~size_t(15);
        m_Buckets[i] = bucket;
        m_BucketCount = i + 1;
    }
    m_MaxSize = granularity * static_cast<size_t>(m_BucketCount);
    if (!AddRegion(-1))
    {
        for (int i = 0; i < m_BucketCount; ++i)
            m_Buckets[i]->canGrow.store(0, std::memory_order_relaxed);
    }
}

BucketAllocator::~BucketAllocator()
{
    {
        // Every cache lets go of this allocator; the caller's own cache
        // leaves the registry now, other threads' caches when they end or
        // serve another allocator.
        CriticalSection::AutoLock lock(BucketCacheRegistry::Lock());
        ThreadCache* own = m_CacheSlot >= 0 ? &g_BucketThreadCaches[m_CacheSlot] : nullptr;
        for (ThreadCache* cache = BucketCacheRegistry::Head(); cache;)
        {
            ThreadCache* next = cache->next;
            if (cache->owner == this)
                cache->owner = nullptr;
            if (cache == own)
            {
                BucketCacheRegistry::Unlink(cache);
                cache->ownerId = 0;
            }
            cache = next;
        }
    }
    s_CacheSlotIndices.Release(m_CacheSlot);

    MemorySystem& memory = RouterOf(m_Router);
    int regions = m_RegionCount.load(std::memory_order_acquire);
    for (int i = 0; i < regions; ++i)
    {
        FreeTracked(m_Regions[i].begin, m_RegionSize);
        FreeTracked(m_Regions[i].pageBuckets, RegionPageCount());
        FreeTracked(m_Regions[i].runMemory, RunMemorySize());
    }
    if (m_Buckets)
    {
        for (int i = 0; i < m_BucketCount; ++i)
        {
            m_Buckets[i]->~Bucket();
            memory.Deallocate(m_Buckets[i], kMemDefault);
        }
    }
    memory.Deallocate(m_Buckets, kMemDynamicArray);
    memory.Deallocate(m_Regions, kMemDefault);
}

namespace
{
using PageRun = BucketAllocator::PageRun;

void Link(PageRun*& head, PageRun* run)
{
    run->prev = nullptr;
    run->next = head;
    if (head)
        head->prev = run;
    head = run;
}

void Unlink(PageRun*& head, PageRun* run)
{
    if (run->prev)
        run->prev->next = run->next;
    else
        head = run->next;
    if (run->next)
        run->next->prev = run->prev;
    run->prev = run->next = nullptr;
}

// The available pages are a queue: a page joins at the end, so that the page
// the thread moves to next is the one that has gathered frees the longest.
void AppendAvailable(BucketAllocator::ThreadCache::PerBucket& b, PageRun* run)
{
    run->prev = b.lastAvailable;
    run->next = nullptr;
    if (b.lastAvailable)
        b.lastAvailable->next = run;
    else
        b.available = run;
    b.lastAvailable = run;
}

void UnlinkAvailable(BucketAllocator::ThreadCache::PerBucket& b, PageRun* run)
{
    if (b.lastAvailable == run)
        b.lastAvailable = run->prev;
    Unlink(b.available, run);
}

// Takes the blocks other threads returned once the local list is empty;
// answers whether the page has a free block.
bool CollectRemote(PageRun* run)
{
    if (run->localFree)
        return true;
    if (!run->remoteFree.load(std::memory_order_relaxed))
        return false;
    void* chain = run->remoteFree.exchange(nullptr, std::memory_order_acquire);
    uint32_t count = 0;
    for (void* block = chain; block; block = static_cast<void**>(block)[1])
        ++count;
    run->used -= count;
    run->localFree = chain;
    return chain != nullptr;
}

void* PopLocal(PageRun* run)
{
    void* block = run->localFree;
    run->localFree = static_cast<void**>(block)[1];
    ++run->used;
    return block;
}
} // namespace

BucketAllocator::ThreadCache* BucketAllocator::CallerCache()
{
    if (ThreadCache* cache = CachedCallerCache())
        return cache;
    if (m_CacheSlot < 0 || t_CachesReleased)
        return nullptr;
    ThreadCache* cache = &g_BucketThreadCaches[m_CacheSlot];
    CriticalSection::AutoLock lock(BucketCacheRegistry::Lock());
    // The slot may still hold the cache of an allocator that no longer exists.
    BucketCacheRegistry::Unlink(cache);
    cache->owner = this;
    for (ThreadCache::PerBucket& b : cache->buckets)
    {
        b.current = b.available = b.lastAvailable = b.full = nullptr;
        b.fullCount = b.availableCount = b.takenSinceScan = b.scanAfter = 0;
        b.peakBlocks.store(0, std::memory_order_relaxed);
        b.headroomBlocks.store(0, std::memory_order_relaxed);
    }
    BucketCacheRegistry::Link(cache);
    cache->ownerId = m_Id;
    t_CacheReleaser.armed = true;
    return cache;
}

// Called under the registry lock.
void BucketAllocator::FlushCache(ThreadCache* cache)
{
    for (int i = 0; i < m_BucketCount; ++i)
    {
        ThreadCache::PerBucket& b = cache->buckets[i];
        Bucket& bucket = *m_Buckets[i];
        {
            // The thread's pages lose their owner; blocks other threads
            // still hold come back to them through the remote lists.
            CriticalSection::AutoLock pages(bucket.pageLock);
            for (PageRun* list : {b.current, b.available, b.full})
            {
                for (PageRun* run = list; run;)
                {
                    PageRun* next = run->next;
                    run->owner.store(nullptr, std::memory_order_relaxed);
                    run->state = PageRun::kShared;
                    Link(bucket.sharedPages, run);
                    run = next;
                }
            }
        }
        if (b.current || b.available || b.full)
            m_EmptyPagesShared.store(1, std::memory_order_release);
        b.current = b.available = b.lastAvailable = b.full = nullptr;
        b.fullCount = b.availableCount = b.takenSinceScan = b.scanAfter = 0;
        // The peak seen so far is kept before this thread's share moves.
        int64_t peak = bucket.retiredUsedBlocks.load(std::memory_order_relaxed) + SumOverCaches(i, PeakOf);
        if (peak > bucket.recordedPeakBlocks.load(std::memory_order_relaxed))
            bucket.recordedPeakBlocks.store(peak, std::memory_order_relaxed);
        bucket.retiredUsedBlocks.fetch_add(HeldBlocks(b), std::memory_order_relaxed);
        b.peakBlocks.store(0, std::memory_order_relaxed);
        b.headroomBlocks.store(0, std::memory_order_relaxed);
    }
    cache->owner = nullptr;
}

void BucketAllocator::ThreadCleanup()
{
    if (ThreadCache* cache = CachedCallerCache())
        BucketCacheRegistry::Release(cache);
}

// A page of the shared list with a free block (or a new shared page), taken
// under the bucket's page lock for a thread without a cache.
void* BucketAllocator::AllocateUncached(int index)
{
    Bucket& bucket = *m_Buckets[index];
    void* block = nullptr;
    {
        CriticalSection::AutoLock lock(bucket.pageLock);
        for (PageRun* run = bucket.sharedPages; run && !block; run = run->next)
        {
            if (CollectRemote(run))
                block = PopLocal(run);
        }
    }
    if (!block)
    {
        PageRun* run = CutPage(bucket, nullptr);
        if (!run)
            return nullptr;
        CriticalSection::AutoLock lock(bucket.pageLock);
        block = PopLocal(run);
        run->state = PageRun::kShared;
        Link(bucket.sharedPages, run);
    }
    bucket.retiredUsedBlocks.fetch_add(1, std::memory_order_relaxed);
    return block;
}

BucketAllocator::PageRun* BucketAllocator::TakePage(Bucket& bucket, void* owner)
{
    {
        CriticalSection::AutoLock lock(bucket.pageLock);
        if (PageRun* run = bucket.sharedPages)
        {
            Unlink(bucket.sharedPages, run);
            run->owner.store(owner, std::memory_order_relaxed);
            return run;
        }
    }
    return CutPage(bucket, owner);
}

void BucketAllocator::MakeAvailable(ThreadCache::PerBucket& b, PageRun* run)
{
    Unlink(b.full, run);
    --b.fullCount;
    run->state = PageRun::kAvailable;
    AppendAvailable(b, run);
    ++b.availableCount;
}

bool BucketAllocator::ScanFullPages(ThreadCache::PerBucket& b)
{
    b.takenSinceScan = 0;
    bool found = false;
    for (PageRun* run = b.full; run;)
    {
        PageRun* next = run->next;
        if (CollectRemote(run))
        {
            MakeAvailable(b, run);
            found = true;
        }
        run = next;
    }
    b.scanAfter = b.fullCount > 4 ? b.fullCount : 4;
    return found;
}

// The current page has no free block: collect what other threads returned,
// else move to another page of the thread's, adopt a shared page or cut one.
void* BucketAllocator::RefillAndAllocate(int index)
{
    ThreadCache* cache = CallerCache();
    if (!cache)
        return AllocateUncached(index);
    ThreadCache::PerBucket& b = cache->buckets[index];
    Bucket& bucket = *m_Buckets[index];
    bool scannedAll = false;
    for (;;)
    {
        if (PageRun* run = b.current)
        {
            if (CollectRemote(run))
            {
                CountTaken(b);
                return PopLocal(run);
            }
            run->state = PageRun::kFull;
            Link(b.full, run);
            ++b.fullCount;
            b.current = nullptr;
        }
        PageRun* next = b.available;
        if (next)
        {
            UnlinkAvailable(b, next);
            --b.availableCount;
        }
        // The full pages are looked at again once the thread has taken as
        // many pages as it held full ones at the last look, so looking costs
        // at most one page record for every page taken.
        else if (b.fullCount && b.takenSinceScan >= b.scanAfter && ScanFullPages(b))
            continue;
        else if ((next = TakePage(bucket, cache)) != nullptr)
            ++b.takenSinceScan;
        else if (!scannedAll && b.fullCount)
        {
            // Out of pages: whatever came back to the full pages is all there is.
            scannedAll = true;
            if (ScanFullPages(b))
                continue;
            return nullptr;
        }
        else
            return nullptr;
        next->state = PageRun::kCurrent;
        b.current = next;
    }
}

// The owner freed into a page that was full, or emptied a page it does not
// allocate from.
void BucketAllocator::ReconsiderPage(ThreadCache::PerBucket& b, Bucket& bucket, PageRun* run)
{
    if (run->state == PageRun::kFull)
        MakeAvailable(b, run);
    // An empty page goes back to the bucket for any thread to take, unless it
    // is the only page the thread could move to next: a page going back and
    // forth between threads would carry its lines from core to core.
    if (run->used == 0 && run->state == PageRun::kAvailable && b.availableCount > 1)
    {
        UnlinkAvailable(b, run);
        --b.availableCount;
        ReleasePage(bucket, run);
    }
}

void BucketAllocator::ReleasePage(Bucket& bucket, PageRun* run)
{
    {
        CriticalSection::AutoLock lock(bucket.pageLock);
        run->owner.store(nullptr, std::memory_order_relaxed);
        run->state = PageRun::kShared;
        Link(bucket.sharedPages, run);
    }
    m_EmptyPagesShared.store(1, std::memory_order_release);
}

void* BucketAllocator::Allocate(size_t size, size_t alignment)
{
    if (!CanServe(size, alignment))
        return nullptr;
    return TryAllocate(size);
}

// A block of a page the calling thread does not own: one push onto the
// page's remote list, counted against the caller.
void BucketAllocator::FreeBlockSlow(void* p, int index)
{
    PageRun* run = RunOf(p);
    void* head = run->remoteFree.load(std::memory_order_relaxed);
    do
    {
        FreeLink(p) = head;
    } while (!run->remoteFree.compare_exchange_weak(head, p, std::memory_order_release, std::memory_order_relaxed));
    if (ThreadCache* cache = CallerCache())
        CountReturned(cache->buckets[index]);
    else
        m_Buckets[index]->retiredUsedBlocks.fetch_sub(1, std::memory_order_relaxed);
}

void BucketAllocator::Deallocate(void* p)
{
    if (p)
        FreeBlock(p);
}

bool BucketAllocator::FreeIfOwned(void* p)
{
    return p && FreeIfInRegions(p);
}

size_t BucketAllocator::GetBlockSize(const void* p)
{
    int index = p ? BucketOf(p) : -1;
    return index >= 0 ? m_Buckets[index]->blockSize : 0;
}

void* BucketAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (!p)
        return Allocate(size, alignment);
    if (size == 0)
    {
        Deallocate(p);
        return nullptr;
    }
    int index = BucketOf(p);
    if (index < 0)
        return nullptr;
    size_t oldSize = m_Buckets[index]->blockSize;
    if (size <= oldSize && alignment <= 16)
        return p;
    void* moved = Allocate(size, alignment);
    if (!moved)
        return nullptr;
    memcpy(moved, p, oldSize);
    FreeBlock(p);
    return moved;
}

void* BucketAllocator::ReallocateInto(void* p, size_t size, size_t alignment, LabelAllocator& target)
{
    if (CanServe(size, alignment))
    {
        if (void* q = Reallocate(p, size, alignment))
            return q;
    }
    size_t oldSize = GetBlockSize(p);
    void* moved = target.Allocate(size, alignment);
    if (!moved)
        return nullptr;
    memcpy(moved, p, oldSize < size ? oldSize : size);
    FreeBlock(p);
    return moved;
}

// Cuts a new page for the bucket: its blocks, in address order, make the
// page's local free list. Once the regions are used up, an empty page
// another bucket has shared is cut again for this one; null when there is
// none.
BucketAllocator::PageRun* BucketAllocator::CutPage(Bucket& bucket, void* owner)
{
    if (!bucket.canGrow.load(std::memory_order_relaxed))
        return RecutEmptyPage(bucket, owner);
    for (;;)
    {
        uint64_t old = m_PageCursor.fetch_add(uint64_t(kPageSize) << 8, std::memory_order_acq_rel);
        int regionIndex = static_cast<int>(old & 0xFF);
        size_t offset = static_cast<size_t>(old >> 8);
        if (offset + kPageSize < m_RegionSize && regionIndex < m_RegionCount.load(std::memory_order_acquire))
            return FormatPage(bucket, m_Regions[regionIndex], offset / kPageSize, owner);
        if (!AddRegion(regionIndex))
        {
            bucket.canGrow.store(0, std::memory_order_relaxed);
            return RecutEmptyPage(bucket, owner);
        }
    }
}

BucketAllocator::PageRun* BucketAllocator::FormatPage(Bucket& bucket, Region& region, size_t pageIndex, void* owner)
{
    char* page = region.firstAlignedPage + pageIndex * kPageSize;
    uint32_t blockSize = static_cast<uint32_t>(bucket.blockSize);
    memset(page, 0, kPageHeaderSize);
    memcpy(page, &blockSize, sizeof(blockSize));
    size_t step = bucket.roundedBlockSize;
    size_t count = (kPageSize - kPageHeaderSize) / step;
    char* first = page + kPageHeaderSize;
    for (size_t i = 0; i < count; ++i)
        FreeLink(first + i * step) = i + 1 < count ? first + (i + 1) * step : nullptr;
    PageRun* run = &region.runs[pageIndex];
    run->owner.store(owner, std::memory_order_relaxed);
    run->remoteFree.store(nullptr, std::memory_order_relaxed);
    run->localFree = first;
    run->prev = run->next = nullptr;
    run->used = 0;
    run->state = PageRun::kAvailable;
    run->bucket = static_cast<uint8_t>(BucketIndex(bucket.blockSize));
    region.pageBuckets[pageIndex] = static_cast<uint8_t>(BucketIndex(bucket.blockSize));
    bucket.pageCount.fetch_add(1, std::memory_order_release);
    return run;
}

// A shared page with no block out (none held, none on its way back from
// another thread) belongs to nobody: it leaves its bucket's list under that
// bucket's lock and is cut again. Other buckets are looked at only after a
// page was shared since the last fruitless look, so that a thread whose
// buckets are all used up takes no other bucket's lock on each refill.
BucketAllocator::PageRun* BucketAllocator::RecutEmptyPage(Bucket& bucket, void* owner)
{
    if (!m_EmptyPagesShared.exchange(0, std::memory_order_acq_rel))
        return nullptr;
    for (int i = 0; i < m_BucketCount; ++i)
    {
        Bucket& other = *m_Buckets[i];
        if (&other == &bucket)
            continue;
        PageRun* found = nullptr;
        {
            CriticalSection::AutoLock lock(other.pageLock);
            for (PageRun* run = other.sharedPages; run; run = run->next)
            {
                if (run->used == 0 && run->remoteFree.load(std::memory_order_acquire) == nullptr)
                {
                    Unlink(other.sharedPages, run);
                    found = run;
                    break;
                }
            }
        }
        if (!found)
            continue;
        // More may be left: the next refill that runs out looks again.
        m_EmptyPagesShared.store(1, std::memory_order_release);
        other.pageCount.fetch_sub(1, std::memory_order_relaxed);
        const int count = m_RegionCount.load(std::memory_order_acquire);
        for (int r = 0; r < count; ++r)
        {
            Region& region = m_Regions[r];
            if (found >= region.runs && found < region.runs + RegionPageCount())
                return FormatPage(bucket, region, static_cast<size_t>(found - region.runs), owner);
        }
    }
    return nullptr;
}

// Takes a new region unless another thread has done so since the cursor was
// read (expectedRegion -1: the first region at construction).
bool BucketAllocator::AddRegion(int expectedRegion)
{
    CriticalSection::AutoLock lock(m_RegionLock);
    int count = m_RegionCount.load(std::memory_order_acquire);
    if (expectedRegion >= 0 && static_cast<int>(m_PageCursor.load(std::memory_order_acquire) & 0xFF) != expectedRegion)
        return true;
    if (count >= m_MaxRegionCount || m_RegionSize < 2 * kPageSize)
        return false;
    char* memory = static_cast<char*>(MallocTracked(m_RegionSize));
    uint8_t* pageBuckets = memory ? static_cast<uint8_t*>(MallocTracked(RegionPageCount())) : nullptr;
    void* runMemory = pageBuckets ? MallocTracked(RunMemorySize()) : nullptr;
    if (!runMemory)
    {
        FreeTracked(pageBuckets, RegionPageCount());
        FreeTracked(memory, m_RegionSize);
        return false;
    }
    memset(pageBuckets, kNoBucket, RegionPageCount());
    Region& r = m_Regions[count];
    r.pageBuckets = pageBuckets;
    r.runMemory = runMemory;
    r.runs = reinterpret_cast<PageRun*>((reinterpret_cast<uintptr_t>(runMemory) + alignof(PageRun) - 1) &
                                        ~uintptr_t(alignof(PageRun) - 1));
    for (size_t i = 0; i < RegionPageCount(); ++i)
        new (&r.runs[i]) PageRun();
    r.begin = memory;
    r.end = memory + m_RegionSize;
    r.firstAlignedPage =
        reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(memory) + kPageSize - 1) & ~uintptr_t(kPageSize - 1));
    if (count == 0)
        m_FirstRegion = r;
    m_RegionCount.store(count + 1, std::memory_order_release);
    m_PageCursor.store(static_cast<uint64_t>(count) | (uint64_t(kPageSize) << 8), std::memory_order_release);
    return true;
}

int BucketAllocator::BucketOfOtherRegions(const void* p) const
{
    int count = m_RegionCount.load(std::memory_order_acquire);
    for (int i = 1; i < count; ++i)
    {
        const Region& r = m_Regions[i];
        if (p >= r.firstAlignedPage && p < r.end)
            return PageBucket(r, p);
    }
    return -1;
}

BucketAllocator::PageRun* BucketAllocator::RunOfOtherRegions(const void* p) const
{
    int count = m_RegionCount.load(std::memory_order_acquire);
    for (int i = 1; i < count; ++i)
    {
        const Region& r = m_Regions[i];
        if (p >= r.firstAlignedPage && p < r.end)
            return RegionRun(r, p);
    }
    return nullptr;
}

template <typename F> int64_t BucketAllocator::SumOverCaches(int bucket, F valueOf) const
{
    int64_t total = 0;
    for (ThreadCache* cache = BucketCacheRegistry::Head(); cache; cache = cache->next)
    {
        if (cache->owner == this)
            total += valueOf(cache->buckets[bucket]);
    }
    return total;
}

size_t BucketAllocator::GetUsedBytes() const
{
    CriticalSection::AutoLock lock(BucketCacheRegistry::Lock());
    int64_t total = 0;
    for (int i = 0; i < m_BucketCount; ++i)
    {
        int64_t blocks = m_Buckets[i]->retiredUsedBlocks.load(std::memory_order_relaxed) + SumOverCaches(i, HeldBlocks);
        total += blocks * static_cast<int64_t>(m_Buckets[i]->blockSize);
    }
    return total > 0 ? static_cast<size_t>(total) : 0;
}

size_t BucketAllocator::GetPeakUsedBytes() const
{
    CriticalSection::AutoLock lock(BucketCacheRegistry::Lock());
    int64_t total = 0;
    for (int i = 0; i < m_BucketCount; ++i)
    {
        int64_t live = m_Buckets[i]->retiredUsedBlocks.load(std::memory_order_relaxed) + SumOverCaches(i, PeakOf);
        int64_t recorded = m_Buckets[i]->recordedPeakBlocks.load(std::memory_order_relaxed);
        total += (live > recorded ? live : recorded) * static_cast<int64_t>(m_Buckets[i]->blockSize);
    }
    return total > 0 ? static_cast<size_t>(total) : 0;
}

size_t BucketAllocator::GetReservedBytes() const
{
    return static_cast<size_t>(m_RegionCount.load(std::memory_order_acquire)) * m_RegionSize;
}

size_t BucketAllocator::GetAllocationCount() const
{
    CriticalSection::AutoLock lock(BucketCacheRegistry::Lock());
    int64_t total = 0;
    for (int i = 0; i < m_BucketCount; ++i)
        total += m_Buckets[i]->retiredUsedBlocks.load(std::memory_order_relaxed) + SumOverCaches(i, HeldBlocks);
    return total > 0 ? static_cast<size_t>(total) : 0;
}
