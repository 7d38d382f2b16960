/*
 * Allocates the scratch memory that evaluating a controller needs, and assembles controller and
 * layer constants from parts. Workspaces nest: the controller's holds one per state machine, which
 * in turn holds a buffer set with an input, an output and a scratch area for each motion set.
 * Blend tree buffers are sized for the largest tree of the machine, so they can be reused
 * whichever state is active. Workspace creation is all or nothing: on a refused allocation the
 * pieces already made are destroyed and null is returned.
 */
#include "Runtime/AnimationEvaluation/ControllerWorkspace.h"

#include <algorithm>
#include <new>

namespace
{
// Lets the cleanup code pass arrays that were empty or never allocated.
void Free(void* pointer, BlobAllocator& allocator)
{
    if (pointer != nullptr)
        allocator.Deallocate(pointer);
}

// Also serves as the cleanup of a half-built set, so count must be nonzero only when the three
// pointer arrays exist.
void DestroyBufferSet(BlendTreeBufferSet* set, BlobAllocator& allocator)
{
    if (set == nullptr)
        return;
    for (uint32_t i = 0; i < set->count; ++i)
    {
        DestroyBlendParameterSource(set->inputs[i], allocator);
        DestroyBlendLeafList(set->outputs[i], allocator);
        DestroyBlendScratch(set->workspaces[i], allocator);
    }
    Free(set->inputs, allocator);
    Free(set->outputs, allocator);
    Free(set->workspaces, allocator);
    allocator.Deallocate(set);
}

BlendTreeBufferSet* CreateBufferSet(uint32_t motionSetCount, uint32_t capacity, uint32_t nodeCount,
                                    BlobAllocator& allocator)
{
    BlendTreeBufferSet* set = NewBlobArray<BlendTreeBufferSet>(allocator, 1);
    if (set == nullptr)
        return nullptr;
    set->inputs = NewBlobArray<BlendParameterSource*>(allocator, motionSetCount);
    set->outputs = NewBlobArray<BlendLeafList*>(allocator, motionSetCount);
    set->workspaces = NewBlobArray<BlendScratch*>(allocator, motionSetCount);
    // Null arrays count as a failure only if entries were asked for; a machine with no motion sets
    // still gets a valid, empty set.
    if (motionSetCount != 0 && (set->inputs == nullptr || set->outputs == nullptr || set->workspaces == nullptr))
    {
        DestroyBufferSet(set, allocator);
        return nullptr;
    }
    // Set between the two allocation stages on purpose: earlier, a cleanup would index missing
    // arrays; later, buffers made in the loop would not be freed.
    set->count = motionSetCount;
    for (uint32_t i = 0; i < motionSetCount; ++i)
    {
        set->inputs[i] = AllocBlendParameterSource(allocator);
        set->outputs[i] = AllocBlendLeafList(capacity, allocator);
        set->workspaces[i] = AllocBlendScratch(nodeCount, allocator);
        // On failure DestroyBufferSet walks all motionSetCount entries, including those this loop
        // has not filled yet.
        if (set->inputs[i] == nullptr || set->outputs[i] == nullptr || set->workspaces[i] == nullptr)
        {
            DestroyBufferSet(set, allocator);
            return nullptr;
        }
    }
    return set;
}
} // namespace

// Takes the maximum over the states and motion sets of the machine. Trees with 3, 7 and 5 nodes
// give 7; a machine without trees gives 0. Null states and states without a tree for a motion set
// are skipped.
uint32_t GetLargestBlendTreeNodeCount(const StateMachineConstant& machine)
{
    uint32_t largest = 0;
    for (uint32_t s = 0; s < machine.m_StateCount; ++s)
    {
        const StateConstant* state = machine.m_StateConstantArray[s].Get();
        if (state == nullptr)
            continue;
        for (uint32_t f = 0; f < machine.m_MotionSetCount; ++f)
            if (const BlendTreeConstant* tree = GetStateBlendTree(*state, f))
                largest = std::max(largest, tree->m_NodeCount);
    }
    return largest;
}

// The output record has the same size for any machine, so the constant is not consulted.
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& machine, BlobAllocator& allocator)
{
    (void)machine;
    return NewBlobArray<StateMachineOutput>(allocator, 1);
}

void DestroyStateMachineOutput(StateMachineOutput* output, BlobAllocator& allocator)
{
    Free(output, allocator);
}

