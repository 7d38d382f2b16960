#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Foundation/Memory/MemoryHelpers.h"
#include "Runtime/Foundation/Memory/Tlsf.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"

class BucketAllocator;

// A heap over TLSF pools, with a path of its own for large blocks. Rounded
// requests below the small-block threshold use the small pool list, the others
// the large pool list; the most recently successful pool is tried first.
// Requests of a quarter of the pool size or more take the large-block path.
//
// Without locking the heap belongs to the main thread. Its pool and
// large-block lists are still changed under the lock, so that ownership and
// size queries from other threads (which take the lock) see them whole.
// The wait between large-block probes: the thread's sleep, which memory
// tests replace through the seam to record the waits.
class ProbeSleepInterface
{
public:
    virtual void Sleep(double seconds) = 0;

protected:
    ~ProbeSleepInterface() = default;
};

class NullProbeSleepInterface final : public ProbeSleepInterface
{
public:
    void Sleep(double seconds) override;
};

Seam<ProbeSleepInterface>& ProbeSleepSeam();

class DynamicHeapAllocator : public LabelAllocator
{
public:
    DynamicHeapAllocator(size_t poolSize, size_t smallBlockThreshold, bool useLocking, BucketAllocator* bucket,
                         const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override { FreeIfOwned(p); }
    bool FreeIfOwned(void* p) override;
    bool OwnsPointer(const void* p) override;
    size_t GetBlockSize(const void* p) override;
    bool ValidatePools() override;
    // A clean-up pass gives the cached free blocks back to their pools.
    void FrameMaintenance(bool cleanup) override;

    size_t GetPoolSize() const { return m_PoolSize; }
    int GetPoolCount(bool smallList) const;

    // The size a pool request of this size and alignment is rounded to; 0
    // when the rounding overflows.
    static size_t RoundRequestSize(size_t size, size_t alignment);

private:
    static inline size_t RoundedSize(size_t size, size_t alignment);

public:
    // Bytes the large-block path adds to a request of this alignment.
    static size_t LargeBlockExtra(size_t alignment) { return alignment + sizeof(size_t) - 1; }

    // Free blocks waiting in the size-class cache, and their bytes. A request
    // takes a cached block of its own class or of a larger one up to a
    // quarter above it (the size classes of segregated heaps lose as much).
    size_t GetCachedBlockCount() const { return m_CachedBlocks; }
    size_t GetCachedBytes() const { return m_CachedBytes; }
    // Blocks of this rounded size and larger bypass the cache.
    static constexpr size_t kMaxCachedBlockSize = size_t(256) * 1024;
    // A heap without locking and without buckets (owned by the main thread)
    // serves blocks of the classes above the buckets' sizes up to this size
    // from spans: runs of kSpanPageSize pages of a segment, cut into blocks
    // of one class, taken and freed through the span's own free list. A
    // segment is kSegmentSize bytes aligned to its size, so a block's
    // segment is its address masked, and the segment's head names the span
    // of each of its pages. A span block counts as a block of its class
    // size. Each class keeps one empty span for its next block; the others
    // go back to their segment as they empty, and a segment goes back to
    // the system (kept spans and all) when no block of it is left.
    static constexpr size_t kMinSpanBlockSize = 129;
    static constexpr size_t kMaxSpanBlockSize = 16 * 1024;
    static constexpr size_t kSpanPageSize = 32 * 1024;
    static constexpr size_t kSegmentSize = 4 * 1024 * 1024;
    // The pages of a span of blocks of this size: eight blocks or more.
    static size_t SpanPagesOf(size_t blockSize) { return blockSize <= 4096 ? 1 : blockSize <= 8192 ? 2 : 4; }
    // Spans and segments of the heap (for tests).
    size_t GetSpanCount() const { return m_SpanCount; }
    size_t GetSegmentCount() const { return m_SegmentCount; }

    // The short paths of a heap without locking (a main-thread heap), for
    // requests of alignment 16 at most: a block from the size-class cache,
    // and a free into it of a block of the pool freed from last. They count
    // exactly as Allocate and FreeIfOwned do; null (false) means the caller
    // takes the general path, which changes nothing of what was tried.
    inline void* AllocateCachedUnlocked(size_t size);
    inline bool FreeCachedUnlocked(void* p);
    // FreeCachedUnlocked's two steps, for a caller that keeps the second
    // out of line: a block of a span (true when a span took it), then one
    // of a pool (for a block no span holds).
    inline bool FreeCachedToSpanUnlocked(void* p);
    bool FreeCachedToPoolUnlocked(void* p) { return UsesSpans() && FreeCachedToPool(p); }

    // The size-class cache's class of a request of alignment 16 at most and
    // its rounded size (RoundRequestSize), found in one pass; -1 when blocks
    // of that rounded size are not cached.
    static inline int CacheClassOfRequest(size_t size, size_t* roundedOut);
    // The block size of a class.
    static constexpr size_t CacheClassSize(int index);

private:
    struct PoolRecord
    {
        ListNode link; // first, so a node is its record
        TlsfControl control;
        char* memory;
        size_t size;
        size_t liveBlocks;   // blocks the pool's TLSF control holds as used
        size_t cachedBlocks; // of which waiting in the size-class cache
    };
    struct Segment;
    // The record of a span, in its segment's head beside the records of the
    // segment's other spans, so that the records a class's blocks touch
    // share a few pages instead of taking a page (and its translation) each.
    struct alignas(64) Span
    {
        void* freeList; // blocks given back, linked through their first word
        char* uncut;    // the first block never handed out
        char* end;      // the end of the span
        Segment* segment;
        Span* prev; // in its class's list of spans with free blocks
        Span* next;
        uint32_t used; // blocks out of the span
        uint32_t blockSize;
        int32_t index; // the class
        uint16_t slot; // in its segment, counted in spans of its size
        bool listed;
    };
    static constexpr int kPagesPerSegment = static_cast<int>(kSegmentSize / kSpanPageSize);
    // Every span group (spans of 1, 2 or 4 pages) has segments of its own.
    static constexpr int kSpanGroups = 3;
    // The head of a segment, in its first bytes (the first span starts
    // after it), with the record of each span slot.
    struct Segment
    {
        Span spans[kPagesPerSegment];  // at the slot of each span
        Span* pages[kPagesPerSegment]; // the span of each page, or null
        Segment* prev;                 // in its group's list of segments with free slots
        Segment* next;
        uint64_t freeSlots[2]; // a bit per span slot not in use
        uint32_t usedSlots;
        uint32_t liveSpans; // spans with blocks out
        int32_t group;
        bool listed;
    };
    static constexpr size_t kSegmentHeaderSize = (sizeof(Segment) + 63) & ~size_t(63);
    static bool IsSpanClass(int index) { return index >= kMinSpanClass && index <= kMaxSpanClass; }
    bool UsesSpans() const { return !m_UseLocking && !m_Bucket; }
    // The heap's segment holding an address, or null: the masked address
    // looked up in the heap's segment table (open addressing by segment
    // number; the main thread writes it under the lock).
    Segment* SegmentOf(const void* p) const
    {
        uintptr_t base = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kSegmentSize - 1);
        for (size_t i = (base / kSegmentSize) % kSegmentSlots;; i = (i + 1) % kSegmentSlots)
        {
            Segment* segment = m_Segments[i];
            if (reinterpret_cast<uintptr_t>(segment) == base || !segment)
                return segment;
        }
    }
    // The span holding a block, or null.
    Span* SpanOf(const void* p) const
    {
        Segment* segment = SegmentOf(p);
        if (!segment)
            return nullptr;
        return segment->pages[(reinterpret_cast<uintptr_t>(p) & (kSegmentSize - 1)) / kSpanPageSize];
    }
    // A block of the class from a span with free blocks, or null when there
    // is none (no span is made); countedBytes (when not 0) are counted as
    // the block's allocation.
    inline void* TakeFromSpan(int index, size_t countedBytes);
    // Unlists a span that TakeFromSpan just filled and returns its block: a
    // call in tail position, so that the short path needs no frame.
    __attribute__((noinline, returns_nonnull)) void* UnlistFullSpan(Span* span, void* block);
    // The same, making a span when none has free blocks.
    void* AllocateFromSpans(int index);
    inline void FreeToSpan(Span* span, void* p);
    void ListSpan(Span* span);
    // Lists a span that was full last in its class's list: the first keeps
    // serving until it fills, and the span moved to next is the one that has
    // gathered frees the longest, so that a class near its spans' capacity
    // does not change spans (and lists) at every block.
    void RelistSpan(Span* span);
    void UnlistSpan(Span* span);
    // Lists a span that was full; keeps or releases one that emptied.
    __attribute__((noinline)) void SettleSpan(Span* span);
    void ReleaseSpan(Span* span);
    // Releases every empty span (those kept for their class included).
    void ReleaseEmptySpans();
    Segment* CreateSegment(int group);
    void ReleaseSegment(Segment* segment);
    void ListSegment(Segment* segment);
    void UnlistSegment(Segment* segment);
    // Gives a pool block back to TLSF, releasing the pool when it empties.
    void FreePoolBlock(PoolRecord* pool, void* p);

