/*
 * Serves a heap's requests from a chain of sources: the optional bucket allocator, spans of
 * equal-sized blocks cut from aligned segments, a cache of freed blocks, TLSF pools, and finally
 * one system allocation per block. A free or a query looks the address up in the bucket, the
 * spans, the pools and the large-block list, in that order. With m_UseLocking off, allocation and
 * free skip the outer lock, yet changes to the tables that queries walk still take m_Lock, because
 * queries from other threads do. With it on, those locks nest, so m_Lock must be re-entrant.
 */
#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Memory/BucketAllocator.h"
#include "Runtime/Foundation/Memory/MemoryHelpers.h"
#include "Runtime/Foundation/Memory/MemoryReporting.h"
#include "Runtime/Foundation/Memory/SystemMemory.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"

SORVI_DEFINE_SEAM(ProbeSleepSeam, ProbeSleepInterface, NullProbeSleepInterface, Foundation, NullInPlayer)

void NullProbeSleepInterface::Sleep(double seconds)
{
    // This implementation really sleeps, so with it in place the pauses between probes in
    // AllocateLarge take real time.
    ThreadSleep(seconds);
}

namespace
{
constexpr int kLargeAllocationAttempts = 5;
constexpr size_t kWord = sizeof(size_t);

// Takes the lock for the lifetime of the guard when asked to.
class OptionalLock
{
public:
    // The choice is made once and kept as a null or non-null pointer, so the destructor releases
    // exactly what was taken.
    OptionalLock(CriticalSection& lock, bool take) : m_Lock(take ? &lock : nullptr)
    {
        if (m_Lock)
            m_Lock->Lock();
    }
    ~OptionalLock()
    {
        if (m_Lock)
            m_Lock->Unlock();
    }
    OptionalLock(const OptionalLock&) = delete;
    OptionalLock& operator=(const OptionalLock&) = delete;

private:
    CriticalSection* m_Lock;
};

// Spans and segments sit in lists of their kind through prev and next;
// listed says whether they are in one.
template <typename T> void PushFront(T*& head, T* node)
{
    // The node must not be in a list already, since its old neighbours would keep pointing at it.
    node->prev = nullptr;
    node->next = head;
    if (head)
        head->prev = node;
    head = node;
    node->listed = true;
}

// The node must be in the list that head belongs to: one without a prev is taken to be the first,
// and head is overwritten.
template <typename T> void Unlink(T*& head, T* node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    node->prev = node->next = nullptr;
    node->listed = false;
}
} // namespace

DynamicHeapAllocator::DynamicHeapAllocator(size_t poolSize, size_t smallBlockThreshold, bool useLocking,
                                           BucketAllocator* bucket, const char* name)
    : LabelAllocator(name), m_Bucket(bucket), m_SmallBlockThreshold(smallBlockThreshold), m_UseLocking(useLocking),
      m_PoolSize(poolSize), m_CacheLimitBytes(poolSize)
{
    // Span classes start at the first class that reaches kMinSpanBlockSize and end at one of
    // exactly kMaxSpanBlockSize, so changing the class sizes means choosing these indices again.
    static_assert(CacheClassSize(kMinSpanClass - 1) < kMinSpanBlockSize &&
                  CacheClassSize(kMinSpanClass) >= kMinSpanBlockSize &&
                  CacheClassSize(kMaxSpanClass) == kMaxSpanBlockSize);
    // Slot 0 of a segment loses kSegmentHeaderSize bytes to the header. What remains must still
    // fit a 4096-byte block in a one-page span and the largest block in a four-page span.
    static_assert(kSegmentHeaderSize + 4096 <= kSpanPageSize &&
                      kSegmentHeaderSize + kMaxSpanBlockSize <= kSpanPageSize * 4,
                  "the segment's first span holds a block of its class");
    m_SmallPools.InitSentinel();
    m_LargePools.InitSentinel();
}

