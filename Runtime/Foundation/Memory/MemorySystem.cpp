#include "Runtime/Foundation/Memory/MemorySystem.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace
{
size_t RoundAlignment(size_t alignment)
{
    return (((alignment == 0 ? 1 : alignment) - 1) | 15) + 1;
}

void* SystemAlloc(size_t size, size_t alignment)
{
    void* p = nullptr;
    if (posix_memalign(&p, RoundAlignment(alignment), size == 0 ? 1 : size) != 0)
        return nullptr;
    return p;
}
} // namespace

void* LabelAlloc(size_t size, size_t alignment, MemoryLabel, int, const char*, int)
{
    return SystemAlloc(size, alignment);
}

void* LabelAllocAligned(size_t size, MemoryLabel label, size_t alignment, const char* file, int line)
{
    return LabelAlloc(size, alignment, label, 0, file, line);
}

void* LabelCalloc(size_t count, size_t size, size_t alignment, MemoryLabel label, int options, const char* file,
                  int line)
{
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    void* p = LabelAlloc(count * size, alignment, label, options, file, line);
    if (p)
        memset(p, 0, count * size);
    return p;
}

void* LabelRealloc(void* p, size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    if (!p)
        return LabelAlloc(size, alignment, label, options, file, line);
    if (size == 0)
    {
        free(p);
        return nullptr;
    }
    void* n = SystemAlloc(size, alignment);
    if (!n)
        return nullptr;
    size_t old = malloc_usable_size(p);
    memcpy(n, p, old < size ? old : size);
    free(p);
    return n;
}

void LabelFree(void* p, MemoryLabel)
{
    free(p);
}

const char* GetMemoryLabelName(MemoryLabel label)
{
    return label >= 0 && label < kMemLabelCount ? "Label" : "Custom";
}

void MemorySystem::ThreadInitialize(size_t) {}
void MemorySystem::ThreadCleanup() {}

MemorySystem* GetMemorySystem()
{
    static MemorySystem system;
    return &system;
}

void ThreadInitializeMemory()
{
    MemorySystem::ThreadInitialize(1024 * 1024);
}

void ShutdownMemorySystem()
{
    MemorySystem::ThreadCleanup();
}
