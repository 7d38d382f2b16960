#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Foundation/Memory/Tlsf.h"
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
class DynamicHeapAllocator : public LabelAllocator
{
public:
    using SleepFunction = void (*)(double seconds);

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
    // The sleep between large-block probes (tests inject their own).
    static void SetProbeSleeper(SleepFunction sleeper);

    // Bytes the large-block path adds to a request of this alignment.
    static size_t LargeBlockExtra(size_t alignment) { return alignment + sizeof(size_t) - 1; }

    // Free blocks waiting in the size-class cache, and their bytes. A request
    // takes a cached block of its own class or of a larger one up to a
    // quarter above it (the size classes of segregated heaps lose as much).
    size_t GetCachedBlockCount() const { return m_CachedBlocks; }
    size_t GetCachedBytes() const { return m_CachedBytes; }
    // Blocks of this rounded size and larger bypass the cache.
    static constexpr size_t kMaxCachedBlockSize = size_t(256) * 1024;

    // The short paths of a heap without locking (a main-thread heap), for
    // requests of alignment 16 at most: a block from the size-class cache,
    // and a free into it of a block of the pool freed from last. They count
    // exactly as Allocate and FreeIfOwned do; null (false) means the caller
    // takes the general path, which changes nothing of what was tried.
    void* AllocateCachedUnlocked(size_t size);
    bool FreeCachedUnlocked(void* p);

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
    // The class of a pool block of exactly this size, or -1 when its size
    // is not a class size (the block is then not cached).
    static inline int CacheClassOf(size_t blockSize);
    static inline size_t CacheClassSize(int index);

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
    void* AllocateFromPools(size_t size, size_t rounded, size_t alignment);
    void* AllocateLarge(size_t size, size_t alignment);
    bool FreeLarge(void* p);
    void* MoveBlock(void* p, size_t oldSize, size_t size, size_t alignment);
    // A cached block for a request of this rounded size, and its usable size.
    inline void* TakeCached(size_t rounded, size_t* blockSizeOut);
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
};