// Gives back everything still held, including blocks in use, without taking the lock or updating
// the counters, so no other thread may be using the heap by now.
DynamicHeapAllocator::~DynamicHeapAllocator()
{
    for (ListNode* list : {&m_SmallPools, &m_LargePools})
    {
        while (list->next != list)
        {
            // The casts between ListNode and PoolRecord work only while link is the record's first
            // member.
            PoolRecord* pool = reinterpret_cast<PoolRecord*>(list->next);
            pool->link.RemoveFromList();
            FreeTracked(pool->memory, pool->size);
            FreeTracked(pool, sizeof(PoolRecord));
        }
    }
    for (Segment*& segment : m_Segments)
    {
        if (segment)
            FreeTracked(segment, kSegmentSize);
        segment = nullptr;
    }
    while (m_LargeBlocks)
    {
        LargeBlock* block = m_LargeBlocks;
        m_LargeBlocks = block->next;
        FreeTracked(block->systemBlock, block->systemSize);
        FreeTracked(block, sizeof(LargeBlock));
    }
}

// Applies the same rounding as Allocate, where a result of 0 means that the size overflowed.
size_t DynamicHeapAllocator::RoundRequestSize(size_t size, size_t alignment)
{
    return RoundedSize(size, NormalizeAlignment(alignment));
}

// With locking off, the main thread reads without the lock, which holds only while no other thread
// changes the heap. Any other thread must lock to keep clear of the structural changes made under
// m_Lock.
bool DynamicHeapAllocator::QueriesNeedLock() const
{
    return m_UseLocking || !CurrentThread::IsMainThread();
}

int DynamicHeapAllocator::GetPoolCount(bool smallList) const
{
    OptionalLock lock(m_Lock, QueriesNeedLock());
    const ListNode& list = smallList ? m_SmallPools : m_LargePools;
    int count = 0;
    for (const ListNode* n = list.next; n != &list; n = n->next)
        ++count;
    return count;
}

// Walks the pools and matches by address range, so a pointer into the middle of a block or into
// free pool space is found too. It takes no lock itself; that is up to the caller.
DynamicHeapAllocator::PoolRecord* DynamicHeapAllocator::FindPool(const void* p) const
{
    const char* c = static_cast<const char*>(p);
    for (const ListNode* list : {&m_SmallPools, &m_LargePools})
    {
        for (ListNode* n = list->next; n != list; n = n->next)
        {
            PoolRecord* pool = reinterpret_cast<PoolRecord*>(n);
            if (c >= pool->memory && c < pool->memory + pool->size)
                return pool;
        }
    }
    return nullptr;
}

// Matches only the exact pointer handed out, unlike FindPool; an address inside a large block is
// not found.
DynamicHeapAllocator::LargeBlock* DynamicHeapAllocator::FindLargeBlock(const void* p) const
{
    for (LargeBlock* block = m_LargeBlocks; block; block = block->next)
    {
        if (block->user == p)
            return block;
    }
    return nullptr;
}

// Puts the pool that last had room first, because AllocateFromPools tries the front pool before
// any search. The early return spares the lock when nothing would change.
void DynamicHeapAllocator::MoveToFront(ListNode& list, PoolRecord* pool)
{
    if (list.next == &pool->link)
        return;
    CriticalSection::AutoLock lock(m_Lock);
    pool->link.InsertBefore(*list.next);
}

DynamicHeapAllocator::PoolRecord* DynamicHeapAllocator::CreatePool(ListNode& list, size_t size)
{
    // A pool that cannot be had at full size is tried at half the size while
    // it still holds twice the request.
    size_t poolSize = m_PoolSize;
    char* memory = nullptr;
    // With m_PoolSize at 1 MiB and a 100 KiB request, sizes of 1 MiB, 512 KiB and 256 KiB are
    // tried; 128 KiB is not, as it is less than twice the request. A request of half of m_PoolSize
    // or more gets no pool at all.
    while (2 * size < poolSize && poolSize >= TlsfMinPoolBytes())
    {
        memory = static_cast<char*>(MallocTracked(poolSize));
        if (memory)
            break;
        poolSize /= 2;
    }
    if (!memory)
        return nullptr;
    PoolRecord* pool = static_cast<PoolRecord*>(MallocTracked(sizeof(PoolRecord)));
    TlsfControl control = pool ? TlsfCreateWithPool(memory, poolSize) : nullptr;
    if (!control)
    {
        // Either the record or the TLSF setup may have failed, so pool can be null here.
        FreeTracked(pool, sizeof(PoolRecord));
        FreeTracked(memory, poolSize);
        return nullptr;
    }
    // The record is raw memory and only its link is constructed, so each other field has to be
    // assigned here before the pool is listed.
    new (&pool->link) ListNode();
    pool->control = control;
    pool->memory = memory;
    pool->size = poolSize;
    pool->liveBlocks = 0;
    pool->cachedBlocks = 0;
    Add(m_ReservedBytes, poolSize);
    CriticalSection::AutoLock lock(m_Lock);
    pool->link.InsertBefore(*list.next);
    return pool;
}

