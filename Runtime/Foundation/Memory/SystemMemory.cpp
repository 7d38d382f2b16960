#include "Runtime/Foundation/Memory/SystemMemory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
// Requests at least this large are served by mapped pages, so that their
// memory goes back to the system within a few frames of its release.
[[maybe_unused]] constexpr size_t kMappedThreshold = 64 * 1024;
constexpr size_t kAlignment = 16;
constexpr size_t kHugePageSize = size_t(2) * 1024 * 1024;
// At most this many kept mappings, holding at most this much address space
// (of which only the pages once touched hold memory).
constexpr size_t kKeptMappingSlots = 64;
constexpr size_t kKeptMappingBytes = size_t(256) * 1024 * 1024;

std::atomic<size_t> s_TrackedBytes{0};

size_t PageSize()
{
    static const size_t s_PageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return s_PageSize;
}

bool IsMapped(size_t size)
{
#if defined(SORVI_ASAN)
    // The leak checker scans heap blocks for pointers but not mapped pages:
    // pools stay on the heap so that what the engine's objects reference
    // (their containers' nodes from the system allocator) is seen as live.
    (void)size;
    return false;
#else
    return size >= kMappedThreshold;
#endif
}

size_t MappedLength(size_t size)
{
    size_t page = PageSize();
    return (size + page - 1) & ~(page - 1);
}

struct KeptMappings
{
    std::mutex lock;
    void* pointers[kKeptMappingSlots] = {};
    size_t lengths[kKeptMappingSlots] = {};
    unsigned ages[kKeptMappingSlots] = {};
    size_t bytes = 0;

    // A kept mapping of exactly this length (starting at a multiple of
    // alignment), or null.
    void* Take(size_t length, size_t alignment = 1)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (size_t i = 0; i < kKeptMappingSlots; ++i)
        {
            if (pointers[i] && lengths[i] == length && reinterpret_cast<uintptr_t>(pointers[i]) % alignment == 0)
            {
                void* p = pointers[i];
                pointers[i] = nullptr;
                bytes -= length;
                return p;
            }
        }
        return nullptr;
    }

    // Keeps the mapping when there is room; false leaves it to the caller.
    bool Keep(void* p, size_t length)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (bytes + length > kKeptMappingBytes)
            return false;
        for (size_t i = 0; i < kKeptMappingSlots; ++i)
        {
            if (!pointers[i])
            {
                pointers[i] = p;
                lengths[i] = length;
                ages[i] = 0;
                bytes += length;
                return true;
            }
        }
        return false;
    }

    void Trim(bool releaseAll)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (size_t i = 0; i < kKeptMappingSlots; ++i)
        {
            if (pointers[i] && (releaseAll || ++ages[i] > kKeptMappingFrames))
            {
                munmap(pointers[i], lengths[i]);
                bytes -= lengths[i];
                pointers[i] = nullptr;
            }
        }
    }
};

// Never destroyed, and not taken from the heaps it serves: blocks may be
// released during static destruction.
KeptMappings& Kept()
{
    alignas(KeptMappings) static unsigned char s_Storage[sizeof(KeptMappings)];
    static KeptMappings* s_Kept = new (s_Storage) KeptMappings();
    return *s_Kept;
}

void* MapAnonymous(size_t length)
{
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// A mapping starting at a multiple of alignment: more is mapped, and the
// stretches before and after the aligned block are given back.
void* MapAligned(size_t length, size_t alignment)
{
    if (length > SIZE_MAX - alignment)
        return nullptr;
    char* raw = static_cast<char*>(MapAnonymous(length + alignment));
    if (raw == nullptr)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    char* aligned = raw + (((start + alignment - 1) & ~(alignment - 1)) - start);
    if (aligned > raw)
        munmap(raw, static_cast<size_t>(aligned - raw));
    char* end = raw + length + alignment;
    if (aligned + length < end)
        munmap(aligned + length, static_cast<size_t>(end - (aligned + length)));
    return aligned;
}

// A mapping of whole huge pages (heap pools, large buffers) starts on a huge
// page boundary and asks for huge pages: objects carved from a pool touch a
// new small page every few dozen allocations, each a translation miss and,
// the first time, a fault. Where the system gives no huge pages the advice is
// ignored and the mapping behaves as any other.
void* MapHugeAligned(size_t length)
{
    void* aligned = MapAligned(length, kHugePageSize);
    if (aligned && length > kHugePageSize)
        madvise(static_cast<char*>(aligned) + kHugePageSize, length - kHugePageSize, MADV_HUGEPAGE);
    return aligned;
}

void* MapPages(size_t size)
{
    if (size > SIZE_MAX - PageSize())
        return nullptr;
    const size_t length = MappedLength(size);
    if (void* kept = Kept().Take(length))
        return kept;
    return length % kHugePageSize == 0 ? MapHugeAligned(length) : MapAnonymous(length);
}

void UnmapPages(void* p, size_t size)
{
    if (!Kept().Keep(p, MappedLength(size)))
        munmap(p, MappedLength(size));
}

void* HeapBlock(size_t size)
{
    void* p = nullptr;
    return posix_memalign(&p, kAlignment, size == 0 ? 1 : size) == 0 ? p : nullptr;
}
} // namespace

