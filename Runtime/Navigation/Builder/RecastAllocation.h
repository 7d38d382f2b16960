#pragma once

#include <cstddef>
#include <new>

// Recast's allocator entry points. Its RecastAlloc.h cannot be included from
// the installed layout (it names its siblings without their folder).
enum rcAllocHint
{
    RC_ALLOC_PERM,
    RC_ALLOC_TEMP
};
using rcAllocFunc = void*(size_t size, rcAllocHint hint);
using rcFreeFunc = void(void* ptr);
void rcAllocSetCustom(rcAllocFunc* allocFunc, rcFreeFunc* freeFunc);
void* rcAlloc(size_t size, rcAllocHint hint);

// Recast's rcAlloc* object constructors run on a null block; this one returns
// null instead, and the object is freed by Recast's matching rcFree* call.
template <class T> T* NewRecastObject()
{
    void* memory = rcAlloc(sizeof(T), RC_ALLOC_PERM);
    return memory != nullptr ? new (memory) T() : nullptr;
}