// Expects a pool without live blocks, cached ones included, since its memory goes straight back to
// the system.
void DynamicHeapAllocator::ReleasePool(PoolRecord* pool)
{
    // Entries that remember this pool are cleared first, or they would point at a freed record.
    for (PoolRecord*& entry : m_FreedPools)
    {
        if (entry == pool)
            entry = nullptr;
    }
    {
        CriticalSection::AutoLock lock(m_Lock);
        pool->link.RemoveFromList();
    }
    Sub(m_ReservedBytes, pool->size);
    FreeTracked(pool->memory, pool->size);
    FreeTracked(pool, sizeof(PoolRecord));
}

// Tries the front pool, then all pools of the list from the back, then the same again after a
// cache flush, and last a new pool. Null sends the caller on to AllocateLarge.
void* DynamicHeapAllocator::AllocateFromPools(size_t size, size_t rounded, size_t alignment, PoolRecord** poolOut)
{
    ListNode& list = rounded < m_SmallBlockThreshold ? m_SmallPools : m_LargePools;
    if (size < m_PoolSize && list.next != &list)
    {
        PoolRecord* first = reinterpret_cast<PoolRecord*>(list.next);
        if (void* p = TlsfMemalign(first->control, alignment, rounded))
        {
            ++first->liveBlocks;
            *poolOut = first;
            return p;
        }
    }
    // Requests this big do not search further or cause a new pool. With 1 MiB pools, a 300 KiB
    // request is served here only if the front pool has room, and otherwise becomes a system
    // allocation.
    if (size >= m_PoolSize / 4)
        return nullptr;
    // Cached blocks go back to their pools (where they may merge) before a
    // new pool is made.
    for (bool flushed = false;; flushed = true)
    {
        for (ListNode* n = list.prev; n != &list; n = n->prev)
        {
            PoolRecord* pool = reinterpret_cast<PoolRecord*>(n);
            if (void* p = TlsfMemalign(pool->control, alignment, rounded))
            {
                ++pool->liveBlocks;
                MoveToFront(list, pool);
                *poolOut = pool;
                return p;
            }
        }
        // The second round runs only if there was something to flush, and never more than once.
        if (flushed || m_CachedBlocks == 0)
            break;
        FlushCache();
    }
    PoolRecord* pool = CreatePool(list, rounded);
    if (!pool)
        return nullptr;
    void* p = TlsfMemalign(pool->control, alignment, rounded);
    if (p)
        ++pool->liveBlocks;
    else if (pool->liveBlocks == 0)
        ReleasePool(pool);
    *poolOut = pool;
    return p;
}

// Makes a segment whose slots all have the same page count, 1 << group, and enters it in the
// address table and the free list of its group. Null means a full table or no memory, and Allocate
// then falls back to the cache and pools.
DynamicHeapAllocator::Segment* DynamicHeapAllocator::CreateSegment(int group)
{
    // The table stays at most half full, so that lookups end soon.
    if (m_SegmentCount >= kSegmentSlots / 2)
        return nullptr;
    // The alignment equals the size, so dividing an address in the segment by kSegmentSize gives
    // the same number throughout, which is what the table is keyed on.
    Segment* segment = static_cast<Segment*>(MallocTrackedAligned(kSegmentSize, kSegmentSize));
    if (!segment)
        return nullptr;
    new (segment) Segment();
    segment->group = group;
    const int slots = kPagesPerSegment >> group;
    for (int i = 0; i < slots; ++i)
        segment->freeSlots[i / 64] |= uint64_t(1) << (i % 64);
    {
        CriticalSection::AutoLock lock(m_Lock);
        size_t i = (reinterpret_cast<uintptr_t>(segment) / kSegmentSize) % kSegmentSlots;
        // Collisions move to the next slot and wrap at the end. The limit of half the table
        // guarantees that a free slot turns up.
        while (m_Segments[i])
            i = (i + 1) % kSegmentSlots;
        m_Segments[i] = segment;
    }
    ++m_SegmentCount;
    Add(m_ReservedBytes, kSegmentSize);
    ListSegment(segment);
    return segment;
}

