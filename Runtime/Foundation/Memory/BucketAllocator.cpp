#include "Runtime/Foundation/Memory/BucketAllocator.h"

#include <cstring>
#include <new>

#include "Runtime/Foundation/Memory/MemorySystem.h"
#include "Runtime/Foundation/Memory/SystemMemory.h"

#if defined(SORVI_TSAN)
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
#endif

namespace
{
// Reads the link of a node that another thread may have popped and be
// writing to already; the compare-and-swap that follows rejects such a
// stale read, so the sanitizer is told to ignore it.
void* ReadLink(void* node)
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
} // namespace

void* TaggedFreeStack::Pop()
{
    uint64_t head = m_Head.load(std::memory_order_acquire);
    for (;;)
    {
        void* node = HeadPointer(head);
        if (!node)
            return nullptr;
        uint64_t next = Pack(ReadLink(node), uint64_t(HeadTag(head)) + 1);
        if (m_Head.compare_exchange_weak(head, next, std::memory_order_acq_rel, std::memory_order_acquire))
            return node;
    }
}

void TaggedFreeStack::PushRange(void* first, void* last)
{
    uint64_t head = m_Head.load(std::memory_order_relaxed);
    for (;;)
    {
        *static_cast<void**>(last) = HeadPointer(head);
        uint64_t next = Pack(first, uint64_t(HeadTag(head)) + 1);
        if (m_Head.compare_exchange_weak(head, next, std::memory_order_acq_rel, std::memory_order_relaxed))
            return;
    }
}

BucketAllocator::BucketAllocator(const char* name, size_t granularity, int bucketCount, size_t regionSize,
                                 int maxRegionCount, MemorySystem* router)
    : LabelAllocator(name), m_Router(router), m_Granularity(granularity), m_GranularityLog2(Log2(granularity)),
      m_MaxSize(granularity * static_cast<size_t>(bucketCount)), m_BucketCount(bucketCount), m_Buckets(nullptr),
      m_Regions(nullptr), m_MaxRegionCount(maxRegionCount < kMaxRegions ? maxRegionCount : kMaxRegions),
      m_RegionSize(regionSize)
{
    MemorySystem& memory = RouterOf(m_Router);
    m_Buckets = static_cast<Bucket**>(
        memory.Allocate(sizeof(Bucket*) * bucketCount, alignof(Bucket*), kMemDynamicArray, 0, __FILE__, __LINE__));
    m_Regions = static_cast<Region*>(
        memory.Allocate(sizeof(Region) * m_MaxRegionCount, alignof(Region), kMemDefault, 0, __FILE__, __LINE__));
    if (!m_Buckets || !m_Regions)
    {
        // Without bookkeeping the allocator serves nothing; callers fall back.
        m_MaxSize = 0;
        m_BucketCount = 0;
        return;
    }
    for (int i = 0; i < bucketCount; ++i)
    {
        void* storage = memory.Allocate(sizeof(Bucket), alignof(Bucket), kMemDefault, 0, __FILE__, __LINE__);
        if (!storage)
        {
            m_BucketCount = i;
            m_MaxSize = granularity * static_cast<size_t>(i);
            break;
        }
        Bucket* bucket = new (storage) Bucket();
        bucket->blockSize = granularity * static_cast<size_t>(i + 1);
        bucket->roundedBlockSize = (bucket->blockSize + 15) & ~size_t(15);
        m_Buckets[i] = bucket;
    }
    if (!AddRegion(-1))
    {
        for (int i = 0; i < m_BucketCount; ++i)
            m_Buckets[i]->canGrow.store(0, std::memory_order_relaxed);
    }
}

BucketAllocator::~BucketAllocator()
{
    MemorySystem& memory = RouterOf(m_Router);
    int regions = m_RegionCount.load(std::memory_order_acquire);
    for (int i = 0; i < regions; ++i)
        FreeTracked(m_Regions[i].begin, m_RegionSize);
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

void* BucketAllocator::TryAllocate(size_t size)
{
    size_t index = size == 0 ? 0 : (size - 1) >> m_GranularityLog2;
    Bucket& bucket = *m_Buckets[index];
    void* block;
    while ((block = bucket.freeBlocks.Pop()) == nullptr)
    {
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
    size_t used = bucket.usedBlocks.fetch_add(1, std::memory_order_relaxed) + 1;
    size_t peak = bucket.peakUsedBlocks.load(std::memory_order_relaxed);
    while (used > peak && !bucket.peakUsedBlocks.compare_exchange_weak(peak, used, std::memory_order_relaxed))
    {
    }
    return block;
}

void* BucketAllocator::Allocate(size_t size, size_t alignment)
{
    if (!CanServe(size, alignment))
        return nullptr;
    return TryAllocate(size);
}

BucketAllocator::Bucket& BucketAllocator::BucketOfBlock(const void* p) const
{
    const char* page = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kPageSize - 1));
    uint32_t blockSize;
    memcpy(&blockSize, page, sizeof(blockSize));
    return *m_Buckets[(blockSize - 1) >> m_GranularityLog2];
}

