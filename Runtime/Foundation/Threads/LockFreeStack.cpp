/*
 * All changes to the stack go through one compare-and-swap on a head that pairs the top pointer
 * with a tag, and each successful change raises the tag by one. Loops work from a snapshot of the
 * head and rely on a failed swap to refresh it before the next try. The nodes belong to the
 * callers, and their memory must stay readable while any thread may hold an old snapshot.
 */
#include "Runtime/Foundation/Threads/LockFreeStack.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

LockFreeStack* LockFreeStack::Create()
{
    void* block = LabelAlloc(sizeof(LockFreeStack), alignof(LockFreeStack), kMemThread, 0, __FILE__, __LINE__);
    return block ? new (block) LockFreeStack() : nullptr;
}

void LockFreeStack::Destroy(LockFreeStack* stack)
{
    if (!stack)
        return;
    stack->~LockFreeStack();
    LabelFree(stack, kMemThread);
}

void LockFreeStack::Push(LockFreeNode* node)
{
    PushRange(node, node);
}

void LockFreeStack::PushRange(LockFreeNode* first, LockFreeNode* last)
{
    TaggedPointer head = m_Head.Load();
    do
    {
        // Relinked on each try, because the top may have changed since the last one.
        last->SetNext(static_cast<LockFreeNode*>(head.pointer));
    } while (!m_Head.CompareExchange(head, TaggedPointer{first, head.tag + 1}));
}

LockFreeNode* LockFreeStack::Pop()
{
    TaggedPointer head = m_Head.Load();
    while (head.pointer)
    {
        LockFreeNode* top = static_cast<LockFreeNode*>(head.pointer);
        // Suppose A lies on B with tag 5, and others pop A, pop B and push A back. The pointer
        // matches again but the tag is 8, so the swap fails instead of making the removed B the
        // top.
        if (m_Head.CompareExchange(head, TaggedPointer{top->GetNext(), head.tag + 1}))
            return top;
    }
    return nullptr;
}

LockFreeNode* LockFreeStack::PopAll()
{
    TaggedPointer head = m_Head.Load();
    while (head.pointer)
    {
        if (m_Head.CompareExchange(head, TaggedPointer{nullptr, head.tag + 1}))
            return static_cast<LockFreeNode*>(head.pointer);
    }
    return nullptr;
}

namespace
{
void PrefetchHints(const LockFreeNode* node, size_t hintOffset)
{
    // A node popped meanwhile may hold stale words here; a prefetch of a bad address does not
    // fault.
    const uintptr_t* hints = reinterpret_cast<const uintptr_t*>(reinterpret_cast<const char*>(node) + hintOffset);
    for (int i = 0; i < LockFreeStack::kPrefetchHints; ++i)
        if (uintptr_t hint = __atomic_load_n(&hints[i], __ATOMIC_RELAXED))
            __builtin_prefetch(reinterpret_cast<const void*>(hint));
}
} // namespace

// With A, B, C, D from the top and maxCount 2, the walk stops with last at B and rest at C. The
// swap makes C the top, and the caller gets A linked to B with count 2.
LockFreeNode* LockFreeStack::PopChain(int maxCount, int& count, size_t hintOffset)
{
    TaggedPointer head = m_Head.Load();
    while (head.pointer)
    {
        // The walk reads links of nodes that other threads may pop and relink
        // meanwhile; the tag then differs and the swap fails, so a chain is
        // only taken as it stood on the stack.
        LockFreeNode* first = static_cast<LockFreeNode*>(head.pointer);
        LockFreeNode* last = first;
        if (hintOffset)
            PrefetchHints(first, hintOffset);
        LockFreeNode* rest = first->GetNext();
        int n = 1;
        for (; rest && n < maxCount; ++n)
        {
            if (hintOffset)
                PrefetchHints(rest, hintOffset);
            last = rest;
            rest = rest->GetNext();
        }
        if (m_Head.CompareExchange(head, TaggedPointer{rest, head.tag + 1}))
        {
            // Cut only after the swap has succeeded; before it, the nodes are still shared and a
            // null link would lose the rest of the stack.
            last->SetNext(nullptr);
            count = n;
            return first;
        }
    }
    count = 0;
    return nullptr;
}