// Expects that no slot is in use. Neither the segment nor a span in its header may be touched
// afterwards.
void DynamicHeapAllocator::ReleaseSegment(Segment* segment)
{
    if (segment->listed)
        UnlistSegment(segment);
    {
        // The others are entered again, so that no lookup ends early at the
        // gap.
        CriticalSection::AutoLock lock(m_Lock);
        // If two segments both map to slot 5, the second sits in slot 6. Clearing only slot 5
        // would make a search for the second stop there and miss it. The table is empty for a
        // moment during the rebuild, hence the lock around all of it.
        Segment* others[kSegmentSlots];
        size_t count = 0;
        for (Segment*& entry : m_Segments)
        {
            if (entry && entry != segment)
                others[count++] = entry;
            entry = nullptr;
        }
        for (size_t k = 0; k < count; ++k)
        {
            size_t i = (reinterpret_cast<uintptr_t>(others[k]) / kSegmentSize) % kSegmentSlots;
            while (m_Segments[i])
                i = (i + 1) % kSegmentSlots;
            m_Segments[i] = others[k];
        }
    }
    --m_SegmentCount;
    Sub(m_ReservedBytes, kSegmentSize);
    segment->~Segment();
    FreeTracked(segment, kSegmentSize);
}

void DynamicHeapAllocator::ListSegment(Segment* segment)
{
    PushFront(m_FreeSegments[segment->group], segment);
}

void DynamicHeapAllocator::UnlistSegment(Segment* segment)
{
    Unlink(m_FreeSegments[segment->group], segment);
}

// Takes a block from a listed span if it can; otherwise it claims a free slot, opens a new span
// there and takes the block from that.
void* DynamicHeapAllocator::AllocateFromSpans(int index)
{
    if (void* block = TakeFromSpan(index, 0))
        return block;
    const size_t blockSize = CacheClassSize(index);
    const size_t pages = SpanPagesOf(blockSize);
    // SettleSpan and ReleaseSpan recover the page count as 1 << group, so SpanPagesOf may return
    // only 1, 2 or 4 for a span class.
    const int group = pages == 1 ? 0 : pages == 2 ? 1 : 2;
    Segment* segment = m_FreeSegments[group];
    if (!segment)
        segment = CreateSegment(group);
    if (!segment)
        return nullptr;
    // Segments in the free list have at least one free slot, so if word 0 is empty, word 1 is not.
    // That also keeps __builtin_ctzll from getting 0, for which its result is undefined. Slot 70,
    // for example, is bit 6 of word 1.
    const int word = segment->freeSlots[0] ? 0 : 1;
    const int slot = word * 64 + __builtin_ctzll(segment->freeSlots[word]);
    segment->freeSlots[word] &= ~(uint64_t(1) << (slot % 64));
    ++segment->usedSlots;
    if (!segment->freeSlots[0] && !segment->freeSlots[1])
        UnlistSegment(segment);

    char* memory = reinterpret_cast<char*>(segment) + size_t(slot) * pages * kSpanPageSize;
    // Slot 0 starts behind the segment header, which holds the span records themselves, so its
    // span has less room for blocks than the others.
    char* start = slot == 0 ? reinterpret_cast<char*>(segment) + kSegmentHeaderSize : memory;
    Span* span = new (&segment->spans[slot]) Span();
    span->uncut = start;
    span->end = memory + pages * kSpanPageSize;
    span->segment = segment;
    span->blockSize = static_cast<uint32_t>(blockSize);
    span->index = index;
    span->slot = static_cast<uint16_t>(slot);
    {
        // Every page of the span points to it: with two pages per slot, slot 3 fills entries 6 and
        // 7. Queries from other threads may look at the same time, hence the lock even when
        // m_UseLocking is off.
        CriticalSection::AutoLock lock(m_Lock);
        for (size_t i = 0; i < pages; ++i)
            segment->pages[slot * pages + i] = span;
    }
    ++m_SpanCount;
    // No block has been taken yet, so the span joins the count of empty ones before it is listed.
    ++m_EmptySpans[index];
    ListSpan(span);
    return TakeFromSpan(index, 0);
}

