#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"

// Standard-container storage under one memory label, aligned to at least 16
// bytes. It never throws: a failed allocation is logged (the memory system
// reports running out of memory, a count whose size overflows is logged here)
// and answers null.
template <class T, MemoryLabel Label> struct LabelledStlAllocator
{
    using value_type = T;
    template <class U> struct rebind
    {
        using other = LabelledStlAllocator<U, Label>;
    };

    LabelledStlAllocator() = default;
    template <class U> LabelledStlAllocator(const LabelledStlAllocator<U, Label>&) {}

    T* allocate(size_t count)
    {
        if (count > SIZE_MAX / sizeof(T))
        {
            ErrorString("Overflow in the size of a container allocation.");
            return nullptr;
        }
        constexpr size_t alignment = alignof(T) < 16 ? 16 : alignof(T);
        return static_cast<T*>(LabelAlloc(count * sizeof(T), alignment, Label, 0, __FILE__, __LINE__));
    }
    void deallocate(T* p, size_t) { LabelFree(p, Label); }

    template <class U> bool operator==(const LabelledStlAllocator<U, Label>&) const { return true; }
    template <class U> bool operator!=(const LabelledStlAllocator<U, Label>&) const { return false; }
};
