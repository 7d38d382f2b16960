/*
 * Hands out handle nodes from a lock-free stack and makes a new one when the stack is empty. Every
 * node sits in a block chained on one list, so the destructor frees them all, whether or not they
 * were released. A reused node keeps its raised version, so handles to its earlier target no
 * longer match.
 */
#include "Runtime/Playables/PlayableHandle.h"

#include <mutex>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// One node with the link that lets the pool free every node it made.
struct PlayableHandlePool::Block
{
    Block* next;
    PlayableHandleNode node;
};

struct PlayableHandlePool::BlockLock
{
    std::mutex mutex;
};

PlayableHandlePool::PlayableHandlePool() : m_Free(LockFreeStack::Create()), m_Lock(new BlockLock) {}

PlayableHandlePool::~PlayableHandlePool()
{
    while (m_Blocks != nullptr)
    {
        Block* next = m_Blocks->next;
        m_Blocks->~Block();
        LabelFree(m_Blocks, kMemDirector);
        m_Blocks = next;
    }
    LockFreeStack::Destroy(m_Free);
    delete m_Lock;
}

PlayableHandleNode* PlayableHandlePool::MakeNode()
{
    void* memory = LabelAllocAligned(sizeof(Block), kMemDirector, alignof(Block), __FILE__, __LINE__);
    Block* block = new (memory) Block{nullptr, PlayableHandleNode()};
    std::lock_guard<std::mutex> lock(m_Lock->mutex);
    block->next = m_Blocks;
    m_Blocks = block;
    return &block->node;
}

PlayableHandleNode* PlayableHandlePool::Acquire(void* target)
{
    PlayableHandleNode* node = static_cast<PlayableHandleNode*>(m_Free->Pop());
    if (node == nullptr)
        node = MakeNode();
    node->target = target;
    return node;
}

void PlayableHandlePool::Release(PlayableHandleNode* node)
{
    if (node == nullptr)
        return;
    // Raised before the push, since another thread may pop the node right after it.
    ++node->version;
    node->target = nullptr;
    m_Free->Push(node);
}

void PlayableHandlePool::Prefill(int count)
{
    // The one release means a prefilled node's first handle carries version 11, not 10.
    for (int i = 0; i < count; ++i)
        Release(MakeNode());
}
