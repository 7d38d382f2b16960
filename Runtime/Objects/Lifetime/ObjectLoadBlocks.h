#pragma once

#include <cstddef>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"

// Memory for the objects a whole-file load makes on its thread: taken by a
// bump pointer from large blocks of the objects' label, sized from the
// file's object table, instead of one heap block per object. A block is
// freed once every object carved from it was freed and the load that carved
// it has ended; until then the label counts the block, not its objects.
// Builds that serve labels from the C heap (the sanitizers') carve nothing,
// so that each object stays a block of its own there.
namespace ObjectLoadBlocks
{
// Blocks are this size (the last one of a load smaller) and aligned to it,
// so that an object finds its block's header from its own address.
constexpr size_t kBlockSize = size_t(1) << 20;
// Objects larger than this always get a heap block of their own.
constexpr size_t kLargestCarved = kBlockSize / 16;

// Starts carving objects of the label on the calling thread, for about
// bytes of objects; false (nothing changes) when the thread carves already
// or the label's blocks come from the C heap.
bool Begin(size_t bytes, MemoryLabel label);
// Ends the calling thread's carving (after a Begin that returned true).
void End();
// Memory for one object of the label, or null when the thread does not
// carve for the label or the object is too large (the heap serves it).
void* Take(size_t size, size_t alignment, MemoryLabel label);
// Gives back the memory of an object carved by Take, from any thread.
void Free(void* object);
// The blocks of every thread not yet freed.
size_t CountLiveBlocks();

// Memory for data of an object carved by Take (its arrays), from the same
// block while the calling thread still carves from it, or null (the heap
// serves it). The memory takes no share of the block: it lives as long as
// its object and is never given back on its own.
void* TakeBeside(const void* object, size_t size, size_t alignment, MemoryLabel label);

// Gives an array of an object that holds no storage yet exactly count
// elements (not initialised) in memory from TakeBeside, as storage the
// array does not own: growing it later moves the elements to the heap, and
// neither the array nor its object frees it. False leaves the array as it was.
template <class T> bool AssignBeside(const void* object, DynamicArray<T>& array, size_t count)
{
    if (count == 0 || count > kLargestCarved / sizeof(T) || array.Data() != nullptr)
        return false;
    void* storage = TakeBeside(object, count * sizeof(T), DynamicArray<T>::kAlignment, array.GetLabel());
    if (storage == nullptr)
        return false;
    array.AssignExternal(static_cast<T*>(storage), count);
    return true;
}
} // namespace ObjectLoadBlocks
