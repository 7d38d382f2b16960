// The kit's own memory: sample data, stream buffers and DSP output buffers
// come from the callbacks given to Memory_Initialize (by memory type), or
// from the C heap without them.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "Runtime/Audio/Kit/Kit.h"

namespace FMOD
{
// A block of bytes for the memory type; null when it cannot be had. Each
// block remembers how it was made, so freeing it stays right even after the
// callbacks changed.
void* KitAllocate(size_t bytes, unsigned type);
void KitFree(void* block);
// Memory_Initialize's callbacks (null for the C heap) and the types they serve.
void SetKitMemoryCallbacks(MEMORY_ALLOCCALLBACK alloc, MEMORY_FREECALLBACK free, unsigned types);

template <class T, unsigned Type> struct KitAllocator
{
    using value_type = T;
    template <class U> struct rebind
    {
        using other = KitAllocator<U, Type>;
    };
    KitAllocator() = default;
    template <class U> KitAllocator(const KitAllocator<U, Type>&) {}
    T* allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        void* block = KitAllocate(n * sizeof(T), Type);
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) { KitFree(block); }
    template <class U> bool operator==(const KitAllocator<U, Type>&) const { return true; }
    template <class U> bool operator!=(const KitAllocator<U, Type>&) const { return false; }
};

using SampleBytes = std::vector<uint8_t, KitAllocator<uint8_t, MEMORY_SAMPLEDATA>>;
using StreamBytes = std::vector<uint8_t, KitAllocator<uint8_t, MEMORY_STREAM_DECODE>>;
using DspBuffer = std::vector<float, KitAllocator<float, MEMORY_DSP_OUTPUTBUFFER>>;
} // namespace FMOD
