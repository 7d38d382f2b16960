#pragma once

#include <atomic>
#include <cstddef>

#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"

class BucketAllocator;
class MemorySystem;

// Joins the shared bucket allocator with a heap reserved for the main thread
// and a locked heap for every other thread. Other threads never touch the main
// heap's blocks: their frees of such blocks are queued and performed by the
// main thread at its next main-heap allocation or frame maintenance.
class MainThreadSplitAllocator : public LabelAllocator
{
public:
    // router: the allocation router whose labels hold the deferred-free
    // queue record; null means the process-wide router.
    MainThreadSplitAllocator(const char* name, BucketAllocator* bucket, DynamicHeapAllocator* mainHeap,
                             DynamicHeapAllocator* threadHeap, MemorySystem* router = nullptr);
    ~MainThreadSplitAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override { FreeIfOwned(p); }
    bool FreeIfOwned(void* p) override;
    bool OwnsPointer(const void* p) override;
    size_t GetBlockSize(const void* p) override;
    bool ValidatePools() override;

    size_t GetUsedBytes() const override;
    size_t GetReservedBytes() const override;
    size_t GetOverheadBytes() const override;
    // Not kept by the split itself: the sums of its two heaps.
    size_t GetPeakUsedBytes() const override;
    size_t GetAllocationCount() const override;

    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    DynamicHeapAllocator* GetMainHeap() const { return m_MainHeap; }
    DynamicHeapAllocator* GetThreadHeap() const { return m_ThreadHeap; }
    // Frees queued by other threads and not yet performed.
    size_t GetDeferredFreeCount() const;

    // The main thread's short paths for blocks above the buckets' sizes
    // (alignment 16 at most): the main heap's size-class cache, as Allocate
    // and FreeIfOwned would reach it. Null (false) on other threads, while
    // deferred frees wait, or when the cache cannot serve the request; the
    // caller then takes the general path.
    void* AllocateCachedOnMainThread(size_t size)
    {
        if (!CallerIsKnownMainThread() || FreesArePending())
            return nullptr;
        return m_MainHeap->AllocateCachedUnlocked(size);
    }
    bool FreeCachedOnMainThread(void* p) { return FreeCachedToSpanOnMainThread(p) || FreeCachedToPoolOnMainThread(p); }
    // Its two steps: a block of one of the main heap's spans, then one of
    // its pools (for a block no span holds).
    bool FreeCachedToSpanOnMainThread(void* p)
    {
        return CallerIsKnownMainThread() && m_MainHeap->FreeCachedToSpanUnlocked(p);
    }
    bool FreeCachedToPoolOnMainThread(void* p)
    {
        return CallerIsKnownMainThread() && m_MainHeap->FreeCachedToPoolUnlocked(p);
    }

private:
    struct DeferredFreeQueue
    {
        void** pointers = nullptr;
        size_t count = 0;
        size_t capacity = 0;
        std::atomic<bool> pending{false};
        DynamicHeapAllocator* freeingHeap = nullptr; // the main heap
        DynamicHeapAllocator* storageHeap = nullptr; // holds the pointer array
        CriticalSection lock;
    };

    static bool CallerIsMainThread() { return MainThreadID.load(std::memory_order_relaxed) == GetCurrentThreadID(); }
    // The same without asking the system: a thread whose id is not known yet
    // is not taken for the main thread (the short paths then decline, and
    // the general path asks), so that the short paths make no call.
    static bool CallerIsKnownMainThread()
    {
        ThreadId id = KnownCurrentThreadID();
        return id != 0 && id == MainThreadID.load(std::memory_order_relaxed);
    }
    bool FreesArePending() const
    {
        DeferredFreeQueue* queue = m_Queue.load(std::memory_order_acquire);
        return queue && queue->pending.load(std::memory_order_acquire);
    }
    DynamicHeapAllocator* CallerHeap() const;
    DynamicHeapAllocator* OtherHeap() const;
    void* AllocateFromMainHeap(size_t size, size_t alignment);
    __attribute__((noinline)) bool FreeFromHeaps(void* p);
    __attribute__((noinline)) bool FreeSmall(void* p, int bucket);
    __attribute__((noinline)) void* AllocateSmall(size_t size, size_t alignment);
    __attribute__((noinline)) void* AllocateFromHeaps(size_t size, size_t alignment);
    void QueueFree(void* p);
    void ProcessDeferredFrees();
    void ReleaseQueue();

    MemorySystem* m_Router;
    BucketAllocator* m_Bucket;
    DynamicHeapAllocator* m_MainHeap;
    DynamicHeapAllocator* m_ThreadHeap;
    std::atomic<DeferredFreeQueue*> m_Queue{nullptr};
};
