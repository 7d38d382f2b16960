#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// Hands out blocks of one size, carved from chunks, and takes them back onto a
// free list (last freed, first handed out). Chunks go back to the allocator
// only all together (Reset). Not thread-safe: one thread, or the owner's lock.
class FixedBlockPool
{
public:
    static constexpr size_t kChunkGranularity = 4096;
    // A free block holds the free-list link.
    static constexpr size_t kMinBlockSize = sizeof(void*);

    FixedBlockPool() = default;
    FixedBlockPool(const FixedBlockPool&) = delete;
    FixedBlockPool& operator=(const FixedBlockPool&) = delete;

    // The block size is at least kMinBlockSize; the chunk size is rounded up
    // to a multiple of kChunkGranularity that holds at least one block. The
    // name is not kept.
    void Init(MemoryLabel label, size_t blockSize, size_t chunkSize, size_t alignment, const char* name = nullptr);

    // A block, or null (with an error) when size exceeds the block size or no
    // chunk could be had.
    void* Allocate(size_t size);
    void* AllocateBlock() { return Allocate(m_BlockSize); }
    // Returns a block to the free list; null is ignored.
    void Free(void* block);

    // Frees every chunk; every block handed out becomes invalid.
    void Reset();
    void Destroy() { Reset(); }

    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetChunkSize() const { return m_ChunkSize; }
    size_t GetBlocksPerChunk() const { return m_BlocksPerChunk; }
    size_t GetChunkCount() const { return m_ChunkCount; }
    bool IsInitialized() const { return m_Initialized; }

private:
    bool AddChunk();

    size_t m_BlockSize = 0;
    size_t m_ChunkSize = 0;
    size_t m_BlocksPerChunk = 0;
    void** m_Chunks = nullptr;
    size_t m_ChunkCount = 0;
    size_t m_ChunkCapacity = 0;
    void* m_FreeList = nullptr;
    bool m_Initialized = false;
    size_t m_Alignment = 0;
    MemoryLabel m_Label = kMemPoolAlloc;
};

// The process-wide list of pools that are torn down together. Registered
// pools are heap blocks of label PoolAlloc.
void CreateFixedBlockPoolList();
void RegisterFixedBlockPool(FixedBlockPool* pool);
// Resets and frees every registered pool, then frees the list.
void DestroyAllFixedBlockPools();