    // A freed pool block kept for the next request of its size class. The
    // records sit in the heap, not in the blocks, so that taking one reads
    // nothing of a block freed long ago.
    struct CachedBlock
    {
        void* block;
        PoolRecord* pool;
    };
    // Size classes of the rounded request sizes: 16-byte steps to 512
    // bytes, then 32 steps per doubling.
    static constexpr int kCacheClassCount = 32 + 32 * 9;
    static constexpr int kMaxBlocksPerClass = 16;
    // The span classes (their block sizes kMinSpanBlockSize rounded up to
    // kMaxSpanBlockSize).
    static constexpr int kMinSpanClass = 8;
    static constexpr int kMaxSpanClass = 192;
    // The class of a pool block of exactly this size, or -1 when its size
    // is not a class size (the block is then not cached).
    static inline int CacheClassOf(size_t blockSize);

    struct LargeBlock
    {
        LargeBlock* next;
        char* systemBlock;
        char* user;
        size_t systemSize;
        size_t requestedSize;
    };

    bool QueriesNeedLock() const;
    PoolRecord* FindPool(const void* p) const;
    // FindPool for a block being freed, through the pools frees found last.
    PoolRecord* FindPoolOfFree(const void* p)
    {
        PoolRecord*& entry = m_FreedPools[(reinterpret_cast<uintptr_t>(p) >> kFreedPoolShift) % kFreedPoolSlots];
        const char* c = static_cast<const char*>(p);
        if (entry && c >= entry->memory && c < entry->memory + entry->size)
            return entry;
        PoolRecord* pool = FindPool(p);
        if (pool)
            entry = pool;
        return pool;
    }
    LargeBlock* FindLargeBlock(const void* p) const;
    PoolRecord* CreatePool(ListNode& list, size_t size);
    void ReleasePool(PoolRecord* pool);
    void MoveToFront(ListNode& list, PoolRecord* pool);
    // A pool block and its pool.
    void* AllocateFromPools(size_t size, size_t rounded, size_t alignment, PoolRecord** poolOut);
    void* AllocateLarge(size_t size, size_t alignment);
    bool FreeLarge(void* p);
    void* MoveBlock(void* p, size_t oldSize, size_t size, size_t alignment);
    // A cached block for a request of this rounded size, and its usable size.
    inline void* TakeCached(size_t rounded, size_t* blockSizeOut);
    inline void* TakeCachedOfClass(int index, size_t rounded, size_t* blockSizeOut);
    // FreeCachedUnlocked's pool part, kept out of its span part so that
    // that needs no frame.
    __attribute__((noinline)) bool FreeCachedToPool(void* p);
    inline bool CacheFreed(void* p, PoolRecord* pool, size_t blockSize);
    // Gives every cached block back to its pool, releasing pools left empty.
    void FlushCache();

