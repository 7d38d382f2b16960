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
class StackAllocator : public LabelAllocator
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
    void FrameMaintenance(bool cleanup) override;

    // Resizes the stack now when it is empty, else at the first frame
    // maintenance that finds it empty.
    void SetRequestedSize(size_t size);
    size_t GetCapacity() const { return m_Capacity; }
    size_t GetRequestedSize() const { return m_RequestedSize; }
    MemoryLabel GetOverflowLabel() const { return m_OverflowLabel; }
    bool IsEmpty() const { return m_Top == nullptr; }
    // Where the next block would start (before alignment).
    const char* GetFreeStart() const { return m_Top ? m_Top + BlockSize(m_Top) : m_Block; }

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
    LabelAllocator* OverflowAllocator() const;
    bool Resize(size_t size);

    MemorySystem* m_Router;
    char* m_Block;
    size_t m_Capacity;
    size_t m_RequestedSize;
    MemoryLabel m_OverflowLabel;
    char* m_Top = nullptr;
};
