#include "Runtime/Foundation/Utilities/FixedBlockPool.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// Free blocks keep the next free block in their first bytes. Blocks of sizes
// that are not a multiple of the pointer size are not pointer-aligned, so the
// link is copied rather than dereferenced.
void* ReadLink(const void* block)
{
    void* next;
    memcpy(&next, block, sizeof(next));
    return next;
}

void WriteLink(void* block, void* next)
{
    memcpy(block, &next, sizeof(next));
}

// Grows a pointer array to hold one more entry (capacity doubling, at least
// 1). Returns false, leaving the array as it was, when memory runs out.
template <class T> bool GrowForOneMore(T**& items, size_t count, size_t& capacity, MemoryLabel label)
{
    if (count < capacity)
        return true;
    size_t newCapacity = capacity == 0 ? 1 : capacity * 2;
    void* grown = LabelRealloc(items, newCapacity * sizeof(T*), alignof(T*), label, 0, __FILE__, __LINE__);
    if (!grown)
        return false;
    items = static_cast<T**>(grown);
    capacity = newCapacity;
    return true;
}

struct PoolList
{
    FixedBlockPool** pools = nullptr;
    size_t count = 0;
    size_t capacity = 0;
};
PoolList s_PoolList;
} // namespace

void FixedBlockPool::Init(MemoryLabel label, size_t blockSize, size_t chunkSize, size_t alignment, const char*)
{
    m_BlockSize = blockSize < kMinBlockSize ? kMinBlockSize : blockSize;
    size_t wanted = chunkSize < m_BlockSize ? m_BlockSize : chunkSize;
    if (wanted > SIZE_MAX - (kChunkGranularity - 1))
        return; // cannot be rounded: the pool stays uninitialised
    m_ChunkSize = (wanted + kChunkGranularity - 1) / kChunkGranularity * kChunkGranularity;
    m_BlocksPerChunk = m_ChunkSize / m_BlockSize;
    m_FreeList = nullptr;
    m_Alignment = alignment;
    m_Label = label;
    m_Initialized = true;
}

bool FixedBlockPool::AddChunk()
{
    if (!m_Initialized)
        return false;
    char* chunk = static_cast<char*>(LabelAlloc(m_ChunkSize, m_Alignment, m_Label, 0, __FILE__, __LINE__));
    if (!chunk)
        return false;
    if (!GrowForOneMore(m_Chunks, m_ChunkCount, m_ChunkCapacity, m_Label))
    {
        LabelFree(chunk, m_Label);
        return false;
    }
    m_Chunks[m_ChunkCount++] = chunk;
    // Link the blocks in address order, the last one to the old free list.
    for (size_t i = 0; i + 1 < m_BlocksPerChunk; ++i)
        WriteLink(chunk + i * m_BlockSize, chunk + (i + 1) * m_BlockSize);
    WriteLink(chunk + (m_BlocksPerChunk - 1) * m_BlockSize, m_FreeList);
    m_FreeList = chunk;
    return true;
}

void* FixedBlockPool::Allocate(size_t size)
{
    if (size > m_BlockSize)
    {
        char message[160];
        snprintf(message, sizeof(message), "requested larger amount than block size! requested: %zu, blocksize: %zu",
                 size, m_BlockSize);
        ErrorString(message);
        return nullptr;
    }
    if (!m_FreeList)
        AddChunk();
    if (!m_FreeList)
    {
        ErrorString("out of memory!");
        return nullptr;
    }
    void* block = m_FreeList;
    m_FreeList = ReadLink(block);
    return block;
}

void FixedBlockPool::Free(void* block)
{
    if (!block)
        return;
    WriteLink(block, m_FreeList);
    m_FreeList = block;
}

void FixedBlockPool::Reset()
{
    for (size_t i = 0; i < m_ChunkCount; ++i)
        LabelFree(m_Chunks[i], m_Label);
    if (m_Chunks)
        LabelFree(m_Chunks, m_Label);
    m_Chunks = nullptr;
    m_ChunkCount = 0;
    m_ChunkCapacity = 0;
    m_FreeList = nullptr;
}

void CreateFixedBlockPoolList()
{
    // The list starts empty and takes memory on the first registration.
    s_PoolList = PoolList();
}

void RegisterFixedBlockPool(FixedBlockPool* pool)
{
    if (!pool)
        return;
    if (!GrowForOneMore(s_PoolList.pools, s_PoolList.count, s_PoolList.capacity, kMemPoolAlloc))
    {
        ErrorString("out of memory!");
        return;
    }
    s_PoolList.pools[s_PoolList.count++] = pool;
}

void DestroyAllFixedBlockPools()
{
    for (size_t i = 0; i < s_PoolList.count; ++i)
    {
        FixedBlockPool* pool = s_PoolList.pools[i];
        pool->Reset();
        pool->~FixedBlockPool();
        LabelFree(pool, kMemPoolAlloc);
    }
    if (s_PoolList.pools)
        LabelFree(s_PoolList.pools, kMemPoolAlloc);
    s_PoolList = PoolList();
}
