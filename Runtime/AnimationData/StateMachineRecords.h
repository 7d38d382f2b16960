#pragma once

#include <cstdint>

#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/AnimationData/ControllerConstants.h"

// State machine records that the runtime builds itself (a one-state
// controller around a clip, for example) instead of loading them.

// What a new state is made of.
struct StateDescription
{
    TransitionConstant* const* transitions = nullptr;
    uint32_t transitionCount = 0;
    float speed = 1.0f;
    uint32_t speedParamID = 0;
    bool ikOnFeet = true;
    bool writeDefaultValues = true;
    bool mirror = false;
    uint32_t mirrorParamID = 0;
    float cycleOffset = 0.0f;
    uint32_t cycleOffsetParamID = 0;
    // One per motion set; null where the motion set has no tree.
    BlendTreeConstant* const* blendTrees = nullptr;
    uint32_t motionSetCount = 0;
    uint32_t nameID = 0;
    uint32_t pathID = 0;
    uint32_t fullPathID = 0;
    uint32_t tagID = 0;
    bool loop = false;
};

// Null when the allocator refuses.
StateConstant* CreateStateConstant(const StateDescription& description, BlobAllocator& allocator);
void DestroyStateConstant(StateConstant* state, BlobAllocator& allocator);

StateMachineConstant* CreateStateMachineConstant(StateConstant* const* states, uint32_t stateCount,
                                                 uint32_t defaultState, TransitionConstant* const* anyStateTransitions,
                                                 uint32_t anyStateCount, SelectorStateConstant* const* selectors,
                                                 uint32_t selectorCount, uint32_t motionSetCount,
                                                 BlobAllocator& allocator);
// Frees the selector, any-state and state pointer arrays, then the record
// (not the records they point to); null does nothing.
void DestroyStateMachineConstant(StateMachineConstant* machine, BlobAllocator& allocator);