    BucketAllocator* m_Bucket;
    size_t m_SmallBlockThreshold;
    ListNode m_SmallPools;
    ListNode m_LargePools;
    mutable CriticalSection m_Lock;
    bool m_UseLocking;
    size_t m_PoolSize;
    LargeBlock* m_LargeBlocks = nullptr;
    // The pools frees found last, by the 2 MB stretch of address they fell
    // in: tried before the lists are walked (read and written only where the
    // pools change).
    static constexpr int kFreedPoolShift = 21;
    static constexpr int kFreedPoolSlots = 32;
    PoolRecord* m_FreedPools[kFreedPoolSlots] = {};
    // Freed blocks by size class (guarded like the pools); they count as
    // free in the statistics.
    size_t m_CacheLimitBytes;
    size_t m_CachedBytes = 0;
    size_t m_CachedBlocks = 0;
    uint8_t m_CacheCounts[kCacheClassCount] = {};
    // Each class's blocks, the most recently freed last; entries from the
    // class's count up are unused (and left unwritten).
    CachedBlock m_CacheEntries[kCacheClassCount][kMaxBlocksPerClass];
    // A bit per class that holds blocks.
    uint64_t m_CacheClassMask[(kCacheClassCount + 63) / 64] = {};
    // Each span class's spans with free blocks, the one to take from first.
    Span* m_Spans[kMaxSpanClass + 1] = {};
    // The last of each class's list.
    Span* m_LastSpans[kMaxSpanClass + 1] = {};
    // Empty spans kept by each class (one at most).
    uint8_t m_EmptySpans[kMaxSpanClass + 1] = {};
    size_t m_SpanCount = 0;
    // The segments, at their segment number (or the next free entries);
    // at most half the entries are used.
    static constexpr size_t kSegmentSlots = 256;
    Segment* m_Segments[kSegmentSlots] = {};
    size_t m_SegmentCount = 0;
    // Each group's segments with free span slots.
    Segment* m_FreeSegments[kSpanGroups] = {};
};

