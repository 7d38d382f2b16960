#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// Objects of the file system live in labelled blocks: constructed in a block
// taken under a label and destroyed before the block is freed under it.
template <typename T, typename... Args> T* NewLabelled(MemoryLabel label, Args&&... args)
{
    void* block = LabelAlloc(sizeof(T), alignof(T), label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

template <typename T> void DeleteLabelled(T* object, MemoryLabel label)
{
    if (!object)
        return;
    void* block = object;
    if constexpr (std::is_polymorphic_v<T>)
        block = dynamic_cast<void*>(object); // the most derived object's block
    object->~T();
    LabelFree(block, label);
}
