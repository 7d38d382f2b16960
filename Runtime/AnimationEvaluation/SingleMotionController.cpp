/*
 * Builds a small controller from the inside out, starting with a blend tree and ending with the
 * controller itself, and takes it apart again. Each step runs only if the one before it gave an
 * object, so a failure at any point falls through to one cleanup block at the end of the builder.
 * The finished controller refers to the pieces and does not copy them, so the destroy function
 * walks its arrays and frees them one by one with the allocator it is given.
 */
#include "Runtime/AnimationEvaluation/SingleMotionController.h"

#include "Runtime/AnimationData/StateMachineRecords.h"
#include "Runtime/AnimationEvaluation/BlendTreeEvaluation.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/AnimationEvaluation/ControllerWorkspace.h"
#include "Runtime/AnimationEvaluation/HumanPoseOps.h"
#include "Runtime/AnimationEvaluation/ValueArrayOperations.h"

ControllerConstant* BuildSingleMotionController(uint32_t stateID, const ValueArrayConstant* layout,
                                                BlobAllocator& allocator)
{
    BlendTreeConstant* tree = MakeSingleClipBlendTree(0, allocator);
    StateDescription description;
    description.blendTrees = &tree;
    description.motionSetCount = 1;
    description.nameID = stateID;
    description.pathID = stateID;
    description.fullPathID = stateID;
    description.loop = true;
    StateConstant* state = tree != nullptr ? CreateStateConstant(description, allocator) : nullptr;
    StateMachineConstant* machine =
        state != nullptr ? CreateStateMachineConstant(&state, 1, 0, nullptr, 0, nullptr, 0, 1, allocator) : nullptr;
    LayerConstant* layer = machine != nullptr ? CreateLayerConstant(0, 0, allocator) : nullptr;
    ValueArrayConstant* values = nullptr;
    ValueArray* defaults = nullptr;
    if (layer != nullptr)
    {
        SetFullHumanPoseMask(layer->m_BodyMask);
        layer->m_DefaultWeight = 1.0f;
        static const ValueArrayConstant kEmptyLayout;
        // A null layout gives an empty value table and is not a failure.
        values = CopyValueArrayConstant(layout != nullptr ? *layout : kEmptyLayout, allocator);
        defaults = values != nullptr ? CreateValueArray(values, allocator) : nullptr;
    }
    ControllerConstant* constant =
        defaults != nullptr ? CreateControllerConstant(1, &layer, 1, &machine, values, defaults, allocator) : nullptr;
    if (constant != nullptr)
        return constant;
    // No controller refers to these pieces, so they are freed here, last made first. The ones that
    // were not reached are still null.
    DestroyValueArray(defaults, allocator);
    DestroyValueBlob(values, allocator);
    if (layer != nullptr)
        allocator.Deallocate(layer);
    DestroyStateMachineConstant(machine, allocator);
    DestroyStateConstant(state, allocator);
    DestroyBlendTreeConstant(tree, allocator);
    return nullptr;
}

void DestroySingleMotionController(ControllerConstant* constant, BlobAllocator& allocator)
{
    if (constant == nullptr)
        return;
    // Children go before their parents: trees are found through the state's array and states
    // through the machine's, so freeing a parent first would lose the way to them.
    for (uint32_t m = 0; m < constant->m_StateMachineCount; ++m)
    {
        StateMachineConstant* machine = constant->m_StateMachineArray[m].Get();
        for (uint32_t s = 0; machine != nullptr && s < machine->m_StateCount; ++s)
        {
            StateConstant* state = machine->m_StateConstantArray[s].Get();
            for (uint32_t t = 0; state != nullptr && t < state->m_BlendTreeCount; ++t)
                DestroyBlendTreeConstant(state->m_BlendTreeConstantArray[t].Get(), allocator);
            DestroyStateConstant(state, allocator);
        }
        DestroyStateMachineConstant(machine, allocator);
    }
    for (uint32_t l = 0; l < constant->m_LayerCount; ++l)
        if (LayerConstant* layer = constant->m_LayerArray[l].Get())
            allocator.Deallocate(layer);
    // The controller itself goes last, because its pointers are read up to here.
    DestroyValueArray(constant->m_DefaultValues.Get(), allocator);
    DestroyValueBlob(constant->m_Values.Get(), allocator);
    DestroyControllerConstant(constant, allocator);
}
