#pragma once

#include <cstdint>

#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/AnimationData/ControllerConstants.h"

// The controller an Animator builds to play one motion without an authored
// controller: one layer, one state machine, one looping state that plays
// clip 0, whose name, path and full path ids are stateID. The value layout
// is copied and gets default values of its own. Null when the allocator
// refuses.
ControllerConstant* BuildSingleMotionController(uint32_t stateID, const ValueArrayConstant* layout,
                                                BlobAllocator& allocator);
// Frees everything the builder allocated; null does nothing.
void DestroySingleMotionController(ControllerConstant* constant, BlobAllocator& allocator);
