#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/BucketAllocator.h"
#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Memory/MainThreadSplitAllocator.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/TLSAllocator.h"
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"

// Bytes one object takes in a static area (16-byte slots).
constexpr size_t AreaSlot(size_t size)
{
    return (size + 15) & ~size_t(15);
}

// The allocation router: maps every label to the allocator that serves it,
// builds the named allocators, gives every thread its temporary stack and
// reports running out of memory. The router and the allocator objects it
// makes live in static storage: its own area, taken by a bump pointer and
// never freed.
//
// Lifecycle: built (fallback heap only) -> initialised (the main thread's
// first thread set-up) -> shut down (the main thread's thread clean-up; back
// to the fallback heap only).
class MemorySystem
{
public:
    static constexpr int kMaxAllocators = 16;
    static constexpr int kCustomAllocatorSlots = kMaxCustomAllocators;
    static constexpr size_t kMainThreadTempSize = 1024 * 1024;
    static constexpr size_t kMinTempAllocatorRequestedSize = 1024 * 1024;
    static constexpr size_t kOverflowMargin = 65536;
    static constexpr size_t kReportBufferSize = 32768;
    static constexpr size_t kReportFallbackBufferSize = 512;
    // The bucket allocator's size step (16 bytes) and its log2.
    static constexpr int kBucketGranularityLog2 = 4;
    static constexpr size_t kBucketGranularity = size_t(1) << kBucketGranularityLog2;

    MemorySystem();
    ~MemorySystem();
    MemorySystem(const MemorySystem&) = delete;
    MemorySystem& operator=(const MemorySystem&) = delete;

