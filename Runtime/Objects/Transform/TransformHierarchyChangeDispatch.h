#pragma once

#include <cstdint>

#include "Runtime/Objects/Transform/TransformChangeDispatch.h"

// Structural changes of a hierarchy, passed as a bit mask.
enum TransformHierarchyEvent : uint32_t
{
    // Node indices changed: the tree was reallocated or the subtree moved into another tree.
    kTransformHierarchyReallocated = 1,
    // A child was added, removed or reordered; told to the node and its ancestors.
    kTransformHierarchyChildrenChanged = 2,
    // The parent of the subtree changed.
    kTransformHierarchyParentChanged = 4,
};

// Registry of up to 31 hierarchy systems, called back at once with the
// nodes (of the event's candidates) that carry their interest bit.
//
// The process-wide instance is made by the Transform class's initialisation
// callback and destroyed by its cleanup callback.
class TransformHierarchyChangeDispatch
{
public:
    static constexpr int kMaxSystems = 31;

    using Callback = void (*)(const TransformAccess* transforms, int count);

    static TransformHierarchyChangeDispatch* Get() { return s_Instance; }
    static bool Create();
    static void Destroy();

    // The first slot whose interest is 0; -1 (with an error) when none is
    // free. A slot registered with interest 0 still counts as free.
    int RegisterSystem(uint32_t interestEvents, Callback callback);
    void SetNodeInterest(TransformTree& tree, int node, int slot, bool on) const;

    // Candidates: the node and all its ancestors.
    void DispatchToAncestors(TransformTree& tree, int node, uint32_t event) const;
    // Candidates: the node's subtree in list order.
    void DispatchToSubtree(TransformTree& tree, int node, uint32_t event) const;
    // Candidates: count nodes in list order from first.
    void DispatchToRun(TransformTree& tree, int first, int count, uint32_t event) const;

private:
    struct Slot
    {
        uint32_t interest;
        Callback callback;
    };
    bool AnySystemWants(uint32_t event) const;
    // The bits of the slots that watch the event.
    uint32_t SlotsWanting(uint32_t event) const;
    template <typename Walk> void Dispatch(int candidateCount, uint32_t event, Walk walk) const;

    uint32_t m_UsedSystems = 0;
    Slot m_Slots[kMaxSystems] = {};

    static TransformHierarchyChangeDispatch* s_Instance;
};
