// The fuzz targets send every labelled allocation to the C heap, where
// AddressSanitizer sees each block on its own (the engine's heaps carve
// blocks out of large chunks it cannot look into) and libFuzzer's malloc
// limit catches a size taken from the input unchecked. The functions are
// swapped in at link time (--wrap) for the definitions of the memory system.

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

namespace
{
void* Allocate(size_t size, size_t alignment)
{
    void* p = nullptr;
    alignment = std::max(alignment, sizeof(void*));
    if ((alignment & (alignment - 1)) != 0)
        return nullptr;
    return posix_memalign(&p, alignment, size ? size : 1) == 0 ? p : nullptr;
}
} // namespace

extern "C"
{
    void* __wrap__Z10LabelAllocmmiiPKci(size_t size, size_t alignment, MemoryLabel, int, const char*, int)
    {
        return Allocate(size, alignment);
    }

    void* __wrap__Z17LabelAllocAlignedmimPKci(size_t size, MemoryLabel, size_t alignment, const char*, int)
    {
        return Allocate(size, alignment);
    }

    void* __wrap__Z11LabelCallocmmmiiPKci(size_t count, size_t size, size_t alignment, MemoryLabel, int, const char*,
                                          int)
    {
        if (size != 0 && count > SIZE_MAX / size)
            return nullptr;
        void* p = Allocate(count * size, alignment);
        if (p)
            memset(p, 0, count * size);
        return p;
    }

    void* __wrap__Z12LabelReallocPvmmiiPKci(void* old, size_t size, size_t alignment, MemoryLabel, int, const char*,
                                            int)
    {
        void* p = Allocate(size, alignment);
        if (p && old)
        {
            memcpy(p, old, std::min(size, malloc_usable_size(old)));
            free(old);
        }
        return p;
    }

    void __wrap__Z9LabelFreePvi(void* p, MemoryLabel)
    {
        free(p);
    }
}
