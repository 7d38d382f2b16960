/*
 * Builds an animator controller asset from its authored description. Each layer gives a state
 * machine and a layer record, and the parameters give a typed value layout with defaults; all of
 * it is assembled in scratch memory and then set on a new controller. States, parameters and
 * layers are identified by the CRC32 of their names, while transitions and clips are addressed by
 * index, so the order of the description's lists is kept throughout. Once the constant is
 * accepted, the names are added to the string table under the same hashes and the clips are
 * attached.
 */
#include "Tools/SerializedFile/AnimatorControllerWriter.h"

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/AnimatorController.h"
#include "Runtime/AnimationData/StateMachineRecords.h"
#include "Runtime/AnimationEvaluation/BlendTreeEvaluation.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/AnimationEvaluation/ControllerWorkspace.h"
#include "Runtime/AnimationEvaluation/HumanPoseOps.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Objects/BaseObject.h"

namespace
{
// The one way names become ids here. A condition finds its parameter only because both hash the
// same text the same way.
uint32_t Hash(const std::string& text)
{
    return ComputeCRC32OfString(text.c_str());
}

// Gives each parameter its hash and its place within the array of its own type. Order follows the
// description, which FillDefaults relies on.
ValueArrayConstant* BuildParameterLayout(const ComposedController& description, BlobAllocator& allocator)
{
    ValueArrayConstant* layout = NewBlobRecord<ValueArrayConstant>(allocator);
    OffsetPtrArray<ValueConstant> values(layout->m_Count, layout->m_ValueArray);
    values.Allocate(uint32_t(description.parameters.size()), allocator);
    // Floats and integers count separately; every other type, bools and triggers alike, shares the
    // bool count. Float, bool, float, trigger get the indices 0, 0, 1, 1.
    uint32_t floats = 0, ints = 0, bools = 0;
    for (size_t i = 0; i < description.parameters.size(); ++i)
    {
        const ComposedControllerParameter& parameter = description.parameters[i];
        ValueConstant& value = values[i];
        value.m_ID = Hash(parameter.name);
        value.m_Type = parameter.type;
        value.m_Index = parameter.type == kFloatValueType ? floats++
                        : parameter.type == kIntValueType ? ints++
                                                          : bools++;
    }
    return layout;
}

// Writes each default to the place the layout gave it. Entry i of the layout must belong to
// parameter i, and defaults must have been created from that same layout so its arrays are long
// enough.
void FillDefaults(const ComposedController& description, const ValueArrayConstant& layout, ValueArray& defaults)
{
    for (size_t i = 0; i < description.parameters.size(); ++i)
    {
        const ComposedControllerParameter& parameter = description.parameters[i];
        const uint32_t index = layout.m_ValueArray.Get()[i].m_Index;
        if (parameter.type == kFloatValueType)
            defaults.m_FloatValues.Get()[index] = parameter.defaultFloat;
        else if (parameter.type == kIntValueType)
            defaults.m_IntValues.Get()[index] = parameter.defaultInt;
        else
            defaults.m_BoolValues.Get()[index] = parameter.defaultBool;
    }
}

// Makes the record for one transition. The destination goes in twice, as an index into the layer's
// states and as the hash of its full path, so the caller must pass the id that matches
// description.to and must have checked that index.
TransitionConstant* BuildTransition(const ComposedControllerTransition& description, uint32_t destinationID,
                                    BlobAllocator& allocator)
{
    TransitionConstant* transition = NewBlobRecord<TransitionConstant>(allocator);
    OffsetPtrArray<OffsetPtr<ConditionConstant>> conditions(transition->m_ConditionCount,
                                                            transition->m_ConditionConstantArray);
    conditions.Allocate(uint32_t(description.conditions.size()), allocator);
    for (size_t i = 0; i < description.conditions.size(); ++i)
    {
        // The array holds offset pointers, so each condition is a record of its own that is linked
        // in afterwards.
        ConditionConstant* condition = NewBlobRecord<ConditionConstant>(allocator);
        condition->m_ConditionMode = description.conditions[i].mode;
        condition->m_EventID = Hash(description.conditions[i].parameter);
        condition->m_EventThreshold = description.conditions[i].threshold;
        conditions[i].Set(condition);
    }
    transition->m_DestinationState = uint32_t(description.to);
    transition->m_FullPathID = destinationID;
    transition->m_ID = destinationID;
    // An exit time of 0 counts as set; only a negative one turns it off, and then 0 is stored in
    // place of the marker. So -1 gives no exit time and 0, while 0.75 gives an exit time of 0.75.
    transition->m_HasExitTime = description.exitTime >= 0.0f;
    transition->m_ExitTime = description.exitTime >= 0.0f ? description.exitTime : 0.0f;
    transition->m_TransitionDuration = description.duration;
    transition->m_HasFixedDuration = description.fixedDuration;
    transition->m_InterruptionSource = description.interruptionSource;
    transition->m_CanTransitionToSelf = description.canTransitionToSelf;
    return transition;
}

// A root 1D node over one leaf per child: the child's clip at time scale 1.
BlendTreeConstant* BuildBlendTree1d(const ComposedControllerState& state, BlobAllocator& allocator)
{
    const uint32_t count = uint32_t(state.blendChildren.size());
    BlendTreeConstant* tree = NewBlobRecord<BlendTreeConstant>(allocator);
    OffsetPtrArray<OffsetPtr<BlendTreeNodeConstant>> nodes(tree->m_NodeCount, tree->m_NodeArray);
    // One node more than there are children, for the root at index 0.
    nodes.Allocate(count + 1, allocator);
    BlendTreeNodeConstant* root = NewBlobRecord<BlendTreeNodeConstant>(allocator);
    root->m_BlendType = kSimple1D;
    root->m_BlendEventID = Hash(state.blendParameter);
    OffsetPtrArray<uint32_t> children(root->m_ChildCount, root->m_ChildIndices);
    children.Allocate(count, allocator);
    // The thresholds live in a separate record tied to the root; entry k belongs to the root's
    // child k and is kept in the order given.
    Blend1dDataConstant* data = NewBlobRecord<Blend1dDataConstant>(allocator);
    OffsetPtrArray<float> thresholds(data->m_ChildCount, data->m_ChildThresholdArray);
    thresholds.Allocate(count, allocator);
    root->m_Blend1dData.Set(data);
    nodes[0].Set(root);
    for (uint32_t k = 0; k < count; ++k)
    {
        BlendTreeNodeConstant* leaf = NewBlobRecord<BlendTreeNodeConstant>(allocator);
        leaf->m_ClipID = uint32_t(state.blendChildren[k].clip);
        leaf->m_Duration = 1.0f;
        nodes[k + 1].Set(leaf);
        // Child indices point into the node array, where the leaves start after the root. Three
        // children fill nodes 1, 2 and 3, and the root lists exactly those.
        children[k] = k + 1;
        thresholds[k] = state.blendChildren[k].threshold;
    }
    return tree;
}

// Blend children take precedence over the state's single clip. A negative clip without children
// gives null, a state with no motion.
BlendTreeConstant* BuildStateMotion(const ComposedControllerState& state, BlobAllocator& allocator)
{
    if (!state.blendChildren.empty())
        return BuildBlendTree1d(state, allocator);
    return state.clip >= 0 ? MakeSingleClipBlendTree(state.clip, allocator) : nullptr;
}

// Builds the states in list order, each with the transitions that leave it. That order matters
// because the default state and the transition destinations are indices into the same list.
StateMachineConstant* BuildStateMachine(const ComposedControllerLayer& layer, BlobAllocator& allocator)
{
    std::vector<StateConstant*> states;
    for (size_t s = 0; s < layer.states.size(); ++s)
    {
        const ComposedControllerState& state = layer.states[s];
        std::vector<TransitionConstant*> transitions;
        // Picks out this state's transitions in their authored order. One whose destination is
        // outside the list is left out, since the destination's name is needed for its id; one
        // whose source matches no state is never picked up.
        for (const ComposedControllerTransition& transition : layer.transitions)
            if (transition.from == int32_t(s) && transition.to >= 0 && size_t(transition.to) < layer.states.size())
                transitions.push_back(BuildTransition(
                    transition, ComposedStateFullPathID(layer.name, layer.states[size_t(transition.to)].name),
                    allocator));
        BlendTreeConstant* tree = BuildStateMotion(state, allocator);
        // The record only points at the local transition list and tree pointer, so the state must
        // be created before this pass of the loop ends.
        StateDescription record;
        record.transitions = transitions.data();
        record.transitionCount = uint32_t(transitions.size());
        record.speed = state.speed;
        record.writeDefaultValues = state.writeDefaults;
        record.blendTrees = &tree;
        record.motionSetCount = 1;
        record.nameID = Hash(state.name);
        record.pathID = ComposedStateFullPathID(layer.name, state.name);
        record.fullPathID = record.pathID;
        record.loop = state.loop;
        states.push_back(CreateStateConstant(record, allocator));
    }
    return CreateStateMachineConstant(states.data(), uint32_t(states.size()), uint32_t(layer.defaultState), nullptr, 0,
                                      nullptr, 0, 1, allocator);
}
} // namespace