// Frees only by way of the cache. On false nothing has been counted or released, and the block is
// still the caller's to free. It takes no OptionalLock of its own.
bool DynamicHeapAllocator::FreeCachedToPool(void* p)
{
    PoolRecord* pool = FindPoolOfFree(p);
    if (!pool)
        return false;
    size_t blockSize = TlsfUsedBlockSize(p);
    if (!CacheFreed(p, pool, blockSize))
        return false;
    CountDeallocation(blockSize, 0);
    return true;
}

// Passes the block through unchanged, so that a caller can unlist the span and return in one step.
void* DynamicHeapAllocator::UnlistFullSpan(Span* span, void* block)
{
    UnlistSpan(span);
    return block;
}

// Lists at the front, where the new span is the first one looked at. In an empty list it becomes
// the last span as well, keeping both ends in step.
void DynamicHeapAllocator::ListSpan(Span* span)
{
    Span*& first = m_Spans[span->index];
    if (!first)
        m_LastSpans[span->index] = span;
    PushFront(first, span);
}

// Lists at the back, behind the spans already there, for a span that had been taken out of the
// list.
void DynamicHeapAllocator::RelistSpan(Span* span)
{
    Span*& last = m_LastSpans[span->index];
    if (!last)
        return ListSpan(span);
    span->prev = last;
    span->next = nullptr;
    last->next = span;
    last = span;
    span->listed = true;
}

void DynamicHeapAllocator::UnlistSpan(Span* span)
{
    // This has to come before Unlink, which clears span->prev. For the only span in the list, prev
    // is null and both ends become null.
    if (m_LastSpans[span->index] == span)
        m_LastSpans[span->index] = span->prev;
    Unlink(m_Spans[span->index], span);
}

// Brings lists and counts up to date after a block of the span was freed; span->used must already
// be lowered. The span may be gone on return.
void DynamicHeapAllocator::SettleSpan(Span* span)
{
    if (!span->listed)
        RelistSpan(span);
    if (span->used != 0)
        return;
    Segment* segment = span->segment;
    if (--segment->liveSpans == 0)
    {
        // No block of the segment is left: its kept spans go with it.
        const size_t pages = size_t(1) << segment->group;
        // The spans are gathered before any is released, because ReleaseSpan clears the page
        // entries being walked. The others are all empty ones kept earlier, so each leaves
        // m_EmptySpans; the span passed in was not counted yet.
        Span* spans[kPagesPerSegment];
        int count = 0;
        for (size_t page = 0; page < kPagesPerSegment; page += pages)
        {
            Span* other = segment->pages[page];
            if (other && other != span)
            {
                --m_EmptySpans[other->index];
                spans[count++] = other;
            }
        }
        for (int i = 0; i < count; ++i)
            ReleaseSpan(spans[i]);
        // While this span holds its slot, usedSlots stays above 0, so the segment survives the
        // loop above and is freed only here.
        ReleaseSpan(span); // releases the segment
        return;
    }
    // Otherwise the class's first empty span is kept, so that a block freed
    // and taken again at a span's edge cuts and releases nothing.
    if (m_EmptySpans[span->index] == 0)
    {
        ++m_EmptySpans[span->index];
        return;
    }
    ReleaseSpan(span);
}

// Leaves m_EmptySpans alone, so a caller releasing a counted span must lower it first. The slot
// number is copied out because the span is destroyed before its slot is marked free.
void DynamicHeapAllocator::ReleaseSpan(Span* span)
{
    if (span->listed)
        UnlistSpan(span);
    Segment* segment = span->segment;
    const size_t pages = size_t(1) << segment->group;
    const int slot = span->slot;
    {
        CriticalSection::AutoLock lock(m_Lock);
        for (size_t i = 0; i < pages; ++i)
            segment->pages[slot * pages + i] = nullptr;
    }
    --m_SpanCount;
    span->~Span();
    segment->freeSlots[slot / 64] |= uint64_t(1) << (slot % 64);
    // Once the last slot is free, the segment is released with its header. Otherwise a segment
    // that had been full returns to the free list, as it has a slot to offer again.
    if (--segment->usedSlots == 0)
        ReleaseSegment(segment);
    else if (!segment->listed)
        ListSegment(segment);
}

