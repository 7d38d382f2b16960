/*
 * Recycles single chunks through two lock-free stacks: one holds nodes that each carry a free
 * chunk, the other holds empty nodes waiting for reuse. Larger requests bypass both. Free works
 * out the route again from the size, so it needs a size with the same chunk count as the one
 * allocated.
 */
#include "Runtime/GfxDevice/threaded/CommandChunkPool.h"

#include <atomic>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Threads/LockFreeStack.h"

namespace
{
struct ChunkNode : LockFreeNode
{
    void* chunk = nullptr;
};
static_assert(sizeof(ChunkNode) == 16);

// Counts the chunks on the free stack (diagnostics).
std::atomic<size_t> s_FreeChunkCount{0};
} // namespace

CommandChunkPool::CommandChunkPool() : m_FreeChunks(LockFreeStack::Create()), m_SpareNodes(LockFreeStack::Create()) {}

CommandChunkPool::~CommandChunkPool()
{
    Empty();
    LockFreeStack::Destroy(m_FreeChunks);
    LockFreeStack::Destroy(m_SpareNodes);
}

void* CommandChunkPool::Allocate(size_t size, size_t* allocated)
{
    const size_t n = ChunkCount(size);
    if (allocated != nullptr)
        *allocated = n * kChunkSize;
    // For example, 131073 bytes give n = 2 and a block of 262144 bytes.
    if (n > 1)
        return LabelAllocAligned(n * kChunkSize, kMemTempJobAlloc, 16, __FILE__, __LINE__);
    if (auto* node = static_cast<ChunkNode*>(m_FreeChunks->Pop()))
    {
        // The chunk is taken out before the node is pushed, since another thread may pop and
        // refill the node at once.
        void* chunk = node->chunk;
        node->chunk = nullptr;
        m_SpareNodes->Push(node);
        s_FreeChunkCount.fetch_sub(1, std::memory_order_relaxed);
        return chunk;
    }
    return LabelAllocAligned(kChunkSize, kMemGfxThread, 16, __FILE__, __LINE__);
}

void CommandChunkPool::Free(void* memory, size_t size)
{
    if (memory == nullptr)
        return;
    if (ChunkCount(size) > 1)
    {
        LabelFree(memory, kMemTempJobAlloc);
        return;
    }
    auto* node = static_cast<ChunkNode*>(m_SpareNodes->Pop());
    if (node == nullptr)
        node = new (LabelAllocAligned(sizeof(ChunkNode), kMemThread, 16, __FILE__, __LINE__)) ChunkNode();
    node->chunk = memory;
    m_FreeChunks->Push(node);
    s_FreeChunkCount.fetch_add(1, std::memory_order_relaxed);
}

void CommandChunkPool::Empty()
{
    while (auto* node = static_cast<ChunkNode*>(m_FreeChunks->Pop()))
    {
        // Pooled chunks come from the single-chunk path of Allocate, so they are freed with its
        // label.
        LabelFree(node->chunk, kMemGfxThread);
        LabelFree(node, kMemThread);
        s_FreeChunkCount.fetch_sub(1, std::memory_order_relaxed);
    }
    while (LockFreeNode* node = m_SpareNodes->Pop())
        LabelFree(node, kMemThread);
}

size_t CommandChunkPool::GetFreeChunkCount() const
{
    return s_FreeChunkCount.load(std::memory_order_relaxed);
}

CommandChunkPool& GetCommandChunkPool()
{
    static CommandChunkPool s_Pool;
    return s_Pool;
}