// The capacity sizes the leaf lists, while the scratch areas are sized from the machine's own
// largest tree. Every motion set gets buffers of the same size, even if its own trees are smaller.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& machine, uint32_t capacity,
                                                   BlobAllocator& allocator)
{
    StateMachineWorkspace* workspace = NewBlobArray<StateMachineWorkspace>(allocator, 1);
    if (workspace == nullptr)
        return nullptr;
    workspace->buffers =
        CreateBufferSet(machine.m_MotionSetCount, capacity, GetLargestBlendTreeNodeCount(machine), allocator);
    // A failed CreateBufferSet has already released its parts, so only the workspace record
    // remains to be freed.
    if (workspace->buffers == nullptr)
    {
        allocator.Deallocate(workspace);
        return nullptr;
    }
    workspace->capacity = capacity;
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, BlobAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    // The buffer set is reached through the workspace, so it has to go first.
    DestroyBufferSet(workspace->buffers, allocator);
    allocator.Deallocate(workspace);
}

ControllerRequestRecord* CreateControllerRequestRecord(const ControllerConstant& constant, BlobAllocator& allocator)
{
    ControllerRequestRecord* record = NewBlobArray<ControllerRequestRecord>(allocator, 1);
    if (record == nullptr)
        return nullptr;
    record->requests = NewBlobArray<PendingStateStart>(allocator, constant.m_LayerCount);
    // With no layers, a null request array is the expected result and the record is still
    // returned; layerCount then tells readers not to touch it.
    if (constant.m_LayerCount != 0 && record->requests == nullptr)
    {
        allocator.Deallocate(record);
        return nullptr;
    }
    record->layerCount = constant.m_LayerCount;
    return record;
}

void DestroyControllerRequestRecord(ControllerRequestRecord* record, BlobAllocator& allocator)
{
    if (record == nullptr)
        return;
    Free(record->requests, allocator);
    allocator.Deallocate(record);
}

