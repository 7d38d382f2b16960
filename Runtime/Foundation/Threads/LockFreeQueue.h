#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Threads/LockFreeStack.h"

// A queue node: the link and three pointer-sized payload words (wide enough
// to carry a pointer). Payload words are accessed atomically for the same
// reason as the link.
class LockFreeQueueNode : public LockFreeNode
{
public:
    static constexpr int kPayloadWords = 3;

    uintptr_t GetPayload(int i) const { return __atomic_load_n(&m_Payload[i], __ATOMIC_RELAXED); }
    void SetPayload(int i, uintptr_t value) { __atomic_store_n(&m_Payload[i], value, __ATOMIC_RELAXED); }
    LockFreeQueueNode* GetNextNode() const { return static_cast<LockFreeQueueNode*>(GetNext()); }
    // Where the payload words sit, counted from the node's link (owners that
    // keep prefetch hints there while the node is free).
    static size_t PayloadOffset();

private:
    uintptr_t m_Payload[kPayloadWords] = {};
};

// A lock-free queue: any number of producers; consumers are serialised by the
// compare-and-swap on the head. The queue always holds one dummy node; a
// dequeue returns the old dummy carrying the payload of the dequeued entry,
// and the entry's node becomes the new dummy, so nodes circulate. Nodes must
// not be freed while other threads use the queue.
class LockFreeQueue
{
public:
    // An empty queue with its dummy node; null when memory runs out.
    static LockFreeQueue* Create();
    // Frees the dummy node and the queue; the queue must be empty.
    static void Destroy(LockFreeQueue* queue);

    void Enqueue(LockFreeQueueNode* node);
    // Enqueues a chain already linked from first to last.
    void EnqueueRange(LockFreeQueueNode* first, LockFreeQueueNode* last);
    // A node carrying the oldest entry's payload, or null when empty. The
    // caller owns the returned node.
    LockFreeQueueNode* Dequeue();
    // Takes up to maxCount (at most kMaxChain) of the oldest entries in one
    // step: count nodes linked through their next pointers (walk count of
    // them) carrying the entries' payloads in order, or null (count 0) when
    // empty. The caller owns the nodes.
    static constexpr int kMaxChain = 8;
    LockFreeQueueNode* DequeueChain(int maxCount, int& count);
    bool IsEmpty() const;

    // The head with its tag (diagnostics and tests).
    TaggedPointer GetHead() const { return m_Head.Load(); }

private:
    LockFreeQueue() = default;

    // Consumers write the head, producers the tail: a cache line each.
    alignas(64) AtomicTaggedPointer m_Head; // the dummy node
    alignas(64) std::atomic<LockFreeQueueNode*> m_Tail{nullptr};
};