// RoundRequestSize for a normalised alignment, inlined into the allocation paths.
inline __attribute__((always_inline)) size_t DynamicHeapAllocator::RoundedSize(size_t size, size_t alignment)
{
    if (size > SIZE_MAX - (alignment - 1))
        return 0;
    size_t rounded = (size + alignment - 1) & ~(alignment - 1);
    if (rounded == 0)
        rounded = alignment;
    if (rounded > 32)
    {
        // At most a thirty-second of the block is lost to rounding.
        size_t granule = size_t(1) << (63 - __builtin_clzll(static_cast<unsigned long long>(rounded / 32)));
        if (rounded > SIZE_MAX - (granule - 1))
            return 0;
        rounded = (rounded + granule - 1) & ~(granule - 1);
    }
    return rounded;
}

inline __attribute__((always_inline)) int DynamicHeapAllocator::CacheClassOfRequest(size_t size, size_t* roundedOut)
{
    if (size >= kMaxCachedBlockSize)
        return -1;
    // One formula for every size, so that mixed sizes cost no mispredicted
    // branch. RoundedSize's granule is a thirty-second of the octave, and 16
    // bytes below 1,024 (the octave of 512 counted from there); rounding up
    // to the next octave lands on that octave's first class. The classes of
    // 16 to 512 bytes come one before that count (class 32 repeats 512).
    const size_t rounded16 = (size + (size == 0) + 15) & ~size_t(15);
    const int octave = 63 - __builtin_clzll(static_cast<unsigned long long>(rounded16));
    const int atLeast9 = octave > 9 ? octave : 9;
    const int shift = atLeast9 - 5;
    const size_t rounded = (rounded16 + (size_t(1) << shift) - 1) & ~((size_t(1) << shift) - 1);
    if (rounded >= kMaxCachedBlockSize)
        return -1;
    *roundedOut = rounded;
    return (atLeast9 - 9) * 32 + static_cast<int>(rounded >> shift) - static_cast<int>(rounded16 <= 512);
}

inline __attribute__((always_inline)) void* DynamicHeapAllocator::AllocateCachedUnlocked(size_t size)
{
    if (!UsesSpans())
        return nullptr;
    size_t rounded = 0;
    int index = CacheClassOfRequest(size, &rounded);
    if (IsSpanClass(index))
        return TakeFromSpan(index, rounded);
    if (m_CachedBlocks == 0)
        return nullptr;
    size_t blockSize = 0;
    void* p = index >= 0 ? TakeCachedOfClass(index, rounded, &blockSize) : nullptr;
    if (p)
        CountAllocation(blockSize, 0);
    return p;
}

inline __attribute__((always_inline)) bool DynamicHeapAllocator::FreeCachedUnlocked(void* p)
{
    return FreeCachedToSpanUnlocked(p) || FreeCachedToPoolUnlocked(p);
}

inline __attribute__((always_inline)) bool DynamicHeapAllocator::FreeCachedToSpanUnlocked(void* p)
{
    if (!UsesSpans())
        return false;
    Span* span = SpanOf(p);
    if (!span)
        return false;
    FreeToSpan(span, p);
    return true;
}