void* MallocTracked(size_t size)
{
    void* p = IsMapped(size) ? MapPages(size) : HeapBlock(size);
    if (p)
        s_TrackedBytes.fetch_add(size, std::memory_order_relaxed);
    return p;
}

void FreeTracked(void* p, size_t size)
{
    if (!p)
        return;
    s_TrackedBytes.fetch_sub(size, std::memory_order_relaxed);
    if (IsMapped(size))
        UnmapPages(p, size);
    else
        free(p);
}

void* MallocTrackedAligned(size_t size, size_t alignment)
{
    void* p = nullptr;
    if (!IsMapped(size))
    {
        if (posix_memalign(&p, alignment, size) != 0)
            p = nullptr;
    }
    else if (size <= SIZE_MAX - PageSize())
    {
        const size_t length = MappedLength(size);
        p = Kept().Take(length, alignment);
        if (!p)
        {
            p = MapAligned(length, alignment);
            if (p && length % kHugePageSize == 0 && alignment % kHugePageSize == 0)
                madvise(p, length, MADV_HUGEPAGE);
        }
    }
    if (p)
        s_TrackedBytes.fetch_add(size, std::memory_order_relaxed);
    return p;
}

void* ReallocTracked(void* p, size_t newSize, size_t oldSize)
{
    if (!p)
        return MallocTracked(newSize);
    if (newSize == 0)
    {
        FreeTracked(p, oldSize);
        return nullptr;
    }
    void* result = nullptr;
    if (IsMapped(newSize) && IsMapped(oldSize))
    {
        if (newSize > SIZE_MAX - PageSize())
            return nullptr;
        result = mremap(p, MappedLength(oldSize), MappedLength(newSize), MREMAP_MAYMOVE);
        if (result == MAP_FAILED)
            return nullptr;
    }
    else
    {
        // Moves between the C heap and mapped pages (or within the C heap, to
        // keep the 16-byte alignment) go through a fresh block.
        result = IsMapped(newSize) ? MapPages(newSize) : HeapBlock(newSize);
        if (!result)
            return nullptr;
        memcpy(result, p, oldSize < newSize ? oldSize : newSize);
        if (IsMapped(oldSize))
            UnmapPages(p, oldSize);
        else
            free(p);
    }
    s_TrackedBytes.fetch_add(newSize, std::memory_order_relaxed);
    s_TrackedBytes.fetch_sub(oldSize, std::memory_order_relaxed);
    return result;
}

size_t GetTrackedSystemMemory()
{
    return s_TrackedBytes.load(std::memory_order_relaxed);
}

void TrimKeptMappings(bool releaseAll)
{
    Kept().Trim(releaseAll);
}

size_t GetKeptMappingBytes()
{
    KeptMappings& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    return kept.bytes;
}

void PrefaultPagesForWriting(void* begin, size_t size)
{
#ifdef MADV_POPULATE_WRITE
    if (size < kPrefaultMinimumBytes)
        return;
    const uintptr_t page = PageSize(), start = reinterpret_cast<uintptr_t>(begin);
    const uintptr_t first = (start + page - 1) & ~(page - 1), end = (start + size) & ~(page - 1);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)size;
#endif
}

void* ReserveGrowableRange(size_t limit)
{
    if (limit == 0 || limit > SIZE_MAX - 2 * kHugePageSize)
        return nullptr;
    // Rounded to whole huge pages and starting on one: past its first huge
    // page a long block is backed by huge pages (a few dozen faults for a
    // block of a hundred megabytes instead of tens of thousands), while a
    // short one keeps to small pages and holds only what it wrote.
    const size_t length = (limit + kHugePageSize - 1) & ~(kHugePageSize - 1);
    const uintptr_t request = uintptr_t(length + kHugePageSize);
    char* raw = static_cast<char*>(
        mmap(nullptr, size_t(request), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    char* aligned = raw + (((start + kHugePageSize - 1) & ~(kHugePageSize - 1)) - start);
    if (aligned > raw)
        munmap(raw, size_t(aligned - raw));
    if (aligned + length < raw + request)
        munmap(aligned + length, size_t(raw + request - (aligned + length)));
    if (length > kHugePageSize)
        madvise(aligned + kHugePageSize, length - kHugePageSize, MADV_HUGEPAGE);
    return aligned;
}

void ReleaseGrowableRange(void* p, size_t limit)
{
    if (p != nullptr)
        munmap(p, (limit + kHugePageSize - 1) & ~(kHugePageSize - 1));
}
