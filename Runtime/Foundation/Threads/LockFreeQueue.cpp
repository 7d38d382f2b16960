/*
 * Producers swap the tail and then link the old tail to their chain, while consumers advance a
 * tagged head over entries whose payloads they have already copied. The two sides meet only in the
 * next links, and the head always names a dummy whose successor is the oldest entry. Nodes change
 * hands with each dequeue: the caller gets a different node from the one enqueued, so identity
 * must travel in the payload words.
 */
#include "Runtime/Foundation/Threads/LockFreeQueue.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// Measured once on a probe object, from the LockFreeNode base, so the result suits the hintOffset
// that LockFreeStack::PopChain adds to a node's address.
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
    // Once the queue is empty, tail and head name the same dummy, the one node left to free.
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
    // Must precede the exchange: once last is the tail, another producer may link to it, and a
    // late null would cut that chain off.
    last->SetNext(nullptr);
    LockFreeQueueNode* previous = m_Tail.exchange(last);
    // Until this link is made the chain is invisible to consumers.
    previous->SetNext(first);
}

LockFreeQueueNode* LockFreeQueue::Dequeue()
{
    int count = 0;
    return DequeueChain(1, count);
}

LockFreeQueueNode* LockFreeQueue::DequeueChain(int maxCount, int& count)
{
    if (maxCount > kMaxChain)
        maxCount = kMaxChain;
    TaggedPointer head = m_Head.Load();
    for (;;)
    {
        LockFreeQueueNode* dummy = static_cast<LockFreeQueueNode*>(head.pointer);
        // Payloads are copied out before the swap, because afterwards another consumer may dequeue
        // the new dummy and its owner overwrite the words. If the swap fails, the copies are
        // discarded.
        uintptr_t payload[kMaxChain][LockFreeQueueNode::kPayloadWords];
        LockFreeQueueNode* newDummy = nullptr;
        int n = 0;
        for (LockFreeQueueNode* entry = dummy->GetNextNode(); entry && n < maxCount; entry = entry->GetNextNode(), ++n)
        {
            for (int i = 0; i < LockFreeQueueNode::kPayloadWords; ++i)
                payload[n][i] = entry->GetPayload(i);
            newDummy = entry;
        }
        if (n == 0)
        {
            // A link read from a node that was dequeued meanwhile means
            // nothing: empty only when the head did not move.
            TaggedPointer now = m_Head.Load();
            if (now == head)
            {
                count = 0;
                return nullptr;
            }
            head = now;
            continue;
        }
        if (!m_Head.CompareExchange(head, TaggedPointer{newDummy, head.tag + 1}))
            continue;
        // The old dummy and the entries before the new dummy are ours; each
        // carries the payload of the entry after it.
        LockFreeQueueNode* node = dummy;
        // With dummy D, entries A, B, C and maxCount 2, B becomes the new dummy. D then receives
        // A's payload and A receives B's, and the caller gets D linked to A with count 2.
        for (int k = 0;; ++k)
        {
            for (int i = 0; i < LockFreeQueueNode::kPayloadWords; ++i)
                node->SetPayload(i, payload[k][i]);
            if (k == n - 1)
                break;
            node = node->GetNextNode();
        }
        if (n > 1)
            node->SetNext(nullptr);
        count = n;
        return dummy;
    }
}

bool LockFreeQueue::IsEmpty() const
{
    return static_cast<LockFreeQueueNode*>(m_Head.LoadPointer())->GetNext() == nullptr;
}