inline int DynamicHeapAllocator::CacheClassOf(size_t blockSize)
{
    if (blockSize < 16 || blockSize >= kMaxCachedBlockSize || (blockSize & 15) != 0)
        return -1;
    if (blockSize <= 512)
        return static_cast<int>(blockSize / 16) - 1;
    int octave = 63 - __builtin_clzll(static_cast<unsigned long long>(blockSize));
    int shift = octave - 5;
    if ((blockSize & ((size_t(1) << shift) - 1)) != 0)
        return -1;
    return 32 + (octave - 9) * 32 + static_cast<int>((blockSize >> shift) - 32);
}

constexpr size_t DynamicHeapAllocator::CacheClassSize(int index)
{
    if (index < 32)
        return size_t(index + 1) * 16;
    int octave = 9 + (index - 32) / 32;
    return size_t(32 + (index - 32) % 32) << (octave - 5);
}

inline __attribute__((always_inline)) void* DynamicHeapAllocator::TakeCached(size_t rounded, size_t* blockSizeOut)
{
    int index = CacheClassOf(rounded);
    if (index < 0 || m_CachedBlocks == 0)
        return nullptr;
    return TakeCachedOfClass(index, rounded, blockSizeOut);
}

inline __attribute__((always_inline)) void* DynamicHeapAllocator::TakeCachedOfClass(int index, size_t rounded,
                                                                                    size_t* blockSizeOut)
{
    // The first class at or above the request's that holds blocks.
    int word = index / 64;
    uint64_t bits = m_CacheClassMask[word] & (~uint64_t(0) << (index % 64));
    while (bits == 0 && ++word < static_cast<int>(sizeof(m_CacheClassMask) / sizeof(uint64_t)))
        bits = m_CacheClassMask[word];
    if (bits == 0)
        return nullptr;
    index = word * 64 + __builtin_ctzll(bits);
    size_t blockSize = CacheClassSize(index);
    if (blockSize > rounded + rounded / 4)
        return nullptr;
    const CachedBlock& entry = m_CacheEntries[index][--m_CacheCounts[index]];
    if (m_CacheCounts[index] == 0)
        m_CacheClassMask[index / 64] &= ~(uint64_t(1) << (index % 64));
    --m_CachedBlocks;
    m_CachedBytes -= blockSize;
    --entry.pool->cachedBlocks;
    // Only blocks of exactly a class size are cached.
    *blockSizeOut = blockSize;
    return entry.block;
}

inline __attribute__((always_inline)) bool DynamicHeapAllocator::CacheFreed(void* p, PoolRecord* pool, size_t blockSize)
{
    int index = CacheClassOf(blockSize);
    if (index < 0 || (reinterpret_cast<uintptr_t>(p) & 15) != 0 || m_CacheCounts[index] >= kMaxBlocksPerClass ||
        m_CachedBytes + blockSize > m_CacheLimitBytes || pool->liveBlocks - pool->cachedBlocks <= 1)
        return false;
    m_CacheEntries[index][m_CacheCounts[index]++] = CachedBlock{p, pool};
    m_CacheClassMask[index / 64] |= uint64_t(1) << (index % 64);
    ++m_CachedBlocks;
    m_CachedBytes += blockSize;
    ++pool->cachedBlocks;
    return true;
}

inline __attribute__((always_inline)) void* DynamicHeapAllocator::TakeFromSpan(int index, size_t countedBytes)
{
    Span* span = m_Spans[index];
    if (!span)
        return nullptr;
    void* block = span->freeList;
    if (block)
    {
        span->freeList = *static_cast<void**>(block);
        // The next block's link is read by the class's next allocation,
        // usually long after the block was freed: fetch it ahead.
        PrefetchNextFree(span->freeList, block);
    }
    else
    {
        block = span->uncut;
        span->uncut += span->blockSize;
    }
    if (__builtin_expect(span->used++ == 0, 0))
    {
        --m_EmptySpans[index];
        ++span->segment->liveSpans;
    }
    if (countedBytes != 0)
        CountAllocation(countedBytes, 0);
    if (__builtin_expect(!span->freeList && span->uncut + span->blockSize > span->end, 0))
        return UnlistFullSpan(span, block);
    return block;
}

inline __attribute__((always_inline)) void DynamicHeapAllocator::FreeToSpan(Span* span, void* p)
{
    CountDeallocation(span->blockSize, 0);
    *static_cast<void**>(p) = span->freeList;
    span->freeList = p;
    if (__builtin_expect(--span->used == 0 || !span->listed, 0))
        SettleSpan(span);
}
