/*
 * Calls registered systems back when the structure of a transform hierarchy changes. A system
 * takes a slot with a mask of events, and the slot's number is the bit by which a node opts in
 * through the tree's hierarchyInterest. A dispatch walks the candidate nodes once for each slot
 * that watches the event, collects those with the slot's bit in a scratch array and hands them
 * over in one direct call. The tree's hierarchyInterestUnion lets the list-order dispatches return
 * before any node is visited.
 */
#include "Runtime/Objects/Transform/TransformHierarchyChangeDispatch.h"

#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Objects/Transform/TransformTempArray.h"
#include "Runtime/Objects/Transform/TransformTree.h"

TransformHierarchyChangeDispatch* TransformHierarchyChangeDispatch::s_Instance = nullptr;

bool TransformHierarchyChangeDispatch::Create()
{
    if (s_Instance)
        return false;
    void* block = LabelAlloc(sizeof(TransformHierarchyChangeDispatch), alignof(TransformHierarchyChangeDispatch),
                             kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (!block)
        return false;
    // The object sits in labelled memory, so Destroy has to run the destructor itself and free the
    // block under the same label.
    s_Instance = new (block) TransformHierarchyChangeDispatch();
    return true;
}

void TransformHierarchyChangeDispatch::Destroy()
{
    if (!s_Instance)
        return;
    s_Instance->~TransformHierarchyChangeDispatch();
    LabelFree(s_Instance, kMemDefault);
    s_Instance = nullptr;
}

int TransformHierarchyChangeDispatch::RegisterSystem(uint32_t interestEvents, Callback callback)
{
    for (int slot = 0; slot < kMaxSystems; ++slot)
    {
        if (m_Slots[slot].interest != 0)
            continue;
        // The index found here becomes the bit number in every node's hierarchyInterest: slot 3 is
        // bit 8.
        m_Slots[slot] = Slot{interestEvents, callback};
        m_UsedSystems |= 1u << slot;
        return slot;
    }
    ErrorString("TransformHierarchyChangeDispatch only supports up to 31 systems");
    return -1;
}

void TransformHierarchyChangeDispatch::SetNodeInterest(TransformTree& tree, int node, int slot, bool on) const
{
    const uint32_t bit = 1u << slot;
    // The union only gains bits here, since other nodes may still carry a bit that this node
    // drops. A bit left over costs a needless walk, but a missing one would make DispatchToSubtree
    // and DispatchToRun skip nodes that want the event.
    if (on)
        tree.hierarchyInterestUnion |= bit;
    tree.hierarchyInterest[node] = on ? (tree.hierarchyInterest[node] | bit) : (tree.hierarchyInterest[node] & ~bit);
}

// For each slot interested in the event, gathers the candidates (visited by
// walk in order) that carry the slot's bit and calls the slot once.
template <typename Walk>
void TransformHierarchyChangeDispatch::Dispatch(int candidateCount, uint32_t event, Walk walk) const
{
    // Sized for the case that every candidate matches, and reused by each slot in turn, so a
    // callback must not keep the pointer it gets.
    TransformTempArray<TransformAccess> gathered(static_cast<size_t>(candidateCount));
    if (!gathered.Data())
        return;
    for (int slot = 0; slot < kMaxSystems; ++slot)
    {
        const Slot& s = m_Slots[slot];
        if (!(s.interest & event) || !s.callback)
            continue;
        const uint32_t bit = 1u << slot;
        int count = 0;
        walk(
            [&](TransformTree& tree, int node)
            {
                if (tree.hierarchyInterest[node] & bit)
                    gathered[count++] = TransformAccess{&tree, node};
            });
        if (count > 0)
            s.callback(gathered.Data(), count);
    }
}

bool TransformHierarchyChangeDispatch::AnySystemWants(uint32_t event) const
{
    return SlotsWanting(event) != 0;
}

uint32_t TransformHierarchyChangeDispatch::SlotsWanting(uint32_t event) const
{
    uint32_t slots = 0;
    for (int slot = 0; slot < kMaxSystems; ++slot)
        if ((m_Slots[slot].interest & event) && m_Slots[slot].callback)
            slots |= 1u << slot;
    return slots;
}

void TransformHierarchyChangeDispatch::DispatchToAncestors(TransformTree& tree, int node, uint32_t event) const
{
    // No walk up a deep hierarchy for an event nobody watches.
    if (!AnySystemWants(event))
        return;
    int count = 0;
    // The scratch array needs its size before the nodes are gathered, so the path is walked once
    // just to count: a node two levels below the root gives 3.
    for (int n = node; n != -1; n = tree.parents[n])
        ++count;
    Dispatch(count, event,
             [&](auto visit)
             {
                 for (int n = node; n != -1; n = tree.parents[n])
                     visit(tree, n);
             });
}

void TransformHierarchyChangeDispatch::DispatchToSubtree(TransformTree& tree, int node, uint32_t event) const
{
    // No walk of a tree none of whose nodes any slot watching the event has wanted.
    if ((SlotsWanting(event) & tree.hierarchyInterestUnion) != 0)
        DispatchToRun(tree, node, tree.GetSubtreeSize(node), event);
}

void TransformHierarchyChangeDispatch::DispatchToRun(TransformTree& tree, int node, int count, uint32_t event) const
{
    if ((SlotsWanting(event) & tree.hierarchyInterestUnion) == 0)
        return;
    Dispatch(count, event,
             [&](auto visit)
             {
                 // The loop tests count and not the end of the list, so at least count nodes must
                 // follow in the list from node, itself included.
                 int n = node;
                 for (int i = 0; i < count; ++i, n = tree.next[n])
                     visit(tree, n);
             });
}