void BucketAllocator::FreeBlock(void* p)
{
    Bucket& bucket = BucketOfBlock(p);
    bucket.freeBlocks.Push(p);
    bucket.usedBlocks.fetch_sub(1, std::memory_order_relaxed);
}

void BucketAllocator::Deallocate(void* p)
{
    if (p)
        FreeBlock(p);
}

bool BucketAllocator::FreeIfOwned(void* p)
{
    if (!p || !Contains(p))
        return false;
    FreeBlock(p);
    return true;
}

size_t BucketAllocator::GetBlockSize(const void* p)
{
    return p && Contains(p) ? BucketOfBlock(p).blockSize : 0;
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
    size_t oldSize = BucketOfBlock(p).blockSize;
    if (size <= oldSize && alignment <= 16)
        return p;
    void* moved = Allocate(size, alignment);
    if (!moved)
        return nullptr;
    memcpy(moved, p, oldSize);
    FreeBlock(p);
    return moved;
}

void BucketAllocator::CutPage(Bucket& bucket, char* page)
{
    uint32_t blockSize = static_cast<uint32_t>(bucket.blockSize);
    memset(page, 0, kPageHeaderSize);
    memcpy(page, &blockSize, sizeof(blockSize));
    size_t step = bucket.roundedBlockSize;
    char* first = page + kPageHeaderSize;
    char* last = first;
    for (char* block = first + step; block + step <= page + kPageSize; block += step)
    {
        *reinterpret_cast<void**>(last) = block;
        last = block;
    }
    bucket.freeBlocks.PushRange(first, last);
    bucket.pageCount.fetch_add(1, std::memory_order_release);
}

bool BucketAllocator::AddPage(Bucket& bucket)
{
    uint64_t old = m_PageCursor.fetch_add(uint64_t(kPageSize) << 8, std::memory_order_acq_rel);
    int region = static_cast<int>(old & 0xFF);
    size_t offset = static_cast<size_t>(old >> 8);
    if (offset + kPageSize < m_RegionSize && region < m_RegionCount.load(std::memory_order_acquire))
    {
        CutPage(bucket, m_Regions[region].firstAlignedPage + offset);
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
    if (!memory)
        return false;
    Region& r = m_Regions[count];
    r.begin = memory;
    r.end = memory + m_RegionSize;
    r.firstAlignedPage =
        reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(memory) + kPageSize - 1) & ~uintptr_t(kPageSize - 1));
    m_RegionCount.store(count + 1, std::memory_order_release);
    m_PageCursor.store(static_cast<uint64_t>(count) | (uint64_t(kPageSize) << 8), std::memory_order_release);
    return true;
}

size_t BucketAllocator::GetUsedBytes() const
{
    size_t total = 0;
    for (int i = 0; i < m_BucketCount; ++i)
        total += m_Buckets[i]->usedBlocks.load(std::memory_order_relaxed) * m_Buckets[i]->blockSize;
    return total;
}

size_t BucketAllocator::GetPeakUsedBytes() const
{
    size_t total = 0;
    for (int i = 0; i < m_BucketCount; ++i)
        total += m_Buckets[i]->peakUsedBlocks.load(std::memory_order_relaxed) * m_Buckets[i]->blockSize;
    return total;
}

size_t BucketAllocator::GetReservedBytes() const
{
    return static_cast<size_t>(m_RegionCount.load(std::memory_order_acquire)) * m_RegionSize;
}

size_t BucketAllocator::GetAllocationCount() const
{
    size_t total = 0;
    for (int i = 0; i < m_BucketCount; ++i)
        total += m_Buckets[i]->usedBlocks.load(std::memory_order_relaxed);
    return total;
}
