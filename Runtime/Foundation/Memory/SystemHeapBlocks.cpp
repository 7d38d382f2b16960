/*
 * Gives each request its own C-heap block with a header in front of the returned address, from
 * which free, reallocate and the label query work without any lookup table. Allocation counts the
 * block on its label's allocator and stamps it with the current generation; the free takes it off
 * again only if that generation still holds.
 */
#include "Runtime/Foundation/Memory/SystemHeapBlocks.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryHelpers.h"
#include "Runtime/Foundation/Memory/MemorySystem.h"

namespace
{
// Sits right in front of the block; the C-heap block starts at base.
struct Header
{
    void* base;
    size_t size;
    LabelAllocator* counter;
    MemoryLabel label;
    uint32_t generation;
};
static_assert(sizeof(Header) == 32, "the header fills two 16-byte slots");

// Counters of blocks made before the last shut-down of the router belong to
// allocators that are gone.
std::atomic<uint32_t> s_Generation{0};

Header* HeaderOf(const void* p)
{
    return reinterpret_cast<Header*>(static_cast<char*>(const_cast<void*>(p)) - sizeof(Header));
}

// Keeps prefix + size from wrapping: a size up to half of SIZE_MAX plus an alignment up to a
// quarter still fits.
constexpr size_t kLargestSize = SIZE_MAX / 2;
} // namespace

void* SystemHeapAllocate(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    MemorySystem* router = GetMemorySystem();
    alignment = NormalizeAlignment(alignment);
    // Sizes no heap can serve take the router's path, which reports them.
    if (size > kLargestSize || alignment > kLargestSize / 2)
        return router->Allocate(size, alignment, label, options, file, line);
    if (size == 0)
        size = 1;
    // The prefix is a multiple of the alignment, so the returned address stays aligned. Alignment
    // 16 gives 32, with the header at base; alignment 64 gives 64, with the header at base + 32.
    const size_t prefix = alignment > sizeof(Header) ? alignment : sizeof(Header);
    void* base = nullptr;
    if (posix_memalign(&base, alignment, prefix + size) != 0 || !base)
    {
        if (!(options & kAllocateOptionReturnNullIfOutOfMemory))
            router->ReportOutOfMemory(size, alignment, label, line, file);
        return nullptr;
    }
    void* p = static_cast<char*>(base) + prefix;
    // A block made while the router is not initialized stores a null counter and stays uncounted
    // for life.
    LabelAllocator* counter = router->IsInitialized() ? router->GetAllocatorForLabel(label) : nullptr;
    if (counter)
        counter->CountSystemHeapBlock(size, prefix);
    *HeaderOf(p) = Header{base, size, counter, label, s_Generation.load(std::memory_order_acquire)};
    return p;
}

void SystemHeapFree(void* p)
{
    if (!p)
        return;
    Header header = *HeaderOf(p);
    // Recovers the prefix from the two addresses, so that exactly what was counted is taken off.
    const size_t prefix = static_cast<size_t>(static_cast<char*>(p) - static_cast<char*>(header.base));
    if (header.counter && header.generation == s_Generation.load(std::memory_order_acquire))
        header.counter->UncountSystemHeapBlock(header.size, prefix);
    free(header.base);
}

void* SystemHeapReallocate(void* p, size_t size, size_t alignment, MemoryLabel label, int options, const char* file,
                           int line)
{
    if (!p)
        return SystemHeapAllocate(size, alignment, label, options, file, line);
    if (size == 0)
    {
        SystemHeapFree(p);
        return nullptr;
    }
    // A failure keeps the old block, as the heaps do.
    void* q = SystemHeapAllocate(size, alignment, label, options, file, line);
    if (!q)
        return nullptr;
    // Both blocks are live during the copy, so a successful call always returns a new address.
    // Only the smaller size is copied: 100 bytes shrunk to 40 copy 40.
    const size_t oldSize = HeaderOf(p)->size;
    memcpy(q, p, oldSize < size ? oldSize : size);
    SystemHeapFree(p);
    return q;
}

MemoryLabel SystemHeapBlockLabel(const void* p)
{
    return HeaderOf(p)->label;
}

void ForgetSystemHeapCounters()
{
    // Makes the stamp of every existing block stale, so SystemHeapFree still releases their memory
    // but no longer touches their counters.
    s_Generation.fetch_add(1, std::memory_order_acq_rel);
}
