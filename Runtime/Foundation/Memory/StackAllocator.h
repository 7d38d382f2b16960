#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"

class MemorySystem;

// A per-thread stack of temporary blocks in one system block. Each block is
// preceded by a header {previous top, size x 2 with bit 0 set once freed};
// blocks lie in address order and a freed block is reclaimed once every block
// above it is freed. Requests that do not fit go to the overflow label's
// allocator. Used by its own thread only; it takes no lock.
class StackAllocator final : public LabelAllocator
{
public:
    struct Header
    {
        char* previous;
        size_t sizeWord;
    };
    static constexpr size_t kHeaderSize = sizeof(Header);

    // router: the allocation router that serves the overflow label; null
    // means the process-wide router.
    StackAllocator(size_t size, MemoryLabel overflowLabel, const char* name, MemorySystem* router = nullptr);
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override { FreeIfOwned(p); }
    bool FreeIfOwned(void* p) override;
    bool OwnsPointer(const void* p) override;
    size_t GetBlockSize(const void* p) override;
    // Every live block carries one header.
    size_t GetOverheadBytes() const override { return GetAllocationCount() * kHeaderSize; }
    void FrameMaintenance(bool cleanup) override;

    // A block from the stack itself, or null when it does not fit (Allocate
    // then passes the request on). The alignment is a power of two, at least 16.
    void* TryAllocate(size_t size, size_t alignment)
    {
        uintptr_t start = (m_FreeStart + alignment - 1) & ~(uintptr_t(alignment) - 1);
        uintptr_t block = start + (alignment > kHeaderSize ? alignment : kHeaderSize);
        if (size > m_Capacity || ((block + size + alignment - 1) & ~(uintptr_t(alignment) - 1)) > m_End)
            return nullptr;
        char* p = reinterpret_cast<char*>(block);
        Header* h = HeaderOf(p);
        h->previous = m_Top;
        h->sizeWord = size * 2;
        m_Top = p;
        m_FreeStart = block + size;
        Add(m_UsedBytes, size);
        Add(m_AllocationCount, 1);
        RaisePeak();
        return p;
    }
    // Frees the top block; false for any other block (FreeIfOwned handles it).
    bool TryFreeTop(void* p)
    {
        if (p != m_Top || !p)
            return false;
        Sub(m_UsedBytes, BlockSize(p));
        Sub(m_AllocationCount, 1);
        PopFreedBlocks(HeaderOf(p)->previous);
        return true;
    }

    // Resizes the stack now when it is empty, else at the first frame
    // maintenance that finds it empty.
    void SetRequestedSize(size_t size);
    size_t GetCapacity() const { return m_Capacity; }
    MemoryLabel GetOverflowLabel() const { return m_OverflowLabel; }
    bool IsEmpty() const { return m_Top == nullptr; }
    // Where the next block would start (before alignment).
    const char* GetFreeStart() const { return reinterpret_cast<const char*>(m_FreeStart); }

private:
    static Header* HeaderOf(const void* p)
    {
        return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p)) - kHeaderSize);
    }
    static size_t BlockSize(const void* p) { return HeaderOf(p)->sizeWord >> 1; }
    static bool IsFreed(const void* p) { return HeaderOf(p)->sizeWord & 1; }
    bool InBlock(const void* p) const
    {
        return static_cast<const char*>(p) >= m_Block && static_cast<const char*>(p) < m_Block + m_Capacity;
    }
    // Makes top the top block, skipping blocks below it that are freed already.
    void PopFreedBlocks(char* top)
    {
        while (top && IsFreed(top))
            top = HeaderOf(top)->previous;
        m_Top = top;
        m_FreeStart = top ? reinterpret_cast<uintptr_t>(top) + BlockSize(top) : reinterpret_cast<uintptr_t>(m_Block);
    }
    LabelAllocator* OverflowAllocator() const;
    bool Resize(size_t size);

    MemorySystem* m_Router;
    char* m_Block;
    size_t m_Capacity;
    size_t m_RequestedSize;
    MemoryLabel m_OverflowLabel;
    char* m_Top = nullptr;
    // The end of the top block and the end of the stack's memory.
    uintptr_t m_FreeStart;
    uintptr_t m_End;
};
