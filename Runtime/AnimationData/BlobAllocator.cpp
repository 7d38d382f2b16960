/*
 * Implements three ways to hand out blob memory. The chained allocator carves requests from its
 * newest heap block and appends another block when one does not fit; room left in older blocks is
 * not used again. The fixed-buffer allocator moves a position through a caller's buffer in the
 * same way but refuses once the request does not fit. The heap allocator makes a separate heap
 * block per request and counts the ones still live.
 */
#include "Runtime/AnimationData/BlobAllocator.h"

#include <algorithm>
#include <new>

namespace
{
// Alignment must be a power of two, since the mask clears the low bits: 20 with alignment 16 gives
// 35 & ~15 = 32.
uintptr_t RoundUp(uintptr_t value, size_t alignment)
{
    return (value + alignment - 1) & ~uintptr_t(alignment - 1);
}
// Tests a + b against SIZE_MAX by subtraction, because the sum itself could wrap and look small.
bool AddFits(size_t a, size_t b)
{
    return a <= SIZE_MAX - b;
}
} // namespace

ChainedBlockAllocator::ChainedBlockAllocator(size_t defaultBlockSize, MemoryLabel label)
    : m_DefaultBlockSize(defaultBlockSize), m_Label(label)
{
}

ChainedBlockAllocator::~ChainedBlockAllocator()
{
    ReleaseAll();
}

ChainedBlockAllocator::BlockHeader* ChainedBlockAllocator::NewBlock(size_t capacity, size_t alignment)
{
    // Room for the header and the gap up to the aligned data start, then the
    // capacity rounded up to the alignment.
    const size_t slack = RoundUp(sizeof(BlockHeader), alignment);
    // Order matters: the first test makes sure that rounding capacity up cannot wrap, so the
    // second can use the rounded value.
    if (!AddFits(capacity, alignment) || !AddFits(RoundUp(capacity, alignment), slack))
        return nullptr;
    const size_t request = RoundUp(capacity, alignment) + slack;
    void* memory = LabelAlloc(request, 16, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    // The header keeps the capacity asked for, not the rounded one, so the rounding tail is not
    // offered to callers.
    BlockHeader* block = new (memory) BlockHeader{nullptr, nullptr, capacity};
    block->dataStart =
        reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(memory) + sizeof(BlockHeader), alignment));
    return block;
}

// Links block at the tail and moves m_Position into it, which abandons the rest of the former
// current block. The current block is therefore the last in the chain.
void ChainedBlockAllocator::Append(BlockHeader* block)
{
    if (m_FirstBlock == nullptr)
        m_FirstBlock = block;
    else
        m_CurrentBlock->next = block;
    m_CurrentBlock = block;
    m_Position = block->dataStart;
}

void* ChainedBlockAllocator::Allocate(size_t size, size_t alignment)
{
    // Zero needs its own test, since it passes the single-bit test.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
        return nullptr;
    const size_t blockAlignment = std::max<size_t>(alignment, 16);
    if (m_CurrentBlock == nullptr)
    {
        // A request above the default size gets a block that fits it: 10000 bytes with a default
        // of 4096 opens a block of 10000.
        BlockHeader* block = NewBlock(std::max(size, m_DefaultBlockSize), blockAlignment);
        if (block == nullptr)
            return nullptr;
        Append(block);
    }
    uintptr_t aligned = RoundUp(reinterpret_cast<uintptr_t>(m_Position), alignment);
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_CurrentBlock->dataStart) + m_CurrentBlock->capacity;
    // aligned can lie past end, so that is tested before the unsigned subtraction. With 20 of 64
    // bytes used and alignment 16, the next offset is 32 and 32 bytes remain, so a request for 40
    // opens a new block.
    if (aligned > end || end - aligned < size)
    {
        BlockHeader* block = NewBlock(std::max(size, m_DefaultBlockSize), blockAlignment);
        if (block == nullptr)
            return nullptr;
        Append(block);
        // Append moved m_Position, so the address computed from the old block must be replaced.
        aligned = RoundUp(reinterpret_cast<uintptr_t>(m_Position), alignment);
    }
    // A size of 0 leaves the position where it was, so the next allocation can return the same
    // address.
    m_Position = reinterpret_cast<uint8_t*>(aligned + size);
    return reinterpret_cast<void*>(aligned);
}

