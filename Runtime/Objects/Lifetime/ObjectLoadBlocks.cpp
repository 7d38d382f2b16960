#include "Runtime/Objects/Lifetime/ObjectLoadBlocks.h"

#include <atomic>
#include <cstdint>
#include <new>

#include "Runtime/Foundation/Memory/SystemHeapBlocks.h"

namespace
{
// While a load carves from a block, its count starts from kCarvingShare
// (more than the block can hold) and each freed object takes one off; the
// load gives back the rest of the share, less the objects it carved, when it
// moves on, so that the count then holds the objects still alive, and
// carving needs no atomic operation per object.
constexpr size_t kCarvingShare = size_t(1) << 40;

struct BlockHeader
{
    std::atomic<size_t> references{kCarvingShare};
    MemoryLabel label = 0;
};
constexpr size_t kHeaderSize = (sizeof(BlockHeader) + 63) & ~size_t(63);
// The smallest block a load makes, and the step its size is rounded to.
constexpr size_t kBlockStep = 64 * 1024;

struct Carving
{
    bool open = false;
    MemoryLabel label = 0;
    size_t expected = 0; // bytes of objects the load still expects
    BlockHeader* block = nullptr;
    size_t carved = 0; // objects carved from the block
    uintptr_t cursor = 0;
    uintptr_t end = 0;
};
thread_local Carving t_Carving;
std::atomic<size_t> s_LiveBlocks{0};

void Drop(BlockHeader* block, size_t count)
{
    if (block->references.fetch_sub(count, std::memory_order_acq_rel) != count)
        return;
    const MemoryLabel label = block->label;
    block->~BlockHeader();
    LabelFree(block, label);
    s_LiveBlocks.fetch_sub(1, std::memory_order_relaxed);
}

BlockHeader* BlockOf(const void* object)
{
    return reinterpret_cast<BlockHeader*>(reinterpret_cast<uintptr_t>(object) &
                                          ~(uintptr_t(ObjectLoadBlocks::kBlockSize) - 1));
}

uintptr_t AlignUp(uintptr_t at, size_t alignment)
{
    return (at + alignment - 1) & ~(static_cast<uintptr_t>(alignment) - 1);
}

// A new block with room for at least size bytes after its header.
bool NewBlock(Carving& carving, size_t size)
{
    size_t bytes = kHeaderSize + (carving.expected > size ? carving.expected : size);
    bytes = bytes >= ObjectLoadBlocks::kBlockSize ? ObjectLoadBlocks::kBlockSize
                                                  : (bytes + kBlockStep - 1) & ~(kBlockStep - 1);
    void* memory = LabelAlloc(bytes, ObjectLoadBlocks::kBlockSize, carving.label,
                              kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return false;
    BlockHeader* block = new (memory) BlockHeader();
    s_LiveBlocks.fetch_add(1, std::memory_order_relaxed);
    block->label = carving.label;
    if (carving.block != nullptr)
        Drop(carving.block, kCarvingShare - carving.carved);
    carving.block = block;
    carving.carved = 0;
    carving.cursor = reinterpret_cast<uintptr_t>(memory) + kHeaderSize;
    carving.end = reinterpret_cast<uintptr_t>(memory) + bytes;
    return true;
}
} // namespace

namespace ObjectLoadBlocks
{
bool Begin(size_t bytes, MemoryLabel label)
{
    Carving& carving = t_Carving;
    if (carving.open || IsServedOnSystemHeap(label))
        return false;
    carving.open = true;
    carving.label = label;
    carving.expected = bytes;
    return true;
}

void End()
{
    Carving& carving = t_Carving;
    if (carving.block != nullptr)
        Drop(carving.block, kCarvingShare - carving.carved);
    carving = Carving();
}

void* Take(size_t size, size_t alignment, MemoryLabel label)
{
    Carving& carving = t_Carving;
    if (!carving.open || label != carving.label || size > kLargestCarved || alignment > kHeaderSize)
        return nullptr;
    uintptr_t at = AlignUp(carving.cursor, alignment);
    if (carving.block == nullptr || at + size > carving.end)
    {
        if (!NewBlock(carving, size))
            return nullptr;
        at = AlignUp(carving.cursor, alignment);
    }
    carving.cursor = at + size;
    carving.expected = carving.expected > size ? carving.expected - size : 0;
    ++carving.carved;
    return reinterpret_cast<void*>(at);
}

void Free(void* object)
{
    Drop(BlockOf(object), 1);
}

size_t CountLiveBlocks()
{
    return s_LiveBlocks.load(std::memory_order_relaxed);
}

void* TakeBeside(const void* object, size_t size, size_t alignment, MemoryLabel label)
{
    Carving& carving = t_Carving;
    // Only the object's own block, while the load still carves from it,
    // holds the memory as long as the object lives: the object lies in the
    // part of the block carved so far (a block may be smaller than the span
    // it is aligned to, and the heap may use the rest of the span).
    const uintptr_t objectAt = reinterpret_cast<uintptr_t>(object);
    if (carving.block == nullptr || objectAt < reinterpret_cast<uintptr_t>(carving.block) ||
        objectAt >= carving.cursor || label != carving.label || size > kLargestCarved || alignment > kHeaderSize)
        return nullptr;
    const uintptr_t at = AlignUp(carving.cursor, alignment);
    if (at + size > carving.end)
        return nullptr;
    carving.cursor = at + size;
    return reinterpret_cast<void*>(at);
}
} // namespace ObjectLoadBlocks
