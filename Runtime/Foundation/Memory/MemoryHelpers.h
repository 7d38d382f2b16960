#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Small helpers shared by the allocators.

// Every block is at least 16-byte aligned; alignments are powers of two (a
// value that is not one is raised to the next, at most 2^63).
inline size_t NormalizeAlignment(size_t alignment)
{
    if (alignment <= 16)
        return 16;
    if (alignment > (size_t(1) << 62))
        return size_t(1) << 63;
    if (alignment & (alignment - 1))
        alignment = size_t(1) << (64 - __builtin_clzll(static_cast<unsigned long long>(alignment)));
    return alignment;
}

inline size_t AlignUp(size_t x, size_t alignment)
{
    return (x + alignment - 1) & ~(alignment - 1);
}

// Fetches the next block of a free list ahead of the allocation that reads its
// link. At the list's end (null) the block just taken is fetched instead: a
// prefetch of an unmapped address costs a page walk that holds up the
// allocation. On x86 the prefetch is an instruction of its own: inlined into
// a long fast path, the compiler's prefetch may be dropped.
inline void PrefetchNextFree(const void* next, const void* taken)
{
#if defined(__x86_64__) || defined(__i386__)
    const char* at = static_cast<const char*>(next ? next : taken);
    __asm__ volatile("prefetcht0 %0" : : "m"(*at));
#else
    __builtin_prefetch(next ? next : taken, 1);
#endif
}

// Hands out the indices of a small fixed set of thread-local slots, so that
// several allocators of one kind can each have a slot of their own.
class ThreadSlotIndices
{
public:
    // A free index below count, or -1 when all are taken.
    int Acquire(int count)
    {
        uint32_t used = m_Used.load(std::memory_order_relaxed);
        for (;;)
        {
            int free = __builtin_ctz(~used);
            if (free >= count)
                return -1;
            if (m_Used.compare_exchange_weak(used, used | (1u << free), std::memory_order_acq_rel))
                return free;
        }
    }
    void Release(int index)
    {
        if (index >= 0)
            m_Used.fetch_and(~(1u << index), std::memory_order_acq_rel);
    }

private:
    std::atomic<uint32_t> m_Used{0};
};
