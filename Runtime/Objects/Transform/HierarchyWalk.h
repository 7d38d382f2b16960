#pragma once

#include <cstddef>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Objects/Transform/Transform.h"

// Depth-first walks over a transform hierarchy on an explicit stack, so that
// a hierarchy of any depth a game or a data file builds is walked without
// running out of call stack. The children are read as the walk reaches them,
// as a recursive walk would: a visit that adds or removes children of a
// transform not yet finished is seen by the walk.

// Calls enter(transform) for the transform and every descendant, a
// transform before its children, and leave(transform) after all its
// children; children in order.
template <typename Enter, typename Leave> void WalkHierarchy(Transform& root, Enter&& enter, Leave&& leave)
{
    struct Frame
    {
        Transform* transform;
        size_t nextChild;
    };
    DynamicArray<Frame> stack(kMemTempAlloc);
    enter(root);
    stack.PushBack(Frame{&root, 0});
    while (!stack.Empty())
    {
        Frame& top = stack.Back();
        Transform* const transform = top.transform;
        if (top.nextChild < transform->GetChildrenCount())
        {
            Transform* child = transform->GetChild(top.nextChild++);
            if (child == nullptr)
                continue;
            enter(*child);
            stack.PushBack(Frame{child, 0});
            continue;
        }
        stack.PopBack();
        leave(*transform);
    }
}

// Calls visit(transform) for the transform and every descendant, a
// transform before its children.
template <typename Visit> void WalkHierarchyPreOrder(Transform& root, Visit&& visit)
{
    WalkHierarchy(root, visit, [](Transform&) {});
}
