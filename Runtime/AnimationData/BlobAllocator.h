#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// What every animation blob, memory and workspace is allocated from.
// Allocation is quiet: a request that cannot be met returns null.
class BlobAllocator
{
public:
    // alignment is a power of two.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* pointer) = 0;

protected:
    ~BlobAllocator() = default;
};

// A chain of heap blocks (label "Animation") carved from front to back;
// nothing is freed alone, ReleaseAll drops the whole chain. An owning asset
// keeps its constant blob in one.
class ChainedBlockAllocator final : public BlobAllocator
{
public:
    static constexpr size_t kDefaultBlockSize = 4096;

    explicit ChainedBlockAllocator(size_t defaultBlockSize = kDefaultBlockSize, MemoryLabel label = kMemAnimation);
    ~ChainedBlockAllocator();
    ChainedBlockAllocator(const ChainedBlockAllocator&) = delete;
    ChainedBlockAllocator& operator=(const ChainedBlockAllocator&) = delete;

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override { (void)pointer; }

    // Opens a block that holds size bytes (16-byte aligned) and makes it
    // current, so that what follows lands in it. False when the heap refused
    // the block (the chain is then unchanged); size 0 does nothing.
    bool Reserve(size_t size);
    void ReleaseAll();

    size_t GetDefaultBlockSize() const { return m_DefaultBlockSize; }
    // For inspection: the blocks in chain order.
    size_t GetBlockCount() const;
    // Capacity and data start of block index (chain order); 0 / null past the end.
    size_t GetBlockCapacity(size_t index) const;
    const uint8_t* GetBlockData(size_t index) const;
    bool Contains(const void* pointer) const;

    // Every block starts with this header.
    struct BlockHeader
    {
        BlockHeader* next;
        uint8_t* dataStart;
        size_t capacity;
    };

private:
    // A new block of capacity bytes whose data starts aligned to alignment; null on failure.
    BlockHeader* NewBlock(size_t capacity, size_t alignment);
    void Append(BlockHeader* block);
    const BlockHeader* BlockAt(size_t index) const;

    BlockHeader* m_FirstBlock = nullptr;
    BlockHeader* m_CurrentBlock = nullptr;
    uint8_t* m_Position = nullptr;
    size_t m_DefaultBlockSize;
    MemoryLabel m_Label;
};

// A bump allocator over a caller's buffer; it never grows and frees nothing.
class FixedBufferAllocator final : public BlobAllocator
{
public:
    FixedBufferAllocator(void* buffer, size_t size);

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override { (void)pointer; }

    size_t GetUsedSize() const { return static_cast<size_t>(m_Position - m_Start); }

private:
    uint8_t* m_Position;
    uint8_t* m_Start;
    size_t m_Size;
};

// Each allocation a heap block of its label; Deallocate frees it. The
// allocator that per-instance memories are built from.
class HeapBlobAllocator final : public BlobAllocator
{
public:
    explicit HeapBlobAllocator(MemoryLabel label = kMemAnimation) : m_Label(label) {}

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;

    MemoryLabel GetLabel() const { return m_Label; }
    // Blocks handed out and not yet freed.
    size_t GetLiveCount() const { return m_LiveCount; }

private:
    MemoryLabel m_Label;
    size_t m_LiveCount = 0;
};

// count value-initialised elements from the allocator; null for a count of 0
// or when the allocator refuses.
template <class T> T* NewBlobArray(BlobAllocator& allocator, uint32_t count)
{
    if (count == 0)
        return nullptr;
    T* data = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T)));
    for (uint32_t i = 0; data != nullptr && i < count; ++i)
        new (&data[i]) T();
    return data;
}

// One value-initialised record from the allocator, or null.
template <class T> T* NewBlobRecord(BlobAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), alignof(T));
    return memory != nullptr ? new (memory) T() : nullptr;
}
