#pragma once

#include <cstddef>
#include <cstdint>

class LockFreeStack;

// The memory of the chunked rings of graphics-job clients: chunks of 128 KiB
// recycled through a lock-free free list; larger requests get a block of
// several chunk sizes that is never pooled.
class CommandChunkPool
{
public:
    static constexpr size_t kChunkSize = 0x20000;

    CommandChunkPool();
    ~CommandChunkPool();
    CommandChunkPool(const CommandChunkPool&) = delete;
    CommandChunkPool& operator=(const CommandChunkPool&) = delete;

    // n = ceil(size / chunk size), at least 1: one pooled chunk for n = 1,
    // else a block of n chunk sizes; the size handed out goes to allocated.
    void* Allocate(size_t size, size_t* allocated);
    void Free(void* memory, size_t size);
    // Frees every recycled chunk and node.
    void Empty();

    // Whether the memory is one chunk (pooled) and the count of free chunks.
    static bool IsPooledSize(size_t size) { return ChunkCount(size) == 1; }
    size_t GetFreeChunkCount() const;

private:
    static size_t ChunkCount(size_t size) { return size <= kChunkSize ? 1 : (size + kChunkSize - 1) / kChunkSize; }

    LockFreeStack* m_FreeChunks;
    LockFreeStack* m_SpareNodes;
};

// The process's pool.
CommandChunkPool& GetCommandChunkPool();
