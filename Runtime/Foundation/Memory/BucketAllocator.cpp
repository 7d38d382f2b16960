#include "Runtime/Foundation/Memory/BucketAllocator.h"

#include <cstring>
#include <new>

#include "Runtime/Foundation/Memory/MemoryHelpers.h"
#include "Runtime/Foundation/Memory/MemorySystem.h"
#include "Runtime/Foundation/Memory/SystemMemory.h"

#if defined(SORVI_TSAN)
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
#endif

__thread BucketAllocator::ThreadCache g_BucketThreadCaches[BucketAllocator::kCacheSlotCount]
    __attribute__((tls_model("initial-exec")));

namespace
{
using ThreadCache = BucketAllocator::ThreadCache;

thread_local bool t_CachesReleased = false;
ThreadSlotIndices s_CacheSlotIndices;

// Reads the chain link of a node that another thread may have popped and be
// writing to already; the compare-and-swap that follows rejects such a stale
// read, so the sanitizer is told to ignore it.
void* ReadStackLink(void* node)
{
#if defined(SORVI_TSAN)
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
#endif
    void* next = *static_cast<void* volatile*>(node);
#if defined(SORVI_TSAN)
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
    return next;
}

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

void Increment(std::atomic<int64_t>& field, int64_t by)
{
    field.store(field.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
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
    // Returns the cache's blocks to its allocator (when it still exists) and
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

void* FreeChainStack::Pop()
{
    TaggedPointer head = m_Head.Load();
    while (head.pointer)
    {
        if (m_Head.CompareExchange(head, TaggedPointer{ReadStackLink(head.pointer), head.tag + 1}))
            return head.pointer;
    }
    return nullptr;
}

void FreeChainStack::PushRange(void* first, void* last)
{
    TaggedPointer head = m_Head.Load();
    do
    {
        *static_cast<void**>(last) = head.pointer;
    } while (!m_Head.CompareExchange(head, TaggedPointer{first, head.tag + 1}));
}

BucketAllocator::BucketAllocator(const char* name, size_t granularity, int bucketCount, size_t regionSize,
                                 int maxRegionCount, MemorySystem* router)
    : LabelAllocator(name), m_Router(router), m_GranularityLog2(Log2(granularity)),
      m_MaxSize(0), m_BucketCount(0), m_CacheSlot(s_CacheSlotIndices.Acquire(kCacheSlotCount)), m_Buckets(nullptr),
      m_Regions(nullptr), m_MaxRegionCount(maxRegionCount < kMaxRegions ? maxRegionCount : kMaxRegions),
      m_RegionSize(regionSize)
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
        b.active = nullptr;
        b.activeCount = 0;
        b.ready = nullptr;
        b.readyCount = 0;
        b.usedBlocks.store(0, std::memory_order_relaxed);
        b.peakBlocks.store(0, std::memory_order_relaxed);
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
        for (char* chain : {b.active, b.ready})
        {
            if (chain)
                bucket.freeChains.PushRange(chain, chain);
        }
        b.active = b.ready = nullptr;
        b.activeCount = b.readyCount = 0;
        // The peak seen so far is kept before this thread's share moves.
        int64_t peak = bucket.retiredUsedBlocks.load(std::memory_order_relaxed) +
                       SumOverCaches(i, &ThreadCache::PerBucket::peakBlocks);
        if (peak > bucket.recordedPeakBlocks.load(std::memory_order_relaxed))
            bucket.recordedPeakBlocks.store(peak, std::memory_order_relaxed);
        bucket.retiredUsedBlocks.fetch_add(b.usedBlocks.load(std::memory_order_relaxed), std::memory_order_relaxed);
        b.usedBlocks.store(0, std::memory_order_relaxed);
        b.peakBlocks.store(0, std::memory_order_relaxed);
    }
    cache->owner = nullptr;
}

void BucketAllocator::ThreadCleanup()
{
    if (ThreadCache* cache = CachedCallerCache())
        BucketCacheRegistry::Release(cache);
}

char* BucketAllocator::TakeChain(int index)
{
    Bucket& bucket = *m_Buckets[index];
    for (;;)
    {
        if (void* chain = bucket.freeChains.Pop())
            return static_cast<char*>(chain);
        if (!bucket.canGrow.load(std::memory_order_relaxed))
            return nullptr;
        size_t pages = bucket.pageCount.load(std::memory_order_acquire);
        bool added = true;
        bucket.pageLock.Lock();
        if (bucket.pageCount.load(std::memory_order_acquire) == pages)
            added = AddPage(bucket);
        bucket.pageLock.Unlock();
        if (!added)
            return nullptr;
    }
}

void* BucketAllocator::AllocateUncached(int index)
{
    char* chain = TakeChain(index);
    if (!chain)
        return nullptr;
    if (void* rest = ChainLink(chain))
        m_Buckets[index]->freeChains.PushRange(rest, rest);
    m_Buckets[index]->retiredUsedBlocks.fetch_add(1, std::memory_order_relaxed);
    return chain;
}

// The cache's active chain is empty: switch to the ready chain or take a
// chain from the bucket.
void* BucketAllocator::RefillAndAllocate(int index)
{
    ThreadCache* cache = CallerCache();
    if (!cache)
        return AllocateUncached(index);
    ThreadCache::PerBucket& b = cache->buckets[index];
    if (!b.active)
    {
        if (b.ready)
        {
            b.active = b.ready;
            b.activeCount = b.readyCount;
            b.ready = nullptr;
            b.readyCount = 0;
        }
        else
        {
            b.active = TakeChain(index);
            if (!b.active)
                return nullptr;
            b.activeCount = kChainLength;
        }
    }
    char* block = b.active;
    b.active = static_cast<char*>(ChainLink(block));
    b.activeCount = b.active ? b.activeCount - 1 : 0;
    CountTaken(b);
    return block;
}

void* BucketAllocator::Allocate(size_t size, size_t alignment)
{
    if (!CanServe(size, alignment))
        return nullptr;
    return TryAllocate(size);
}

// The active chain is full (or the thread has no cache).
void BucketAllocator::FreeBlockSlow(void* p, int index)
{
    ThreadCache* cache = CallerCache();
    if (!cache)
    {
        ChainLink(p) = nullptr;
        m_Buckets[index]->freeChains.PushRange(p, p);
        m_Buckets[index]->retiredUsedBlocks.fetch_sub(1, std::memory_order_relaxed);
        return;
    }
    ThreadCache::PerBucket& b = cache->buckets[index];
    if (b.activeCount >= kChainLength)
    {
        if (b.ready)
            m_Buckets[index]->freeChains.PushRange(b.ready, b.ready);
        b.ready = b.active;
        b.readyCount = b.activeCount;
        b.active = nullptr;
        b.activeCount = 0;
    }
    ChainLink(p) = b.active;
    b.active = static_cast<char*>(p);
    ++b.activeCount;
    Increment(b.usedBlocks, -1);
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

// Cuts a page into chains and hands them to the bucket in one step.
void BucketAllocator::CutPage(Bucket& bucket, Region& region, size_t offset)
{
    char* page = region.firstAlignedPage + offset;
    region.pageBuckets[offset / kPageSize] = static_cast<uint8_t>(BucketIndex(bucket.blockSize));
    uint32_t blockSize = static_cast<uint32_t>(bucket.blockSize);
    memset(page, 0, kPageHeaderSize);
    memcpy(page, &blockSize, sizeof(blockSize));
    size_t step = bucket.roundedBlockSize;
    size_t count = (kPageSize - kPageHeaderSize) / step;
    char* first = page + kPageHeaderSize;
    char* lastHead = first;
    for (size_t i = 0; i < count; ++i)
    {
        char* block = first + i * step;
        bool endsChain = (i + 1) % kChainLength == 0 || i + 1 == count;
        ChainLink(block) = endsChain ? nullptr : block + step;
        if (i % kChainLength == 0)
        {
            if (block != first)
                *reinterpret_cast<void**>(lastHead) = block;
            lastHead = block;
        }
    }
    bucket.freeChains.PushRange(first, lastHead);
    bucket.pageCount.fetch_add(1, std::memory_order_release);
}

bool BucketAllocator::AddPage(Bucket& bucket)
{
    uint64_t old = m_PageCursor.fetch_add(uint64_t(kPageSize) << 8, std::memory_order_acq_rel);
    int region = static_cast<int>(old & 0xFF);
    size_t offset = static_cast<size_t>(old >> 8);
    if (offset + kPageSize < m_RegionSize && region < m_RegionCount.load(std::memory_order_acquire))
    {
        CutPage(bucket, m_Regions[region], offset);
        return true;
    }
    if (AddRegion(region))
        return true;
    bucket.canGrow.store(0, std::memory_order_relaxed);
    return false;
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
    if (!pageBuckets)
    {
        FreeTracked(memory, m_RegionSize);
        return false;
    }
    memset(pageBuckets, kNoBucket, RegionPageCount());
    Region& r = m_Regions[count];
    r.pageBuckets = pageBuckets;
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

template <typename F> int64_t BucketAllocator::SumOverCaches(int bucket, F field) const
{
    int64_t total = 0;
    for (ThreadCache* cache = BucketCacheRegistry::Head(); cache; cache = cache->next)
    {
        if (cache->owner == this)
            total += (cache->buckets[bucket].*field).load(std::memory_order_relaxed);
    }
    return total;
}

size_t BucketAllocator::GetUsedBytes() const
{
    CriticalSection::AutoLock lock(BucketCacheRegistry::Lock());
    int64_t total = 0;
    for (int i = 0; i < m_BucketCount; ++i)
    {
        int64_t blocks = m_Buckets[i]->retiredUsedBlocks.load(std::memory_order_relaxed) +
                         SumOverCaches(i, &ThreadCache::PerBucket::usedBlocks);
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
        int64_t live = m_Buckets[i]->retiredUsedBlocks.load(std::memory_order_relaxed) +
                       SumOverCaches(i, &ThreadCache::PerBucket::peakBlocks);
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
        total += m_Buckets[i]->retiredUsedBlocks.load(std::memory_order_relaxed) +
                 SumOverCaches(i, &ThreadCache::PerBucket::usedBlocks);
    return total > 0 ? static_cast<size_t>(total) : 0;
}
