/*
 * Builds state and state machine records in memory taken from a BlobAllocator, and frees them
 * again. Each create function places a default-constructed header, copies the plain settings into
 * it, then allocates its pointer arrays one after another. A refused allocation sends the
 * half-built record through the matching destroy function and the caller gets null. The arrays
 * refer to transitions, blend trees, states and selectors supplied by the caller, and those
 * records are not freed here, even on failure.
 */
#include "Runtime/AnimationData/StateMachineRecords.h"

#include <new>

namespace
{
// An array of offsets to the given records (offset 0 for a null record).
template <class T>
bool FillPointerArray(uint32_t& count, OffsetPtr<OffsetPtr<T>>& array, T* const* records, uint32_t size,
                      BlobAllocator& allocator)
{
    OffsetPtrArray<OffsetPtr<T>> pointers(count, array);
    if (!pointers.Allocate(size, allocator))
        return false;
    // A null records pointer with a nonzero size still gives a full array: size 2 without records
    // yields two null entries.
    for (uint32_t i = 0; i < size; ++i)
        pointers[i].Set(records != nullptr ? records[i] : nullptr);
    return true;
}

// Skipping null is what lets the destroy functions run on a record whose later arrays were never
// allocated.
void FreeArray(const void* data, BlobAllocator& allocator)
{
    if (data != nullptr)
        allocator.Deallocate(const_cast<void*>(data));
}
} // namespace

StateConstant* CreateStateConstant(const StateDescription& description, BlobAllocator& allocator)
{
    void* block = allocator.Allocate(sizeof(StateConstant), 4);
    if (block == nullptr)
        return nullptr;
    StateConstant* state = new (block) StateConstant();
    state->m_Speed = description.speed;
    state->m_SpeedParamID = description.speedParamID;
    state->m_IKOnFeet = description.ikOnFeet;
    state->m_WriteDefaultValues = description.writeDefaultValues;
    state->m_Mirror = description.mirror;
    state->m_MirrorParamID = description.mirrorParamID;
    state->m_CycleOffset = description.cycleOffset;
    state->m_CycleOffsetParamID = description.cycleOffsetParamID;
    state->m_NameID = description.nameID;
    state->m_PathID = description.pathID;
    state->m_FullPathID = description.fullPathID;
    state->m_TagID = description.tagID;
    state->m_Loop = description.loop;
    bool ok = FillPointerArray(state->m_TransitionCount, state->m_TransitionConstantArray, description.transitions,
                               description.transitionCount, allocator);

    // Trees are stored without gaps, and the index array maps each motion set to its tree, or to
    // -1. For blendTrees {A, null, B} the indices become {0, -1, 1}, treeCount ends at 2 and the
    // tree array holds {A, B}.
    uint32_t treeCount = 0;
    OffsetPtrArray<int32_t> indices(state->m_BlendTreeIndexCount, state->m_BlendTreeConstantIndexArray);
    ok = ok && indices.Allocate(description.motionSetCount, allocator);
    // ok is part of the loop condition because a refused allocation leaves nothing to write into.
    // blendTrees must hold motionSetCount entries here, as it is read without a null check, unlike
    // transitions.
    for (uint32_t i = 0; ok && i < description.motionSetCount; ++i)
        indices[i] = description.blendTrees[i] != nullptr ? int32_t(treeCount++) : -1;
    OffsetPtrArray<OffsetPtr<BlendTreeConstant>> trees(state->m_BlendTreeCount, state->m_BlendTreeConstantArray);
    ok = ok && trees.Allocate(treeCount, allocator);
    // t advances only on non-null trees, in the same order as the first pass, so each tree lands
    // at the index recorded for it.
    for (uint32_t i = 0, t = 0; ok && i < description.motionSetCount; ++i)
        if (description.blendTrees[i] != nullptr)
            trees[t++].Set(description.blendTrees[i]);
    if (!ok)
    {
        DestroyStateConstant(state, allocator);
        return nullptr;
    }
    return state;
}

void DestroyStateConstant(StateConstant* state, BlobAllocator& allocator)
{
    if (state == nullptr)
        return;
    // The arrays go first, since their addresses are read from the header that is freed last.
    FreeArray(state->m_BlendTreeConstantArray.Get(), allocator);
    FreeArray(state->m_BlendTreeConstantIndexArray.Get(), allocator);
    FreeArray(state->m_TransitionConstantArray.Get(), allocator);
    allocator.Deallocate(state);
}

StateMachineConstant* CreateStateMachineConstant(StateConstant* const* states, uint32_t stateCount,
                                                 uint32_t defaultState, TransitionConstant* const* anyStateTransitions,
                                                 uint32_t anyStateCount, SelectorStateConstant* const* selectors,
                                                 uint32_t selectorCount, uint32_t motionSetCount,
                                                 BlobAllocator& allocator)
{
    void* block = allocator.Allocate(sizeof(StateMachineConstant), alignof(StateMachineConstant));
    if (block == nullptr)
        return nullptr;
    StateMachineConstant* machine = new (block) StateMachineConstant();
    machine->m_DefaultState = defaultState;
    machine->m_MotionSetCount = motionSetCount;
    // The chain stops at the first refusal, so the arrays after it keep their initial null and are
    // skipped by the cleanup.
    const bool ok =
        FillPointerArray(machine->m_StateCount, machine->m_StateConstantArray, states, stateCount, allocator) &&
        FillPointerArray(machine->m_AnyStateTransitionCount, machine->m_AnyStateTransitionConstantArray,
                         anyStateTransitions, anyStateCount, allocator) &&
        FillPointerArray(machine->m_SelectorStateCount, machine->m_SelectorStateConstantArray, selectors, selectorCount,
                         allocator);
    if (!ok)
    {
        DestroyStateMachineConstant(machine, allocator);
        return nullptr;
    }
    return machine;
}

void DestroyStateMachineConstant(StateMachineConstant* machine, BlobAllocator& allocator)
{
    if (machine == nullptr)
        return;
    FreeArray(machine->m_SelectorStateConstantArray.Get(), allocator);
    FreeArray(machine->m_AnyStateTransitionConstantArray.Get(), allocator);
    FreeArray(machine->m_StateConstantArray.Get(), allocator);
    allocator.Deallocate(machine);
}
