#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// One object in a block of its memory label, constructed in place, and its
// end: destroyed, then the block freed under the same label. Blocks are
// aligned to the object's type and to at least 16 bytes.

// The block for one T: aligned to T, to the alignment and to 16 bytes; null
// when the memory is not there (reported unless the options say otherwise).
// A class whose constructor is private constructs in it itself.
template <class T> void* AllocateLabelledBlock(MemoryLabel label, int options, size_t alignment = 16)
{
    const size_t least = alignof(T) > 16 ? alignof(T) : 16;
    return LabelAlloc(sizeof(T), alignment > least ? alignment : least, label, options, __FILE__, __LINE__);
}

namespace LabelledObjectDetail
{
template <class T, class... Args> T* Make(MemoryLabel label, size_t alignment, int options, Args&&... arguments)
{
    void* block = AllocateLabelledBlock<T>(label, options, alignment);
    return block != nullptr ? new (block) T(std::forward<Args>(arguments)...) : nullptr;
}
} // namespace LabelledObjectDetail

// A T made from the arguments; null, without an out-of-memory report, when
// the memory is not there.
template <class T, class... Args> T* NewLabelled(MemoryLabel label, Args&&... arguments)
{
    return LabelledObjectDetail::Make<T>(label, 16, kAllocateOptionReturnNullIfOutOfMemory,
                                         std::forward<Args>(arguments)...);
}

// The same, with the out-of-memory report of a plain allocation.
template <class T, class... Args> T* NewLabelledReported(MemoryLabel label, Args&&... arguments)
{
    return LabelledObjectDetail::Make<T>(label, 16, 0, std::forward<Args>(arguments)...);
}

// A default-constructed T in a block aligned to at least the alignment; null
// when the memory is not there.
template <class T> T* NewLabelledAligned(MemoryLabel label, size_t alignment)
{
    return LabelledObjectDetail::Make<T>(label, alignment, kAllocateOptionReturnNullIfOutOfMemory);
}

// Destroys the object, if any, and frees its block; a polymorphic object's
// block is its most derived object's.
template <class T> void DeleteLabelled(T* object, MemoryLabel label)
{
    if (object == nullptr)
        return;
    void* block = object;
    if constexpr (std::is_polymorphic_v<T>)
        block = dynamic_cast<void*>(object);
    object->~T();
    LabelFree(block, label);
}
