#pragma once

#include <cstdint>

#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/AnimationData/ControllerConstants.h"
#include "Runtime/AnimationEvaluation/BlendTreeEvaluation.h"
#include "Runtime/AnimationEvaluation/StateMachineTransitions.h"

// The per-instance records a controller evaluates with besides its memory:
// per layer an output record and a workspace with the blend-tree buffers,
// the trigger flags, and the requests scripts leave for the layers.

// Per motion set of one state machine: parameter source, leaf list and
// scratch of one blend-tree evaluation.
struct BlendTreeBufferSet
{
    uint32_t count = 0;
    BlendParameterSource** inputs = nullptr;
    BlendLeafList** outputs = nullptr;
    BlendScratch** workspaces = nullptr;
};

struct StateMachineWorkspace
{
    BlendTreeBufferSet* buffers = nullptr;
    uint32_t capacity = 0;
};

// The largest node count over the blend trees of every state and motion set.
uint32_t GetLargestBlendTreeNodeCount(const StateMachineConstant& machine);

StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& machine, BlobAllocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, BlobAllocator& allocator);
// Null when the allocator refuses; release of null does nothing.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& machine, uint32_t capacity,
                                                   BlobAllocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, BlobAllocator& allocator);

// One request per layer, written by scripts and consumed by the layer's step.
struct ControllerRequestRecord
{
    float weight = 1.0f;
    uint32_t reserved0 = 0;
    uint32_t reserved1 = 0;
    uint32_t layerCount = 0;
    PendingStateStart* requests = nullptr;
};

ControllerRequestRecord* CreateControllerRequestRecord(const ControllerConstant& constant, BlobAllocator& allocator);
void DestroyControllerRequestRecord(ControllerRequestRecord* record, BlobAllocator& allocator);

struct ControllerWorkspace
{
    StateMachineWorkspace** workspaces = nullptr;
    StateMachineOutput** outputs = nullptr;
    // One byte per bool or trigger value of the layout.
    uint8_t* triggers = nullptr;
    uint32_t triggerCount = 0;
    uint32_t stateMachineCount = 0;
    // As many as the largest motion set count of the state machines.
    float* motionSetTimingWeights = nullptr;
    uint32_t motionSetCount = 0;
};

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, BlobAllocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, BlobAllocator& allocator);

// A constant whose arrays point at the given records; released with
// DestroyControllerConstant (the records themselves are the caller's).
ControllerConstant* CreateControllerConstant(uint32_t layerCount, LayerConstant* const* layers,
                                             uint32_t stateMachineCount, StateMachineConstant* const* stateMachines,
                                             ValueArrayConstant* values, ValueArray* defaultValues,
                                             BlobAllocator& allocator);
void DestroyControllerConstant(ControllerConstant* constant, BlobAllocator& allocator);
LayerConstant* CreateLayerConstant(uint32_t stateMachineIndex, uint32_t motionSetIndex, BlobAllocator& allocator);
