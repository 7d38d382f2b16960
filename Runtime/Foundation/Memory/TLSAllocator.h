#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"

class MemorySystem;
class StackAllocator;

// The process-wide front of the per-thread stack allocators: each thread's
// stack sits in a thread-local slot, and up to 128 stacks are registered for
// the statistics.
class TLSAllocator : public LabelAllocator
{
public:
    static constexpr int kMaxRegisteredStacks = 128;

    // router: the allocation router whose label Manager holds the stack
    // objects; null means the process-wide router.
    explicit TLSAllocator(const char* name, MemorySystem* router = nullptr);
    ~TLSAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool FreeIfOwned(void* p) override;
    bool OwnsPointer(const void* p) override;
    size_t GetBlockSize(const void* p) override;
    bool IsAvailable() override { return GetThreadStack() != nullptr; }

    size_t GetUsedBytes() const override;
    size_t GetReservedBytes() const override;
    size_t GetOverheadBytes() const override;
    size_t GetPeakUsedBytes() const override;
    size_t GetAllocationCount() const override;

    // Stores the stack in the calling thread's slot and registers it.
    void ThreadInitialize(StackAllocator* stack) override;
    // Clears the slot, unregisters, destroys and frees the calling thread's stack.
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    // The calling thread's stack, or null.
    StackAllocator* GetThreadStack() const;

    // Thread-local slots, one per live front. A slot remembers which front
    // filled it, so a slot handed to a later front never shows it a stale stack.
    struct ThreadSlot
    {
        int32_t ownerId;
        StackAllocator* stack;
    };
    static constexpr int kSlotCount = 4;

private:
    template <typename F> size_t SumOverStacks(F f) const;

    MemorySystem* m_Router;
    int m_Slot;
    StackAllocator* m_Stacks[kMaxRegisteredStacks] = {};
    mutable CriticalSection m_StacksLock;
};

// The runtime is linked into executables, so the slots use the initial-exec
// model: one fs-relative load, no call.
extern __thread TLSAllocator::ThreadSlot g_TempStackSlots[TLSAllocator::kSlotCount]
    __attribute__((tls_model("initial-exec")));

inline StackAllocator* TLSAllocator::GetThreadStack() const
{
    if (m_Slot < 0)
        return nullptr;
    const ThreadSlot& slot = g_TempStackSlots[m_Slot];
    return slot.ownerId == m_Id ? slot.stack : nullptr;
}

// The calling thread's stack of the process-wide router, or null.
StackAllocator* GetThreadStackAllocator();
