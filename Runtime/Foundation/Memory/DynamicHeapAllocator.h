#pragma once

#include <cstddef>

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

    size_t GetPoolSize() const { return m_PoolSize; }
    int GetPoolCount(bool smallList) const;

    // The size a pool request of this size and alignment is rounded to; 0
    // when the rounding overflows.
    static size_t RoundRequestSize(size_t size, size_t alignment);

    // The sleep between large-block probes (tests inject their own).
    static void SetProbeSleeper(SleepFunction sleeper);

    // Bytes the large-block path adds to a request of this alignment.
    static size_t LargeBlockExtra(size_t alignment) { return alignment + sizeof(size_t) - 1; }

private:
    struct PoolRecord
    {
        ListNode link; // first, so a node is its record
        TlsfControl control;
        char* memory;
        size_t size;
        size_t liveBlocks;
    };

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
    LargeBlock* FindLargeBlock(const void* p) const;
    PoolRecord* CreatePool(ListNode& list, size_t size);
    void ReleasePool(PoolRecord* pool);
    void MoveToFront(ListNode& list, PoolRecord* pool);
    void* AllocateFromPools(size_t size, size_t rounded, size_t alignment);
    void* AllocateLarge(size_t size, size_t alignment);
    bool FreeLarge(void* p);
    void* MoveBlock(void* p, size_t oldSize, size_t size, size_t alignment);

    BucketAllocator* m_Bucket;
    size_t m_SmallBlockThreshold;
    ListNode m_SmallPools;
    ListNode m_LargePools;
    mutable CriticalSection m_Lock;
    bool m_UseLocking;
    size_t m_PoolSize;
    LargeBlock* m_LargeBlocks = nullptr;
};