bool ChainedBlockAllocator::Reserve(size_t size)
{
    if (size == 0)
        return true;
    // Opens a block even when the current one has room, and ignores the default size, so size must
    // cover everything meant to land there.
    BlockHeader* block = NewBlock(size, 16);
    if (block == nullptr)
        return false;
    Append(block);
    return true;
}

void ChainedBlockAllocator::ReleaseAll()
{
    BlockHeader* block = m_FirstBlock;
    while (block != nullptr)
    {
        // The link lives inside the block being freed, so it is read first.
        BlockHeader* next = block->next;
        LabelFree(block, m_Label);
        block = next;
    }
    // The cleared pointers let the next Allocate start a new chain. Pointers handed out earlier
    // are dangling now, and no destructors have run for the objects in them.
    m_FirstBlock = nullptr;
    m_CurrentBlock = nullptr;
    m_Position = nullptr;
}

const ChainedBlockAllocator::BlockHeader* ChainedBlockAllocator::BlockAt(size_t index) const
{
    const BlockHeader* block = m_FirstBlock;
    for (; block != nullptr && index != 0; --index)
        block = block->next;
    return block;
}

size_t ChainedBlockAllocator::GetBlockCount() const
{
    size_t count = 0;
    for (const BlockHeader* block = m_FirstBlock; block != nullptr; block = block->next)
        ++count;
    return count;
}

size_t ChainedBlockAllocator::GetBlockCapacity(size_t index) const
{
    const BlockHeader* block = BlockAt(index);
    return block != nullptr ? block->capacity : 0;
}

const uint8_t* ChainedBlockAllocator::GetBlockData(size_t index) const
{
    const BlockHeader* block = BlockAt(index);
    return block != nullptr ? block->dataStart : nullptr;
}

// Tests against the whole capacity, so bytes not yet handed out count as contained too.
bool ChainedBlockAllocator::Contains(const void* pointer) const
{
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    for (const BlockHeader* block = m_FirstBlock; block != nullptr; block = block->next)
        if (p >= block->dataStart && p < block->dataStart + block->capacity)
            return true;
    return false;
}

FixedBufferAllocator::FixedBufferAllocator(void* buffer, size_t size)
    : m_Position(static_cast<uint8_t*>(buffer)), m_Start(static_cast<uint8_t*>(buffer)), m_Size(size)
{
}

void* FixedBufferAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || m_Start == nullptr)
        return nullptr;
    const uintptr_t aligned = RoundUp(reinterpret_cast<uintptr_t>(m_Position), alignment);
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_Start) + m_Size;
    // A refusal leaves m_Position alone, so a smaller request can still succeed afterwards.
    if (aligned > end || end - aligned < size)
        return nullptr;
    m_Position = reinterpret_cast<uint8_t*>(aligned + size);
    return reinterpret_cast<void*>(aligned);
}

void* HeapBlobAllocator::Allocate(size_t size, size_t alignment)
{
    // A size of 0 asks for one byte, so that null means failure only and the block is counted like
    // others.
    void* block = LabelAlloc(size != 0 ? size : 1, std::max<size_t>(alignment, 4), m_Label,
                             kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (block != nullptr)
        ++m_LiveCount;
    return block;
}

void HeapBlobAllocator::Deallocate(void* pointer)
{
    // Null must return before the decrement, or the unsigned live count would drop without a block
    // having been freed.
    if (pointer == nullptr)
        return;
    LabelFree(pointer, m_Label);
    --m_LiveCount;
}