void DynamicHeapAllocator::ReleaseEmptySpans()
{
    for (int index = kMinSpanClass; index <= kMaxSpanClass; ++index)
    {
        for (Span* span = m_Spans[index]; span && m_EmptySpans[index] > 0;)
        {
            // The next span is read first, as ReleaseSpan destroys this one. Next still holds a
            // slot, so its segment cannot be released along with it.
            Span* next = span->next;
            if (span->used == 0)
            {
                --m_EmptySpans[index];
                ReleaseSpan(span);
            }
            span = next;
        }
    }
}

// liveBlocks counts cached blocks as well. With 5 live and 4 cached, p is the only one in use: the
// flush brings liveBlocks to 1, and freeing p brings it to 0 and releases the pool. The flush
// cannot release this pool itself, because p still counts.
void DynamicHeapAllocator::FreePoolBlock(PoolRecord* pool, void* p)
{
    // The pool's last block in use: the cache gives its blocks back first,
    // so that the pool can be released as it empties.
    if (pool->cachedBlocks > 0 && pool->liveBlocks - pool->cachedBlocks == 1)
        FlushCache();
    TlsfFree(pool->control, p);
    if (--pool->liveBlocks == 0)
        ReleasePool(pool);
}

void* DynamicHeapAllocator::Allocate(size_t size, size_t alignment)
{
    // The bucket is asked before the heap's lock is taken; if it has no block to give, the request
    // goes on as usual.
    if (m_Bucket && m_Bucket->CanServe(size, alignment))
    {
        if (void* p = m_Bucket->TryAllocate(size))
            return p;
    }
    alignment = NormalizeAlignment(alignment);

    {
        OptionalLock lock(m_Lock, m_UseLocking);
        size_t rounded = RoundedSize(size, alignment);
        if (rounded == 0)
        {
            MEMORY_LOG("Size overflow in allocator.", kMemoryLogCoreError);
            return nullptr;
        }
        // Only requests of the default alignment use spans and the cache. Stricter ones go
        // straight to the pools.
        if (alignment == 16)
        {
            if (UsesSpans())
            {
                size_t classSize = 0;
                int index = CacheClassOfRequest(size, &classSize);
                if (IsSpanClass(index))
                {
                    if (void* p = AllocateFromSpans(index))
                    {
                        CountAllocation(classSize, 0);
                        return p;
                    }
                }
            }
            size_t blockSize = 0;
            if (void* p = TakeCached(rounded, &blockSize))
            {
                CountAllocation(blockSize, 0);
                return p;
            }
        }
        PoolRecord* pool = nullptr;
        if (void* p = AllocateFromPools(size, rounded, alignment, &pool))
        {
            CountAllocation(TlsfBlockSize(p), 0);
            return p;
        }
    }
    // The system is asked (and probed again after short sleeps) without
    // holding the lock.
    return AllocateLarge(size, alignment);
}

