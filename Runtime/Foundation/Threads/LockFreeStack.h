#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Threads/TaggedPointer.h"

// A node of the lock-free containers: a next link followed by the owner's
// payload (derive from it). The link is read and written atomically, because
// a thread still inside a stale Pop may read it while its owner relinks it.
class LockFreeNode
{
public:
    LockFreeNode* GetNext() const { return __atomic_load_n(&m_Next, __ATOMIC_ACQUIRE); }
    void SetNext(LockFreeNode* next) { __atomic_store_n(&m_Next, next, __ATOMIC_RELEASE); }

private:
    LockFreeNode* m_Next = nullptr;
};

// A lock-free stack of caller-owned nodes (any number of threads at once).
// A node must not be freed while another thread may still be inside an
// operation on the same stack: recycle nodes through a free list instead.
// The head has a cache line of its own: every thread that uses the stack
// writes it, and a neighbour on the same line would be pulled along.
class alignas(64) LockFreeStack
{
public:
    // An empty stack in a block of its own; null when memory runs out.
    static LockFreeStack* Create();
    // Frees the stack; the nodes are the caller's.
    static void Destroy(LockFreeStack* stack);

    void Push(LockFreeNode* node);
    // Pushes a chain already linked from first to last in one step.
    void PushRange(LockFreeNode* first, LockFreeNode* last);
    // The top node, or null when the stack is empty.
    LockFreeNode* Pop();
    // Takes the whole chain (walk it with GetNext), or null when empty.
    LockFreeNode* PopAll();
    // Takes up to maxCount nodes from the top in one step: the first of a
    // chain whose last link is null, with its length in count; null (count
    // 0) when the stack is empty. With a hint offset, each node holds there
    // kPrefetchHints pointer-sized words, each 0 or the address of memory
    // the walk will want soon (a guess: nodes expected further down, the
    // node's payload); they are prefetched along the walk, never followed.
    static constexpr int kPrefetchHints = 3;
    LockFreeNode* PopChain(int maxCount, int& count, size_t hintOffset = 0);

    bool IsEmpty() const { return m_Head.IsEmpty(); }
    // The head with its tag (diagnostics and tests).
    TaggedPointer GetHead() const { return m_Head.Load(); }

private:
    LockFreeStack() = default;

    AtomicTaggedPointer m_Head;
};
