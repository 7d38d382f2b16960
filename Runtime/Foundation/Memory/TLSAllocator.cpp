/*
 * Forwards allocation calls to the calling thread's own StackAllocator, which GetThreadStack finds
 * in that thread's slot without a lock. ThreadInitialize must run on a thread before its requests
 * can succeed; until then they yield null, false or 0. The statistics take the other path: they
 * walk m_Stacks under m_StacksLock and so cover the registered stacks of all threads.
 * ThreadCleanup ends a thread's use and must run on that same thread.
 */
#include "Runtime/Foundation/Memory/TLSAllocator.h"

#include <atomic>

#include "Runtime/Foundation/Memory/MemoryHelpers.h"
#include "Runtime/Foundation/Memory/MemoryReporting.h"
#include "Runtime/Foundation/Memory/MemorySystem.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"

__thread TLSAllocator::ThreadSlot g_TempStackSlots[TLSAllocator::kSlotCount] __attribute__((tls_model("initial-exec")));

namespace
{
ThreadSlotIndices s_SlotIndices;
std::atomic<int> s_InstanceCount{0};
} // namespace

// A negative m_Slot means that the front has no slot: ThreadInitialize then ignores its stack and
// GetThreadStack yields null.
TLSAllocator::TLSAllocator(const char* name, MemorySystem* router)
    : LabelAllocator(name), m_Router(router), m_Slot(s_SlotIndices.Acquire(kSlotCount))
{
    // fetch_add returns the count before this instance, so the first sees 0 and the second sees 1
    // and logs. Construction goes on either way.
    if (s_InstanceCount.fetch_add(1, std::memory_order_relaxed) > 0)
        MEMORY_LOG("Only one instance of the TLS allocator is allowed because of TLS implementation", kMemoryLogError);
}

TLSAllocator::~TLSAllocator()
{
    s_SlotIndices.Release(m_Slot);
    s_InstanceCount.fetch_sub(1, std::memory_order_relaxed);
}

void* TLSAllocator::Allocate(size_t size, size_t alignment)
{
    StackAllocator* stack = GetThreadStack();
    return stack ? stack->Allocate(size, alignment) : nullptr;
}

void* TLSAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    StackAllocator* stack = GetThreadStack();
    return stack ? stack->Reallocate(p, size, alignment) : nullptr;
}

void TLSAllocator::Deallocate(void* p)
{
    if (StackAllocator* stack = GetThreadStack())
        stack->FreeIfOwned(p);
}

bool TLSAllocator::FreeIfOwned(void* p)
{
    StackAllocator* stack = GetThreadStack();
    return stack ? stack->FreeIfOwned(p) : false;
}

bool TLSAllocator::OwnsPointer(const void* p)
{
    StackAllocator* stack = GetThreadStack();
    return stack ? stack->OwnsPointer(p) : false;
}

size_t TLSAllocator::GetBlockSize(const void* p)
{
    StackAllocator* stack = GetThreadStack();
    return stack ? stack->GetBlockSize(p) : 0;
}

// Holding the lock during the calls to f keeps ThreadCleanup on another thread from destroying a
// stack that is being read. Null entries are gaps left by threads that have finished.
template <typename F> size_t TLSAllocator::SumOverStacks(F f) const
{
    CriticalSection::AutoLock lock(m_StacksLock);
    size_t total = 0;
    for (StackAllocator* stack : m_Stacks)
    {
        if (stack)
            total += f(stack);
    }
    return total;
}

size_t TLSAllocator::GetUsedBytes() const
{
    return SumOverStacks([](StackAllocator* s) { return s->GetUsedBytes(); });
}

size_t TLSAllocator::GetReservedBytes() const
{
    return SumOverStacks([](StackAllocator* s) { return s->GetReservedBytes(); });
}

size_t TLSAllocator::GetOverheadBytes() const
{
    return SumOverStacks([](StackAllocator* s) { return s->GetOverheadBytes(); });
}

// Adds the stacks' separate peaks, so when threads peak at different times the sum can exceed what
// was in use at any one moment.
size_t TLSAllocator::GetPeakUsedBytes() const
{
    return SumOverStacks([](StackAllocator* s) { return s->GetPeakUsedBytes(); });
}

size_t TLSAllocator::GetAllocationCount() const
{
    return SumOverStacks([](StackAllocator* s) { return s->GetAllocationCount(); });
}

void TLSAllocator::ThreadInitialize(StackAllocator* stack)
{
    if (m_Slot < 0 || !stack)
        return;
    // The slot is written without the lock because only the calling thread sees it; m_Stacks is
    // shared and needs the lock.
    g_TempStackSlots[m_Slot] = {m_Id, stack};
    CriticalSection::AutoLock lock(m_StacksLock);
    // Takes the first gap. When all 128 entries are filled the stack still serves its thread
    // through the slot, but the statistics leave it out.
    for (StackAllocator*& entry : m_Stacks)
    {
        if (!entry)
        {
            entry = stack;
            break;
        }
    }
}

void TLSAllocator::ThreadCleanup()
{
    StackAllocator* stack = GetThreadStack();
    if (!stack)
        return;
    g_TempStackSlots[m_Slot] = {0, nullptr};
    {
        CriticalSection::AutoLock lock(m_StacksLock);
        for (StackAllocator*& entry : m_Stacks)
        {
            if (entry == stack)
                entry = nullptr;
        }
    }
    // Comes after the slot and the registry entry are cleared, so neither this thread nor a
    // statistics call can reach the dying stack. The destructor is called explicitly because the
    // object's memory goes back through the router, under kMemManager, rather than through delete.
    stack->~StackAllocator();
    MemorySystem& router = m_Router ? *m_Router : *GetMemorySystem();
    router.Deallocate(stack, kMemManager);
}

void TLSAllocator::FrameMaintenance(bool cleanup)
{
    if (StackAllocator* stack = GetThreadStack())
        stack->FrameMaintenance(cleanup);
}

StackAllocator* GetThreadStackAllocator()
{
    TLSAllocator* front = GetMemorySystem()->GetTLSAllocator();
    return front ? front->GetThreadStack() : nullptr;
}