// Gives the block a system allocation of its own, with a size word in front and a separate
// LargeBlock record for lookup. Must be called without m_Lock held by the caller, since it may
// sleep.
void* DynamicHeapAllocator::AllocateLarge(size_t size, size_t alignment)
{
    size_t extra = LargeBlockExtra(alignment);
    // The size word stores the size doubled, so sizes above SIZE_MAX / 2 would lose their top bit;
    // the second test keeps size + extra from wrapping.
    if (size > SIZE_MAX / 2 || size > SIZE_MAX - extra)
        return nullptr;
    size_t systemSize = size + extra;
    char* system = nullptr;
    for (int attempt = 1;; ++attempt)
    {
        system = static_cast<char*>(MallocTracked(systemSize));
        if (system)
            break;
        if (attempt == kLargeAllocationAttempts)
        {
            MemoryPrintConsole("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n",
                               static_cast<unsigned long long>(size));
            return nullptr;
        }
        MemoryPrintConsole(
            "DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n",
            attempt, static_cast<unsigned long long>(size));
        // The pauses grow by 0.05 s: 0.05, 0.10, 0.15 and 0.20, so five failed attempts wait half
        // a second in all.
        ProbeSleepSeam()->Sleep(attempt * 0.05);
    }
    LargeBlock* record = static_cast<LargeBlock*>(MallocTracked(sizeof(LargeBlock)));
    if (!record)
    {
        FreeTracked(system, systemSize);
        return nullptr;
    }

    // The size word (size x 2, bit 0 when padding precedes it) sits just
    // before the user pointer; padding is filled with 0xAA and its length
    // is kept in the word before the size word.
    uintptr_t start = reinterpret_cast<uintptr_t>(system) + kWord;
    // With 8-byte words, alignment 64 and system 16 bytes past a boundary, start is at 24 and user
    // at 64. That leaves 40 bytes of padding, its length at 48 and the size word at 56; for 100000
    // bytes the size word is 200001.
    char* user = reinterpret_cast<char*>((start + alignment - 1) & ~uintptr_t(alignment - 1));
    size_t padding = static_cast<size_t>(user - kWord - system);
    size_t sizeWord = size * 2 + (padding ? 1 : 0);
    if (padding)
    {
        memset(system, 0xAA, padding);
        // Padding shorter than a word has no room for its length, so only the flag bit and the
        // fill tell of it.
        if (padding >= kWord)
            memcpy(user - 2 * kWord, &padding, kWord);
    }
    memcpy(user - kWord, &sizeWord, kWord);

    record->systemBlock = system;
    record->user = user;
    record->systemSize = systemSize;
    record->requestedSize = size;
    CriticalSection::AutoLock lock(m_Lock);
    record->next = m_LargeBlocks;
    m_LargeBlocks = record;
    // Only the requested size counts as reserved, not the extra bytes; FreeLarge subtracts the
    // same figure.
    Add(m_ReservedBytes, size);
    CountAllocation(size, extra);
    return user;
}

// Unlinks the record under the lock, after which no other thread can find it, and frees the memory
// outside this inner lock. False means that p is not a large block of this heap.
bool DynamicHeapAllocator::FreeLarge(void* p)
{
    LargeBlock* found = nullptr;
    {
        CriticalSection::AutoLock lock(m_Lock);
        for (LargeBlock** link = &m_LargeBlocks; *link; link = &(*link)->next)
        {
            if ((*link)->user == p)
            {
                found = *link;
                *link = found->next;
                break;
            }
        }
    }
    if (!found)
        return false;
    Sub(m_ReservedBytes, found->requestedSize);
    CountDeallocation(found->requestedSize, found->systemSize - found->requestedSize);
    FreeTracked(found->systemBlock, found->systemSize);
    FreeTracked(found, sizeof(LargeBlock));
    return true;
}

// Returns false only if no source knows the pointer. Null counts as owned, so freeing it does
// nothing.
bool DynamicHeapAllocator::FreeIfOwned(void* p)
{
    if (!p)
        return true;
    if (m_Bucket && m_Bucket->FreeIfInRegions(p))
        return true;
    OptionalLock lock(m_Lock, m_UseLocking);
    if (Span* span = UsesSpans() ? SpanOf(p) : nullptr)
    {
        FreeToSpan(span, p);
        return true;
    }
    if (PoolRecord* pool = FindPoolOfFree(p))
    {
        // The size is read before the block goes to the cache or pool, while its header still
        // describes it.
        size_t blockSize = TlsfBlockSize(p);
        CountDeallocation(blockSize, 0);
        if (CacheFreed(p, pool, blockSize))
            return true;
        FreePoolBlock(pool, p);
        return true;
    }
    return FreeLarge(p);
}

// Returns each cached block to its pool and releases pools that empty on the way, so a PoolRecord
// pointer held across this call may be stale unless the pool has a block in use.
void DynamicHeapAllocator::FlushCache()
{
    for (int index = 0; index < kCacheClassCount && m_CachedBlocks > 0; ++index)
    {
        for (int i = m_CacheCounts[index]; i-- > 0;)
        {
            const CachedBlock& entry = m_CacheEntries[index][i];
            PoolRecord* pool = entry.pool;
            --pool->cachedBlocks;
            TlsfFree(pool->control, entry.block);
            if (--pool->liveBlocks == 0)
                ReleasePool(pool);
            --m_CachedBlocks;
        }
        m_CacheCounts[index] = 0;
    }
    for (uint64_t& bits : m_CacheClassMask)
        bits = 0;
    m_CachedBytes = 0;
}

void DynamicHeapAllocator::FrameMaintenance(bool cleanup)
{
    if (!cleanup)
        return;
    OptionalLock lock(m_Lock, m_UseLocking);
    FlushCache();
    ReleaseEmptySpans();
}