    // Blocks of the labels served by a split allocator come straight from
    // the calling thread's bucket cache (small sizes) or, on the main thread,
    // from the main heap's size-class cache, as the split would hand them
    // out; everything else takes the general path.
    void* Allocate(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
    {
        if (void* p = AllocateCachedSmall(size, alignment, label))
            return p;
        return AllocateGeneral(size, alignment, label, options, file, line);
    }
    void* Reallocate(void* p, size_t size, size_t alignment, MemoryLabel label, int options, const char* file,
                     int line);
    void Deallocate(void* p, MemoryLabel label)
    {
        if (!FreeCachedSmall(p, label))
            DeallocateGeneral(p, label);
    }

    // The fast paths alone: one look at the label and the size picks the
    // bucket cache or the main heap's cache; null (or false) when the general
    // path is needed, which then changes nothing of what was tried.
    void* AllocateCachedSmall(size_t size, size_t alignment, MemoryLabel label) const
    {
        MainThreadSplitAllocator* split = FastPathSplit(label, alignment);
        if (!split)
            return nullptr;
        if (m_Bucket->CanServe(size, alignment))
            return m_Bucket->AllocateCached(size);
        return split->AllocateCachedOnMainThread(size);
    }
    // One look at the address picks the bucket page (the caller's own, else
    // the general path) or the main heap's cache, whose pools never hold a
    // block of the buckets.
    bool FreeCachedSmall(void* p, MemoryLabel label) const
    {
        MainThreadSplitAllocator* split = SplitOfLabel(label);
        if (!split)
            return false;
        if (m_Bucket->InFirstRegion(p))
            return m_Bucket->FreeCachedInFirstRegion(p);
        return split->FreeCachedOnMainThread(p);
    }
    // The split allocator whose caches may serve a request of this label and
    // alignment (there is a bucket allocator then), else null.
    MainThreadSplitAllocator* FastPathSplit(MemoryLabel label, size_t alignment) const
    {
        return alignment <= 16 ? SplitOfLabel(label) : nullptr;
    }
    // The entry points' first choice, from the router's copies of the
    // buckets' largest size and first region: a request the buckets may
    // serve, a block that lies where most bucket blocks are. A request of 0
    // bytes is left to the routing, so that the bucket's index is the size
    // less one with no test.
    bool BucketMayServe(size_t size) const { return size - 1 < m_BucketMaxSize; }
    bool InBucketFirstRegion(const void* p) const
    {
        return BucketAllocator::OffsetIn(m_BucketFast, p) < m_BucketFast.firstSize;
    }
    // The bucket cache's fast paths through the router's copy of what they
    // read of the bucket allocator (a request BucketMayServe accepts, a block
    // InBucketFirstRegion finds).
    void* AllocateFromBucketCache(size_t size) const
    {
        return BucketAllocator::AllocateCachedVia<kBucketGranularityLog2>(m_BucketFast, size);
    }
    bool FreeToBucketCache(void* p) const { return m_Bucket->FreeCachedInFirstRegionVia(m_BucketFast, p); }
    MainThreadSplitAllocator* SplitOfLabel(MemoryLabel label) const
    {
        return static_cast<uint32_t>(label) < static_cast<uint32_t>(kMemLabelCount) ? m_SplitLabels[label] : nullptr;
    }
    // The same for TempAlloc: a block from (or back to) the top of the
    // calling thread's stack; null (or false) when the general path is needed
    // (no stack, a block that does not fit, a block below the top).
    void* AllocateTempFast(size_t size, size_t alignment)
    {
        StackAllocator* stack = CurrentThreadStack();
        if (!stack || size == 0 || alignment > 16)
            return nullptr;
        return stack->TryAllocate(size, 16);
    }
    bool FreeTempFast(void* p)
    {
        StackAllocator* stack = CurrentThreadStack();
        return stack && stack->TryFreeTop(p);
    }

    // The routing behind the fast paths.
    void* AllocateGeneral(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line);
    void DeallocateGeneral(void* p, MemoryLabel label);

    LabelAllocator* GetAllocatorForLabel(MemoryLabel label) const
    {
        if (static_cast<uint32_t>(label) < static_cast<uint32_t>(kMemLabelCount))
            return m_Labels[label];
        uint32_t slot = static_cast<uint32_t>(label) - static_cast<uint32_t>(kMemFirstCustomLabel);
        if (slot >= static_cast<uint32_t>(kCustomAllocatorSlots))
            return nullptr;
        uintptr_t entry = m_CustomAllocators[slot].load(std::memory_order_acquire);
        return entry > static_cast<uintptr_t>(kCustomAllocatorSlots) ? reinterpret_cast<LabelAllocator*>(entry)
                                                                     : nullptr;
    }
    LabelAllocator* FindAllocatorContaining(const void* p);
    // Frees through whichever allocator owns the block. A block no allocator
    // owns is never handed to the system: it is ignored, with one error logged.
    void DeallocateAnywhere(void* p);

    // Per-thread set-up and tear-down of the process-wide router; the thread
    // start routine calls these around the thread body.
    static void ThreadInitialize(size_t tempSize);
    static void ThreadCleanup();
    // The same for this router.
    void InitializeThread(size_t tempSize);
    void CleanupThread();

    void FrameMaintenance(bool cleanup);
    void ThreadFrameMaintenance();
    size_t GetTempAllocatorSize() const;
    bool SetTempAllocatorRequestedSize(size_t size);

    size_t GetTotalAllocatedMemory();
    size_t GetTotalReservedMemory();
    size_t GetTotalUnusedReservedMemory();

    // Custom allocators: registering takes a free slot and returns its label
    // (130 + slot), or -1 when the table is full.
    MemoryLabel RegisterCustomAllocator(LabelAllocator* allocator);
    bool UnregisterCustomAllocator(MemoryLabel label);

    void ReportOutOfMemory(size_t size, size_t alignment, MemoryLabel label, int line, const char* file);
    void* CheckAllocationResult(void* p, size_t size, size_t alignment, MemoryLabel label, const char* file, int line);
    // Writes the memory overview; capacity counts the characters that may be
    // written, the terminating NUL takes one more byte. Returns the length.
    size_t GetMemoryOverview(char* buffer, size_t capacity);

    bool IsInitialized() const { return m_Initialized.load(std::memory_order_relaxed); }
    int GetAllocatorCount() const { return m_AllocatorCount; }
    LabelAllocator* GetAllocator(int index) const { return m_Allocators[index]; }
    LabelAllocator* GetFallbackAllocator() const;
    BucketAllocator* GetBucketAllocator() const { return m_Bucket; }
    TLSAllocator* GetTLSAllocator() const { return m_TLSAllocator; }

    // Static storage of the allocator objects the router makes: the
    // fallback heap, five groups of two heaps and a split allocator, the
    // bucket allocator, the job allocator and the temporary-allocator front.
    static constexpr size_t kStaticAreaSize =
        AreaSlot(sizeof(DynamicHeapAllocator)) * 11 + AreaSlot(sizeof(MainThreadSplitAllocator)) * 5 +
        AreaSlot(sizeof(BucketAllocator)) + AreaSlot(sizeof(ThreadsafeLinearAllocator)) +
        AreaSlot(sizeof(TLSAllocator));

private:
    void InitializeMainThreadTempAllocator();
    void InitializeDefaultAllocators();
    MainThreadSplitAllocator* CreateGroup(const char* mainName, const char* threadName, const char* splitName,
                                          size_t mainPool, size_t threadPool, size_t smallBlockThreshold);
    void AddAllocator(LabelAllocator* allocator, DynamicHeapAllocator* mainHeap, DynamicHeapAllocator* threadHeap);
    void* TakeStatic(size_t size);
    template <typename T, typename... Args> T* CreateStatic(Args&&... args);
    void PointAllLabelsAt(LabelAllocator* allocator);
    // Notes the labels whose allocator is a split allocator over the bucket
    // allocator (clearing every note when there is no bucket allocator).
    void MarkBucketLabels();
    bool CheckSize(size_t size, size_t alignment, int options)
    {
        if (__builtin_expect(SIZE_MAX - size >= alignment + kOverflowMargin, 1))
            return true;
        ReportSizeOverflow(options);
        return false;
    }
    void ReportSizeOverflow(int options);
    StackAllocator* CurrentThreadStack() const { return m_TLSAllocator ? m_TLSAllocator->GetThreadStack() : nullptr; }
    __attribute__((noinline)) void* FailOrReport(size_t size, size_t alignment, MemoryLabel label, int options,
                                                 const char* file, int line);
    __attribute__((noinline)) void* AllocateTemp(size_t size, size_t alignment, int options, const char* file,
                                                 int line);
    __attribute__((noinline)) void DeallocateSlow(void* p, MemoryLabel label);
    void ReportUnownedFree();
    template <typename F> size_t SumOverAllocators(F f);

    int m_AllocatorCount = 0;
    bool m_MainThreadTempAllocatorExists = false;
    std::atomic<bool> m_Initialized{false};
    TLSAllocator* m_TLSAllocator = nullptr;
    BucketAllocator* m_Bucket = nullptr;
    // Copies of the bucket allocator's largest size and of what its fast
    // paths read (empty without one: no size fits, no block is in the first
    // region), beside the fields the entry points read first, so that they
    // choose their path and reach the thread's cache without reading the
    // allocator. Blocks of a region taken later take the general path.
    size_t m_BucketMaxSize = 0;
    BucketAllocator::FastPathCopy m_BucketFast;
    DynamicHeapAllocator* m_Fallback = nullptr;
    LabelAllocator* m_Allocators[kMaxAllocators] = {};
    DynamicHeapAllocator* m_MainHeaps[kMaxAllocators] = {};
    DynamicHeapAllocator* m_ThreadHeaps[kMaxAllocators] = {};
    CriticalSection m_CustomLock;
    // Each entry is a free-list link (the index of the next free entry, at
    // most 512) or an allocator pointer (any value above 512).
    std::atomic<uintptr_t> m_CustomAllocators[kCustomAllocatorSlots];
    int m_FirstFreeCustom = 0;
    LabelAllocator* m_Labels[kMemLabelCount] = {};
    // The split allocator of each label served by one over the bucket
    // allocator, else null.
    MainThreadSplitAllocator* m_SplitLabels[kMemLabelCount] = {};
    std::atomic<bool> m_LoggedUnownedFree{false};

    alignas(16) unsigned char m_Area[kStaticAreaSize];
    size_t m_AreaUsed = 0;
};

// The router, built on first use.
MemorySystem* GetMemorySystem();
// Gives the main thread its 1 MB temporary stack; called once at start-up
// after the main thread is recorded.
void ThreadInitializeMemory();
// Last step of the runtime clean-up on the main thread.
void ShutdownMemorySystem();
// The memory overview of the process-wide router.
size_t GetMemoryOverview(char* buffer, size_t capacity);
