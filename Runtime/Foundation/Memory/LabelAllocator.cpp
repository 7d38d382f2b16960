/*
 * Numbers the allocators and supplies a default ownership-checked free.
 */
#include "Runtime/Foundation/Memory/LabelAllocator.h"

namespace
{
std::atomic<int32_t> s_NextAllocatorId{0};
}

// fetch_add returns the old value, so ids start at 1.
LabelAllocator::LabelAllocator(const char* name)
    : m_Name(name), m_Id(s_NextAllocatorId.fetch_add(1, std::memory_order_relaxed) + 1)
{
}

bool LabelAllocator::FreeIfOwned(void* p)
{
    if (!OwnsPointer(p))
        return false;
    Deallocate(p);
    return true;
}