// On failure the old block is left untouched and still belongs to the caller. The copy takes the
// smaller size: moving 100 bytes to 40 copies 40.
void* DynamicHeapAllocator::MoveBlock(void* p, size_t oldSize, size_t size, size_t alignment)
{
    void* moved = Allocate(size, alignment);
    if (!moved)
        return nullptr;
    memcpy(moved, p, oldSize < size ? oldSize : size);
    FreeIfOwned(p);
    return moved;
}

// Resizes in place where the block's source allows it and otherwise moves the block. Null
// allocates, and size 0 frees and returns null.
void* DynamicHeapAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (!p)
        return Allocate(size, alignment);
    if (size == 0)
    {
        FreeIfOwned(p);
        return nullptr;
    }
    if (m_Bucket && m_Bucket->Contains(p))
        return m_Bucket->ReallocateInto(p, size, alignment, *this);
    alignment = NormalizeAlignment(alignment);

    size_t oldSize = 0;
    {
        OptionalLock lock(m_Lock, m_UseLocking);
        Span* span = UsesSpans() ? SpanOf(p) : nullptr;
        PoolRecord* pool = span ? nullptr : FindPool(p);
        if (span)
        {
            // A span block stays where it is while the request keeps its class.
            oldSize = span->blockSize;
            size_t classSize = 0;
            if (alignment == 16 && CacheClassOfRequest(size, &classSize) == span->index)
                return p;
        }
        else if (pool)
        {
            oldSize = TlsfBlockSize(p);
            // Keeps the rounding below from wrapping; with alignment 16, a size of 100 becomes
            // 112.
            if (size <= SIZE_MAX - (alignment - 1))
            {
                size_t rounded = (size + alignment - 1) & ~(alignment - 1);
                if (void* q = TlsfRealloc(pool->control, p, alignment, rounded))
                {
                    // The block remains one live block of the same pool, so only the byte count
                    // changes, not liveBlocks.
                    Sub(m_UsedBytes, oldSize);
                    Add(m_UsedBytes, TlsfBlockSize(q));
                    RaisePeak();
                    return q;
                }
            }
        }
        else if (LargeBlock* block = FindLargeBlock(p))
        {
            // Large blocks always move, even when they shrink.
            oldSize = block->requestedSize;
        }
        else
        {
            return nullptr; // not a block of this heap
        }
    }
    // The lock scope has ended here because Allocate takes the lock itself and may sleep in
    // AllocateLarge.
    return MoveBlock(p, oldSize, size, alignment);
}

bool DynamicHeapAllocator::OwnsPointer(const void* p)
{
    if (m_Bucket && m_Bucket->Contains(p))
        return true;
    OptionalLock lock(m_Lock, QueriesNeedLock());
    return (UsesSpans() && SpanOf(p)) || FindPool(p) || FindLargeBlock(p);
}

// Gives the usable size for span and pool blocks but the requested size for large ones. Expects
// the start of a block; 0 means the pointer is unknown.
size_t DynamicHeapAllocator::GetBlockSize(const void* p)
{
    if (m_Bucket && m_Bucket->Contains(p))
        return m_Bucket->GetBlockSize(p);
    OptionalLock lock(m_Lock, QueriesNeedLock());
    if (Span* span = UsesSpans() ? SpanOf(p) : nullptr)
        return span->blockSize;
    if (FindPool(p))
        return TlsfBlockSize(p);
    if (FindLargeBlock(p))
    {
        size_t sizeWord;
        memcpy(&sizeWord, static_cast<const char*>(p) - kWord, kWord);
        // Halving drops the padding flag: 200001 gives 100000.
        return sizeWord / 2;
    }
    return 0;
}

// Checks every pool even after one fails, holding the lock throughout, so other threads that need
// it wait. With no pools the result is true.
bool DynamicHeapAllocator::ValidatePools()
{
    CriticalSection::AutoLock lock(m_Lock);
    bool sound = true;
    for (ListNode* list : {&m_SmallPools, &m_LargePools})
    {
        for (ListNode* n = list->next; n != list; n = n->next)
        {
            PoolRecord* pool = reinterpret_cast<PoolRecord*>(n);
            if (TlsfCheck(pool->control) != 0)
                sound = false;
        }
    }
    return sound;
}
