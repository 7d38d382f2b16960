#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// AddressSanitizer builds serve every block of a regular label from the C
// heap, one block per allocation, so the sanitizer sees overflows and uses
// after free inside engine memory (the engine's heaps carve blocks out of
// large chunks it cannot look into). The temporary labels keep their stacks
// and linear allocator, whose order and leak reports are part of their
// behaviour, and custom labels keep the allocator registered for them.
//
// The label, the size and the allocator that counts the block are kept in a
// header in front of it; the block is counted in the statistics of the
// allocator its label maps to, so the counters read as they would without
// the sanitizer, give or take the heaps' rounding.
#if defined(SORVI_ASAN)
constexpr bool kLabelBlocksOnSystemHeap = true;
#else
constexpr bool kLabelBlocksOnSystemHeap = false;
#endif

inline bool IsServedOnSystemHeap(MemoryLabel label)
{
    return kLabelBlocksOnSystemHeap && label >= kMemRegularLabels && label < kMemLabelCount;
}

void* SystemHeapAllocate(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line);
// A null block allocates; size 0 frees and returns null.
void* SystemHeapReallocate(void* p, size_t size, size_t alignment, MemoryLabel label, int options, const char* file,
                           int line);
void SystemHeapFree(void* p);
// The label a block of SystemHeapAllocate was allocated under.
MemoryLabel SystemHeapBlockLabel(const void* p);
// Called when the process-wide router shuts down: blocks counted by its
// allocators are no longer taken off their (destroyed) statistics.
void ForgetSystemHeapCounters();
