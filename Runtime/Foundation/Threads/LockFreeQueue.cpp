#include "Runtime/Foundation/Threads/LockFreeQueue.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

size_t LockFreeQueueNode::PayloadOffset()
{
    static const size_t offset = []
    {
        LockFreeQueueNode probe;
        return static_cast<size_t>(reinterpret_cast<char*>(&probe.m_Payload) -
                                   reinterpret_cast<char*>(static_cast<LockFreeNode*>(&probe)));
    }();
    return offset;
}

LockFreeQueue* LockFreeQueue::Create()
{
    void* block = LabelAlloc(sizeof(LockFreeQueue), alignof(LockFreeQueue), kMemThread, 0, __FILE__, __LINE__);
    if (!block)
        return nullptr;
    void* dummyBlock = LabelAlloc(sizeof(LockFreeQueueNode), 16, kMemThread, 0, __FILE__, __LINE__);
    if (!dummyBlock)
    {
        LabelFree(block, kMemThread);
        return nullptr;
    }
    LockFreeQueue* queue = new (block) LockFreeQueue();
    LockFreeQueueNode* dummy = new (dummyBlock) LockFreeQueueNode();
    queue->m_Head.Store(TaggedPointer{dummy, 0});
    queue->m_Tail.store(dummy);
    return queue;
}

void LockFreeQueue::Destroy(LockFreeQueue* queue)
{
    if (!queue)
        return;
    LockFreeQueueNode* dummy = queue->m_Tail.load();
    dummy->~LockFreeQueueNode();
    LabelFree(dummy, kMemThread);
    queue->~LockFreeQueue();
    LabelFree(queue, kMemThread);
}

void LockFreeQueue::Enqueue(LockFreeQueueNode* node)
{
    EnqueueRange(node, node);
}

void LockFreeQueue::EnqueueRange(LockFreeQueueNode* first, LockFreeQueueNode* last)
{
    last->SetNext(nullptr);
    LockFreeQueueNode* previous = m_Tail.exchange(last);
    // Until this link is made the chain is invisible to consumers.
    previous->SetNext(first);
}

LockFreeQueueNode* LockFreeQueue::Dequeue()
{
    TaggedPointer head = m_Head.Load();
    for (;;)
    {
        LockFreeQueueNode* dummy = static_cast<LockFreeQueueNode*>(head.pointer);
        LockFreeQueueNode* next = dummy->GetNextNode();
        if (!next)
            return nullptr;
        uintptr_t payload[LockFreeQueueNode::kPayloadWords];
        for (int i = 0; i < LockFreeQueueNode::kPayloadWords; ++i)
            payload[i] = next->GetPayload(i);
        if (m_Head.CompareExchange(head, TaggedPointer{next, head.tag + 1}))
        {
            for (int i = 0; i < LockFreeQueueNode::kPayloadWords; ++i)
                dummy->SetPayload(i, payload[i]);
            return dummy;
        }
    }
}

bool LockFreeQueue::IsEmpty() const
{
    return static_cast<LockFreeQueueNode*>(m_Head.LoadPointer())->GetNext() == nullptr;
}
