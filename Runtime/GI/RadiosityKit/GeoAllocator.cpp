/*
 * Keeps the process-wide allocator pointer behind acquire and release accesses, and implements one
 * allocator over posix_memalign that counts its live blocks. GeoAlloc and GeoFree look the pointer
 * up on each call, so a block must be freed while the allocator that made it is still installed.
 */
#include "Runtime/GI/RadiosityKit/GeoAllocator.h"

#include <cstdlib>

namespace Geo
{
namespace
{
std::atomic<IGeoMemoryAllocator*> s_Allocator{nullptr};
}

void* AnsiAllocator::Allocate(size_t size, size_t alignment, const char*)
{
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    void* memory = nullptr;
    // A zero size asks for one byte, so an empty request still gets a block that counts as live.
    if (posix_memalign(&memory, alignment, size == 0 ? 1 : size) != 0)
        return nullptr;
    m_Live.fetch_add(1, std::memory_order_relaxed);
    return memory;
}

void AnsiAllocator::Free(void* memory, const char*)
{
    if (!memory)
        return;
    m_Live.fetch_sub(1, std::memory_order_relaxed);
    std::free(memory);
}

IGeoMemoryAllocator* GetMemoryAllocator()
{
    return s_Allocator.load(std::memory_order_acquire);
}

void SetMemoryAllocator(IGeoMemoryAllocator* allocator)
{
    s_Allocator.store(allocator, std::memory_order_release);
}

void* GeoAlloc(size_t size, size_t alignment, const char* name)
{
    IGeoMemoryAllocator* allocator = GetMemoryAllocator();
    return allocator ? allocator->Allocate(size, alignment, name) : nullptr;
}

void GeoFree(void* memory, const char* name)
{
    if (IGeoMemoryAllocator* allocator = GetMemoryAllocator())
        allocator->Free(memory, name);
}
} // namespace Geo
