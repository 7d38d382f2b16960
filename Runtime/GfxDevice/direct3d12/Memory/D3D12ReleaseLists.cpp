/*
 * Items live in nodes that travel between the pool's free stack and the stack of a list: Push
 * takes a node and fills it, Pop copies it out and gives it back. The counters are relaxed
 * atomics, so they order no other data between threads. Every list must be destroyed before its
 * pool, since a list's destructor still hands nodes back.
 */
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12ReleaseLists.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

D3D12ReleaseNodePool::D3D12ReleaseNodePool() : m_Free(LockFreeStack::Create())
{
    for (uint32_t i = 0; i < kInitialNodeCount; ++i)
        if (D3D12ReleaseNode* node = Make())
            m_Free->Push(node);
}

D3D12ReleaseNodePool::~D3D12ReleaseNodePool()
{
    // Only nodes on the free stack are found here; one still on a list would not be freed.
    while (LockFreeNode* node = m_Free->Pop())
    {
        static_cast<D3D12ReleaseNode*>(node)->~D3D12ReleaseNode();
        LabelFree(node, kMemGfxDevice);
    }
    LockFreeStack::Destroy(m_Free);
}

D3D12ReleaseNode* D3D12ReleaseNodePool::Make()
{
    void* block = LabelAlloc(sizeof(D3D12ReleaseNode), alignof(D3D12ReleaseNode), kMemGfxDevice, 0, __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;
    m_Made.fetch_add(1, std::memory_order_relaxed);
    return new (block) D3D12ReleaseNode();
}

D3D12ReleaseNode* D3D12ReleaseNodePool::Take()
{
    if (LockFreeNode* node = m_Free->Pop())
        return static_cast<D3D12ReleaseNode*>(node);
    return Make();
}

void D3D12ReleaseNodePool::Give(D3D12ReleaseNode* node)
{
    node->kind = 0;
    node->object = nullptr;
    m_Free->Push(node);
}

D3D12ReleaseList::D3D12ReleaseList(D3D12ReleaseNodePool& pool) : m_Pool(pool), m_Stack(LockFreeStack::Create()) {}

D3D12ReleaseList::~D3D12ReleaseList()
{
    while (LockFreeNode* node = m_Stack->Pop())
        m_Pool.Give(static_cast<D3D12ReleaseNode*>(node));
    LockFreeStack::Destroy(m_Stack);
}

void D3D12ReleaseList::Push(void* object, uint32_t kind)
{
    D3D12ReleaseNode* node = m_Pool.Take();
    if (node == nullptr)
        return;
    node->kind = kind;
    node->object = object;
    // Counted before the node becomes visible, so another thread that pops it at once cannot take
    // the count below zero.
    m_Count.fetch_add(1, std::memory_order_relaxed);
    m_Stack->Push(node);
}

bool D3D12ReleaseList::Pop(void*& object, uint32_t& kind)
{
    LockFreeNode* top = m_Stack->Pop();
    if (top == nullptr)
        return false;
    D3D12ReleaseNode* node = static_cast<D3D12ReleaseNode*>(top);
    // Both fields are read before Give, which clears them and lets another thread take the node.
    object = node->object;
    kind = node->kind;
    m_Count.fetch_sub(1, std::memory_order_relaxed);
    m_Pool.Give(node);
    return true;
}

void* D3D12ReleaseList::Pop()
{
    void* object = nullptr;
    uint32_t kind = 0;
    return Pop(object, kind) ? object : nullptr;
}