// For layer "Base Layer" and state "Run" the hashed text is "Base Layer.Run". The string table
// code below joins the names the same way, and the two must agree for the id to lead back to its
// path.
uint32_t ComposedStateFullPathID(const std::string& layer, const std::string& state)
{
    return Hash(layer + "." + state);
}

// Runs in a fixed order: machines and layers, parameter layout, defaults, the whole constant, and
// only then the asset with its names and clips. The caller owns the result.
AnimatorController* BuildAnimatorController(const ComposedController& description)
{
    // Built from pieces in scratch blocks, then copied into the asset.
    ChainedBlockAllocator scratch;
    std::vector<StateMachineConstant*> machines;
    std::vector<LayerConstant*> layers;
    for (size_t l = 0; l < description.layers.size(); ++l)
    {
        machines.push_back(BuildStateMachine(description.layers[l], scratch));
        // Layer l is given machine l, which holds because one machine is added for each layer in
        // the same pass.
        LayerConstant* layer = CreateLayerConstant(uint32_t(l), 0, scratch);
        SetFullHumanPoseMask(layer->m_BodyMask);
        layer->m_Binding = Hash(description.layers[l].name);
        layer->m_DefaultWeight = description.layers[l].weight;
        layer->m_LayerBlendingMode = description.layers[l].blendingMode;
        layer->m_IKPass = description.layers[l].ikPass;
        layers.push_back(layer);
    }
    // The layout comes first because the default arrays are sized from it and the defaults are
    // placed by its indices.
    ValueArrayConstant* values = BuildParameterLayout(description, scratch);
    ValueArray* defaults = CreateValueArray(values, scratch);
    FillDefaults(description, *values, *defaults);
    ControllerConstant* constant = CreateControllerConstant(
        uint32_t(layers.size()), layers.data(), uint32_t(machines.size()), machines.data(), values, defaults, scratch);

    AnimatorController* controller = Object::Produce<AnimatorController>();
    controller->SetName(description.name.c_str());
    // Either the assembly or the controller itself may turn the description down. The new object
    // is destroyed in both cases, so a null result leaves nothing for the caller to free.
    if (constant == nullptr || !controller->SetControllerConstant(*constant))
    {
        DestroyObjectInstance(controller);
        return nullptr;
    }
    // The constant carries only hashes; this table gives the names back. States go in under the
    // short name and the full path, so "Idle" in two layers has one short hash but two path
    // hashes.
    AvatarStringTable& strings = controller->GetStringTable();
    for (const ComposedControllerParameter& parameter : description.parameters)
        strings.Insert(Hash(parameter.name), parameter.name.c_str());
    for (const ComposedControllerLayer& layer : description.layers)
    {
        strings.Insert(Hash(layer.name), layer.name.c_str());
        for (const ComposedControllerState& state : layer.states)
        {
            strings.Insert(Hash(state.name), state.name.c_str());
            const std::string path = layer.name + "." + state.name;
            strings.Insert(Hash(path), path.c_str());
        }
    }
    // Appended in list order, because states and blend leaves refer to clips by their position in
    // this list.
    for (AnimationClip* clip : description.clips)
        controller->GetAnimationClipsForEdit().PushBack(PPtr<AnimationClip>(clip));
    controller->SetMultiThreadedStateMachine(description.multiThreaded);
    return controller;
}