// Failures are collected in ok instead of returning at once, so a single cleanup at the end covers
// every stage. Some allocations are still tried after a failure and are released there with the
// rest.
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, BlobAllocator& allocator)
{
    ControllerWorkspace* workspace = NewBlobArray<ControllerWorkspace>(allocator, 1);
    if (workspace == nullptr)
        return nullptr;
    const uint32_t machines = constant.m_StateMachineCount;
    workspace->workspaces = NewBlobArray<StateMachineWorkspace*>(allocator, machines);
    workspace->outputs = NewBlobArray<StateMachineOutput*>(allocator, machines);
    bool ok = machines == 0 || (workspace->workspaces != nullptr && workspace->outputs != nullptr);
    // Stored only once both pointer arrays exist, because DestroyControllerWorkspace indexes both
    // up to this count.
    if (ok)
        workspace->stateMachineCount = machines;
    uint32_t motionSets = 0;
    for (uint32_t i = 0; ok && i < machines; ++i)
    {
        // A default-constructed machine stands in for a null entry, so that slot still gets an
        // output and a workspace and the indices stay in step with the constant.
        static const StateMachineConstant kNoMachine;
        const StateMachineConstant* entry = constant.m_StateMachineArray[i].Get();
        const StateMachineConstant& machine = entry != nullptr ? *entry : kNoMachine;
        // The timing weights are one array shared by the machines, so it needs the largest motion
        // set count, not the sum: machines with 1, 3 and 2 motion sets give 3 floats.
        motionSets = std::max(motionSets, machine.m_MotionSetCount);
        workspace->outputs[i] = CreateStateMachineOutput(machine, allocator);
        // The largest node count doubles as the leaf capacity, which leaves room for one leaf per
        // node of any tree in the machine.
        workspace->workspaces[i] =
            CreateStateMachineWorkspace(machine, GetLargestBlendTreeNodeCount(machine), allocator);
        // The loop stops at the first failure, but entries made so far are found by the cleanup
        // because stateMachineCount is already set.
        ok = workspace->outputs[i] != nullptr && workspace->workspaces[i] != nullptr;
    }
    workspace->motionSetTimingWeights = NewBlobArray<float>(allocator, motionSets);
    workspace->motionSetCount = workspace->motionSetTimingWeights != nullptr ? motionSets : 0;
    ok = ok && (motionSets == 0 || workspace->motionSetTimingWeights != nullptr);
    // Counts bools as well as triggers, one byte for each: a float, a bool, a trigger and an int
    // give 2.
    uint32_t triggers = 0;
    if (const ValueArrayConstant* values = constant.m_Values.Get())
        for (uint32_t i = 0; i < values->m_Count; ++i)
            triggers +=
                values->m_ValueArray[i].m_Type == kBoolValueType || values->m_ValueArray[i].m_Type == kTriggerValueType
                    ? 1
                    : 0;
    workspace->triggers = NewBlobArray<uint8_t>(allocator, triggers);
    workspace->triggerCount = workspace->triggers != nullptr ? triggers : 0;
    ok = ok && (triggers == 0 || workspace->triggers != nullptr);
    if (!ok)
    {
        DestroyControllerWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

// Has to cope with a workspace whose creation stopped midway: null outputs, workspaces and arrays
// are all accepted. The per-machine records are released before the arrays that list them.
void DestroyControllerWorkspace(ControllerWorkspace* workspace, BlobAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (uint32_t i = 0; i < workspace->stateMachineCount; ++i)
    {
        DestroyStateMachineOutput(workspace->outputs[i], allocator);
        DestroyStateMachineWorkspace(workspace->workspaces[i], allocator);
    }
    Free(workspace->motionSetTimingWeights, allocator);
    Free(workspace->triggers, allocator);
    Free(workspace->workspaces, allocator);
    Free(workspace->outputs, allocator);
    allocator.Deallocate(workspace);
}

// Links the given parts without copying them. Layers, machines, values and default values stay the
// caller's and must outlive the constant; only the record and its two pointer arrays are allocated
// here.
ControllerConstant* CreateControllerConstant(uint32_t layerCount, LayerConstant* const* layers,
                                             uint32_t stateMachineCount, StateMachineConstant* const* stateMachines,
                                             ValueArrayConstant* values, ValueArray* defaultValues,
                                             BlobAllocator& allocator)
{
    ControllerConstant* constant = NewBlobArray<ControllerConstant>(allocator, 1);
    if (constant == nullptr)
        return nullptr;
    // These wrappers work on the constant's own count and pointer fields, so an allocation through
    // them is visible to DestroyControllerConstant.
    OffsetPtrArray<OffsetPtr<LayerConstant>> layerArray(constant->m_LayerCount, constant->m_LayerArray);
    OffsetPtrArray<OffsetPtr<StateMachineConstant>> machineArray(constant->m_StateMachineCount,
                                                                 constant->m_StateMachineArray);
    // If the layer array is refused the machine array is not attempted, and the cleanup frees
    // whichever of them exists.
    if (!layerArray.Allocate(layerCount, allocator) || !machineArray.Allocate(stateMachineCount, allocator))
    {
        DestroyControllerConstant(constant, allocator);
        return nullptr;
    }
    for (uint32_t i = 0; i < layerCount; ++i)
        layerArray[i].Set(layers[i]);
    for (uint32_t i = 0; i < stateMachineCount; ++i)
        machineArray[i].Set(stateMachines[i]);
    constant->m_Values.Set(values);
    constant->m_DefaultValues.Set(defaultValues);
    return constant;
}

// Frees only what CreateControllerConstant allocated. The layers, machines and value arrays it
// pointed to are left untouched, so their owner must release them separately.
void DestroyControllerConstant(ControllerConstant* constant, BlobAllocator& allocator)
{
    if (constant == nullptr)
        return;
    Free(constant->m_LayerArray.Get(), allocator);
    Free(constant->m_StateMachineArray.Get(), allocator);
    allocator.Deallocate(constant);
}

// Refers to the machine and its motion set by index, and neither index is checked here.
// m_DefaultWeight is not set either; CreateControllerMemory reads it as the starting layer weight,
// so a caller wanting a particular weight assigns it beforehand.
LayerConstant* CreateLayerConstant(uint32_t stateMachineIndex, uint32_t motionSetIndex, BlobAllocator& allocator)
{
    LayerConstant* layer = NewBlobArray<LayerConstant>(allocator, 1);
    if (layer == nullptr)
        return nullptr;
    layer->m_StateMachineIndex = stateMachineIndex;
    layer->m_StateMachineMotionSetIndex = motionSetIndex;
    layer->m_IKPass = true;
    layer->m_SyncedLayerAffectsTiming = false;
    return layer;
}
