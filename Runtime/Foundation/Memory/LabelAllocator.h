#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class StackAllocator;

// The interface of every allocator that serves memory labels, with the
// statistics every allocator keeps.
class LabelAllocator
{
public:
    explicit LabelAllocator(const char* name);
    virtual ~LabelAllocator() = default;
    LabelAllocator(const LabelAllocator&) = delete;
    LabelAllocator& operator=(const LabelAllocator&) = delete;

    virtual void* Allocate(size_t size, size_t alignment) = 0;
    // A failure returns null and leaves the old block valid and unchanged.
    virtual void* Reallocate(void* p, size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* p) = 0;
    // Frees the block when this allocator owns it; answers whether it did.
    virtual bool FreeIfOwned(void* p);
    virtual bool OwnsPointer(const void* p) = 0;
    // The usable size of a block of this allocator.
    virtual size_t GetBlockSize(const void* p) = 0;
    // Whether the allocator can serve the calling thread.
    virtual bool IsAvailable() { return true; }
    virtual bool ValidatePools() { return true; }

    virtual size_t GetUsedBytes() const { return m_UsedBytes.load(std::memory_order_relaxed); }
    virtual size_t GetReservedBytes() const { return m_ReservedBytes.load(std::memory_order_relaxed); }
    virtual size_t GetPeakUsedBytes() const { return m_PeakUsedBytes.load(std::memory_order_relaxed); }
    virtual size_t GetOverheadBytes() const { return m_OverheadBytes.load(std::memory_order_relaxed); }
    virtual size_t GetAllocationCount() const { return m_AllocationCount.load(std::memory_order_relaxed); }

    // Per-thread set-up (the temporary-allocator front only) and clean-up.
    virtual void ThreadInitialize(StackAllocator*) {}
    virtual void ThreadCleanup() {}
    // Once-per-frame work; cleanup is set by the last call at shut-down.
    virtual void FrameMaintenance(bool /*cleanup*/) {}

    // A block of a label this allocator serves, taken from the C heap instead
    // (sanitizer builds): counted here, reserved bytes included, from any thread.
    void CountSystemHeapBlock(size_t size, size_t overhead)
    {
        m_UsedBytes.fetch_add(size, std::memory_order_relaxed);
        m_OverheadBytes.fetch_add(overhead, std::memory_order_relaxed);
        m_ReservedBytes.fetch_add(size + overhead, std::memory_order_relaxed);
        m_AllocationCount.fetch_add(1, std::memory_order_relaxed);
        RaisePeak();
    }
    void UncountSystemHeapBlock(size_t size, size_t overhead)
    {
        m_UsedBytes.fetch_sub(size, std::memory_order_relaxed);
        m_OverheadBytes.fetch_sub(overhead, std::memory_order_relaxed);
        m_ReservedBytes.fetch_sub(size + overhead, std::memory_order_relaxed);
        m_AllocationCount.fetch_sub(1, std::memory_order_relaxed);
    }

    const char* GetName() const { return m_Name; }
    int32_t GetId() const { return m_Id; }

protected:
    // The statistics have one writer at a time (the allocator's lock or its
    // owning thread) and are read from any thread, hence plain loads and
    // stores on atomics.
    static void Add(std::atomic<size_t>& field, size_t value)
    {
        field.store(field.load(std::memory_order_relaxed) + value, std::memory_order_relaxed);
    }
    static void Sub(std::atomic<size_t>& field, size_t value)
    {
        field.store(field.load(std::memory_order_relaxed) - value, std::memory_order_relaxed);
    }
    void RaisePeak()
    {
        size_t used = m_UsedBytes.load(std::memory_order_relaxed);
        if (used > m_PeakUsedBytes.load(std::memory_order_relaxed))
            m_PeakUsedBytes.store(used, std::memory_order_relaxed);
    }
    // One more live allocation of size usable bytes and overhead bookkeeping bytes.
    // (Blocks without bookkeeping bytes, the common case, leave the overhead
    // field alone: an atomic is read and written even when nothing is added.)
    void CountAllocation(size_t size, size_t overhead)
    {
        Add(m_UsedBytes, size);
        if (overhead != 0)
            Add(m_OverheadBytes, overhead);
        Add(m_AllocationCount, 1);
        RaisePeak();
    }
    void CountDeallocation(size_t size, size_t overhead)
    {
        Sub(m_UsedBytes, size);
        if (overhead != 0)
            Sub(m_OverheadBytes, overhead);
        Sub(m_AllocationCount, 1);
    }

    const char* m_Name;
    int32_t m_Id;
    std::atomic<size_t> m_AllocationCount{0};
    std::atomic<size_t> m_UsedBytes{0};
    std::atomic<size_t> m_ReservedBytes{0};
    std::atomic<size_t> m_PeakUsedBytes{0};
    std::atomic<size_t> m_OverheadBytes{0};
};
