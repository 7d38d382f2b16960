/*
 * Serves temporary blocks by moving a top pointer through one tracked system block, with an
 * overflow allocator behind it. Allocate tries the stack first; the other calls test whether the
 * address lies in the block to decide which side handles it. Blocks freed out of order are only
 * marked, and a later free of the top steps over them. The memory itself is replaced only while
 * the stack is empty, since live pointers would not survive a move.
 */
#include "Runtime/Foundation/Memory/StackAllocator.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryHelpers.h"
#include "Runtime/Foundation/Memory/MemorySystem.h"
#include "Runtime/Foundation/Memory/SystemMemory.h"

// When the system block cannot be had, the capacity is 0 but the requested size is kept, so
// FrameMaintenance tries again. The last two members read m_Block and m_Capacity, which are
// declared, and so initialized, before them.
StackAllocator::StackAllocator(size_t size, MemoryLabel overflowLabel, const char* name, MemorySystem* router)
    : LabelAllocator(name), m_Router(router), m_Block(static_cast<char*>(MallocTracked(size))),
      m_Capacity(m_Block ? size : 0), m_RequestedSize(size), m_OverflowLabel(overflowLabel),
      m_FreeStart(reinterpret_cast<uintptr_t>(m_Block)), m_End(reinterpret_cast<uintptr_t>(m_Block) + m_Capacity)
{
    m_ReservedBytes.store(m_Capacity, std::memory_order_relaxed);
}

StackAllocator::~StackAllocator()
{
    FreeTracked(m_Block, m_Capacity);
}

LabelAllocator* StackAllocator::OverflowAllocator() const
{
    MemorySystem& router = m_Router ? *m_Router : *GetMemorySystem();
    return router.GetAllocatorForLabel(m_OverflowLabel);
}

void* StackAllocator::Allocate(size_t size, size_t alignment)
{
    alignment = NormalizeAlignment(alignment);
    if (void* p = TryAllocate(size, alignment))
        return p;
    LabelAllocator* overflow = OverflowAllocator();
    return overflow ? overflow->Allocate(size, alignment) : nullptr;
}

bool StackAllocator::FreeIfOwned(void* p)
{
    if (!p)
        return true;
    if (!InBlock(p))
    {
        MemorySystem& router = m_Router ? *m_Router : *GetMemorySystem();
        router.Deallocate(p, m_OverflowLabel);
        return true;
    }
    // A block above the top, or one freed already, is not live: ignore it.
    if (!m_Top || static_cast<char*>(p) > m_Top || IsFreed(p))
        return true;
    if (TryFreeTop(p))
        return true;
    // The statistics drop now, not when the space is reclaimed. With A, B and C stacked, freeing B
    // only sets its bit; freeing C then makes A the top without counting B again.
    Sub(m_UsedBytes, BlockSize(p));
    Sub(m_AllocationCount, 1);
    HeaderOf(p)->sizeWord |= 1;
    return true;
}

void* StackAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (!p)
        return Allocate(size, alignment);
    if (size == 0)
    {
        FreeIfOwned(p);
        return nullptr;
    }
    alignment = NormalizeAlignment(alignment);
    if (!InBlock(p))
    {
        LabelAllocator* overflow = OverflowAllocator();
        return overflow ? overflow->Reallocate(p, size, alignment) : nullptr;
    }
    size_t oldSize = BlockSize(p);
    size_t topEnd =
        AlignUp(reinterpret_cast<uintptr_t>(GetFreeStart()), alignment) - reinterpret_cast<uintptr_t>(m_Block);
    // Example: capacity 1024, top block at offset 16 with 100 bytes. The free start 116 aligns to
    // 128, leaving 896, so in place the block may grow to 995 bytes and ends at 1011.
    size_t spaceLeft = topEnd < m_Capacity ? m_Capacity - topEnd : 0;
    bool aligned = reinterpret_cast<uintptr_t>(p) % alignment == 0;
    if ((p == m_Top || size <= oldSize) && aligned && size < oldSize + spaceLeft)
    {
        Header* h = HeaderOf(p);
        h->sizeWord = size * 2 | (h->sizeWord & 1);
        if (p == m_Top)
            m_FreeStart = reinterpret_cast<uintptr_t>(p) + size;
        Sub(m_UsedBytes, oldSize);
        Add(m_UsedBytes, size);
        RaisePeak();
        return p;
    }
    void* moved = Allocate(size, alignment);
    if (!moved)
        return nullptr;
    memcpy(moved, p, oldSize < size ? oldSize : size);
    // If the new block sits above p on the stack, p is only marked freed and its space returns
    // once the new block goes.
    FreeIfOwned(p);
    return moved;
}

bool StackAllocator::OwnsPointer(const void* p)
{
    if (p == m_Top || (m_Top && InBlock(p)))
        return p != nullptr;
    LabelAllocator* overflow = OverflowAllocator();
    return overflow && overflow->OwnsPointer(p);
}

size_t StackAllocator::GetBlockSize(const void* p)
{
    if (!p)
        return 0;
    if (InBlock(p))
        return BlockSize(p);
    LabelAllocator* overflow = OverflowAllocator();
    return overflow ? overflow->GetBlockSize(p) : 0;
}

bool StackAllocator::Resize(size_t size)
{
    // Both callers check that no block is live. On failure the old block and its bounds stay in
    // use; size 0 leaves a stack without memory, and requests then overflow.
    char* block = static_cast<char*>(ReallocTracked(m_Block, size, m_Capacity));
    if (!block && size != 0)
        return false;
    m_Block = block;
    m_Capacity = size;
    m_FreeStart = reinterpret_cast<uintptr_t>(block);
    m_End = reinterpret_cast<uintptr_t>(block) + size;
    m_ReservedBytes.store(size, std::memory_order_relaxed);
    return true;
}

void StackAllocator::SetRequestedSize(size_t size)
{
    m_RequestedSize = size;
    if (!m_Top && size != m_Capacity)
        Resize(size);
}

void StackAllocator::FrameMaintenance(bool)
{
    if (!m_Top && m_RequestedSize != m_Capacity)
        Resize(m_RequestedSize);
}
