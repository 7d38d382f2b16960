/*
 * Advances one layer by a frame and sets the weights, times and clips of its mixer graph.
 * StartStateMachine prepares the first state; after that UpdateStateMachine tidies up a finished
 * transition, times the current state, looks for a go-to or a transition, and lets
 * ProgressTransition time and blend in the next state. State that lasts between frames lives in
 * StateMachineMemory, while StateMachineOutput carries the frame's flags and event codes. Clips
 * must be bound before a state is timed, because timing reads their lengths. A finished transition
 * is swapped in memory at once but in the graph only at the next update.
 */
#include "Runtime/AnimationEvaluation/StateMachineUpdate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/AnimationEvaluation/ValueArrayOperations.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Which transition lists a layer searches, in order.
enum TransitionListKind
{
    kAnyStateList,
    kCurrentStateList,
    kNextStateList,
};

// A missing id, a wrong type or a slot out of range leaves value as it was. Callers rely on this
// and fill in the state's own setting first.
bool ReadFloatParameter(const StateMachineInput& input, uint32_t id, float& value)
{
    const int32_t index = FindValueIndexById(input.layout, id);
    if (index < 0 || input.values == nullptr)
        return false;
    const ValueConstant& entry = input.layout->m_ValueArray[index];
    if (entry.m_Type != kFloatValueType || entry.m_Index >= input.values->m_FloatCount)
        return false;
    value = input.values->m_FloatValues[entry.m_Index];
    return true;
}

// Accepts plain bools only; a trigger parameter leaves value unchanged.
bool ReadBoolParameter(const StateMachineInput& input, uint32_t id, bool& value)
{
    const int32_t index = FindValueIndexById(input.layout, id);
    if (index < 0 || input.values == nullptr)
        return false;
    const ValueConstant& entry = input.layout->m_ValueArray[index];
    if (entry.m_Type != kBoolValueType || entry.m_Index >= input.values->m_BoolCount)
        return false;
    value = input.values->m_BoolValues[entry.m_Index];
    return true;
}

const StateConstant* StateAt(const StateMachineConstant& machine, int32_t index)
{
    if (index < 0 || uint32_t(index) >= machine.m_StateCount)
        return nullptr;
    return machine.m_StateConstantArray[index].Get();
}

bool SideHasWeight(const StateMachineMixerGraph& graph, uint32_t motionSet, StateMachineSide side)
{
    const uint32_t count = graph.GetClipInputCount(motionSet, side);
    for (uint32_t i = 0; i < count; ++i)
        if (graph.GetClipWeight(motionSet, side, i) != 0.0f)
            return true;
    return false;
}

uint32_t MotionSetCount(const StateMachineConstant& machine, const StateMachineMemory& memory)
{
    // Bounded by both counts, because the loops that use it index the memory's weight array as
    // well as the machine's motion sets.
    return std::min(machine.m_MotionSetCount, memory.m_MotionSetCount);
}

// Gives a motion set full weight while its current side plays something and none while it is
// empty. An interrupted transition counts as playing, since its source is then a captured pose and
// not the current side's clips. ProgressTransition may replace the value later in the frame.
void SetAutoWeights(const StateMachineConstant& machine, const StateMachineOutput& output, StateMachineMemory& memory)
{
    for (uint32_t f = 0; f < MotionSetCount(machine, memory); ++f)
        memory.m_MotionSetAutoWeightArray[f] =
            memory.m_InInterruptedTransition || SideHasWeight(*output.mixers, f, kCurrentSide) ? 1.0f : 0.0f;
}

uint32_t EnteredOrUpdating(const StateMachineInput& input)
{
    return input.firstEval == 1 ? kStateEventEntered : kStateEventUpdating;
}

float& SidePreviousTime(StateMachineMemory& memory, StateMachineSide side)
{
    return side == kCurrentSide ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
}

// The search order of the transition lists; returns their number.
uint32_t SearchOrder(const StateMachineMemory& memory, const TransitionConstant* active, TransitionListKind* order)
{
    // No listed transition is running, so the any-state list goes before the current state's own.
    if (memory.m_TransitionIndex == -1)
    {
        order[0] = kAnyStateList;
        order[1] = kCurrentStateList;
        return 2;
    }
    // Without a transition record there is no interruption source to read, so nothing is searched.
    if (active == nullptr)
        return 0;
    switch (active->m_InterruptionSource)
    {
    case 1:
        order[0] = kAnyStateList, order[1] = kCurrentStateList;
        return 2;
    case 2:
        order[0] = kAnyStateList, order[1] = kNextStateList;
        return 2;
    case 3:
        order[0] = kAnyStateList, order[1] = kCurrentStateList, order[2] = kNextStateList;
        return 3;
    case 4:
        order[0] = kAnyStateList, order[1] = kNextStateList, order[2] = kCurrentStateList;
        return 3;
    // Other sources do not allow an interruption: an empty order means that the running transition
    // goes on to its end.
    default:
        return 0;
    }
}

struct SearchResult
{
    bool taken = false;
    bool hostGone = false;
    float overshoot = 0.0f;
};

SearchResult SearchTransitions(const StateMachineConstant& machine, StateMachineInput& input,
                               StateMachineOutput& output, StateMachineMemory& memory, bool wasInTransition,
                               float previousTime, float dt)
{
    SearchResult result;
    const TransitionConstant* active = GetActiveTransition(machine, memory);
    TransitionListKind order[3];
    const uint32_t listCount = SearchOrder(memory, active, order);
    const int32_t sourceIndex = memory.m_TransitionSourceStateIndex;
    const int32_t activeIndex = memory.m_TransitionIndex;
    const bool ordered = wasInTransition && active != nullptr && active->m_OrderedInterruption;
    // Used when no controller is lent: no host to notify and no pending record to fill.
    StateMachineControllerContext local;
    StateMachineControllerContext& controller = input.controller != nullptr ? *input.controller : local;
    bool pastOwnList = false;
    for (uint32_t l = 0; l < listCount && !pastOwnList; ++l)
    {
        const TransitionListKind kind = order[l];
        const int32_t state = kind == kAnyStateList       ? -1
                              : kind == kCurrentStateList ? memory.m_CurrentStateIndex
                                                          : memory.m_NextStateIndex;
        const OffsetPtr<TransitionConstant>* list = machine.m_AnyStateTransitionConstantArray.Get();
        uint32_t count = machine.m_AnyStateTransitionCount;
        if (kind != kAnyStateList)
        {
            const StateConstant* owner = StateAt(machine, state);
            if (owner == nullptr)
                continue;
            list = owner->m_TransitionConstantArray.Get();
            count = owner->m_TransitionCount;
        }
        // Ordered interruption: only transitions before the active one in
        // its own list, and no list after it.
        if (ordered && state == sourceIndex && (kind == kAnyStateList) == (sourceIndex == -1))
        {
            pastOwnList = true;
            if (kind != kNextStateList)
                count = std::min(count, uint32_t(std::max(activeIndex, 0)));
        }
        // By now the current state has been timed for this frame, so its stored time is the end of
        // the window, and previousTime, saved before that, is the start. During an interrupted
        // transition the current state is not timed; both are then equal and no exit time can
        // fire.
        TransitionSearchInput search{input.values, memory.m_CurrentStatePreviousTime, previousTime};
        if (kind == kNextStateList)
        {
            // The next state has not been timed yet in this frame, so its stored time is last
            // frame's. The start of the window is worked out from the step: time 0.5, a 2 second
            // state and dt 0.1 give a window from 0.45 to 0.5.
            search.currentTime = memory.m_NextStatePreviousTime;
            search.previousTime = memory.m_NextStatePreviousTime - dt / memory.m_NextStateDuration;
        }
        TransitionSearchOutput found;
        result.taken = FindTransition(list, count, search, found, input.layout, machine, controller, output, memory,
                                      input.triggers, input.triggerCount, state);
        // Tested before the result is used, since FindTransition also returns false when the host
        // has gone during the call.
        if (controller.host != nullptr && !controller.host->IsValid())
        {
            result.hostGone = true;
            return result;
        }
        if (result.taken)
        {
            result.overshoot = found.overshoot;
            break;
        }
        if (memory.m_InDynamicTransition)
            break;
    }
    return result;
}

void ApplyGoto(const StateMachineConstant& machine, StateMachineInput& input, StateMachineOutput& output,
               StateMachineMemory& memory, bool wasInTransition, bool& taken)
{
    PendingStateStart* pending = input.controller != nullptr ? input.controller->pending : nullptr;
    if (!memory.m_ActiveGotoState || pending == nullptr || pending->stateID == 0)
        return;
    const int32_t index = FindStateIndexById(machine, pending->stateID);
    // An id that matches no state changes nothing here, and the running state or transition
    // carries on.
    if (index < 0)
        return;
    memory.m_NextStateIndex = index;
    // Cleared so that timing the next state takes the pendingStart path, which starts from the
    // time stored below, and not the path for listed transitions.
    memory.m_ActiveGotoState = false;
    memory.m_InTransition = true;
    memory.m_InDynamicTransition = true;
    // There is no transition record behind a go-to. Index -1 makes GetActiveTransition return
    // null, so the duration and the fixed flag come from memory alone.
    memory.m_TransitionIndex = -1;
    memory.m_TransitionSourceStateIndex = -1;
    memory.m_TransitionDuration = pending->transitionDuration;
    memory.m_TransitionOffset = pending->normalizedOffset;
    memory.m_TransitionTime = pending->transitionTime;
    memory.m_TransitionStartTime = memory.m_CurrentStatePreviousTime;
    memory.m_FixedTransition = pending->fixedDuration;
    // The state starts as far in as the transition already is: offset 0.25 with transition time
    // 0.1 starts at 0.35.
    memory.m_NextStatePreviousTime = pending->normalizedOffset + memory.m_TransitionTime;
    output.interrupted = wasInTransition;
    output.nextEventCode = kStateEventEntered;
    taken = true;
}

// Makes the next state the current one in memory. The leaving state's values are copied to the
// exit fields first, since the lines after overwrite them.
void CompleteTransition(StateMachineOutput& output, StateMachineMemory& memory)
{
    memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
    memory.m_ExitStateSpeedModifier = memory.m_CurrentStateSpeedModifier;
    memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
    output.currentEventCode = kStateEventLeft;
    // The graph's sides have not been swapped yet, so the current side still holds the clips of
    // the state that is left.
    SetStateEventCodes(kStateEventLeft, memory, output, kCurrentSide);
    memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
    memory.m_CurrentStateDuration = memory.m_NextStateDuration;
    memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
    memory.m_CurrentStateIndex = memory.m_NextStateIndex;
    memory.m_TransitionTime = 0.0f;
    memory.m_TransitionIndex = -1;
    memory.m_TransitionSourceStateIndex = -1;
    memory.m_TransitionOffset = 0.0f;
    memory.m_InTransition = false;
    memory.m_InDynamicTransition = false;
    // The graph has to keep its wiring for the blend of this frame, so the swap of its sides is
    // left to CleanAfterTransition in the next update.
    memory.m_CleanAfterTransition = true;
}

void ProgressTransition(const StateMachineConstant& machine, StateMachineInput& input, StateMachineOutput& output,
                        StateMachineMemory& memory, StateMachineWorkspace& workspace, bool taken, float overshoot,
                        float dt)
{
    // Binding comes before the timing below, which needs the clip lengths and weights of the next
    // side.
    if (taken || memory.m_ResetPlayableGraph)
        BindStateClips(machine, output, memory, kNextSide);
    const TransitionConstant* active = GetActiveTransition(machine, memory);
    // A fixed transition duration is in seconds, otherwise it is a fraction of the current state.
    // With duration 0.25, dt 0.1 and a 2 second state, a fixed transition advances by 0.1 / 0.25 =
    // 0.4, the other kind by 0.05 / 0.25 = 0.2.
    const bool fixed = memory.m_FixedTransition || (active != nullptr && active->m_HasFixedDuration);
    const float currentDuration = memory.m_CurrentStateDuration;
    const float divisor = fixed || currentDuration == 0.0f ? 1.0f : currentDuration;
    // In the frame it is taken, a transition advances only by the time since its exit point, not
    // by a whole frame.
    const float v = taken ? 0.0f : dt / divisor;
    // The overshoot is in loops of the current state, so a fixed transition needs it in seconds:
    // 0.1 of a 2 second state is 0.2. An infinite duration is replaced by 1, because multiplying
    // it by a zero overshoot would not give a number.
    const float m = fixed && std::isfinite(currentDuration) ? currentDuration : 1.0f;
    // A duration of zero completes the transition in this frame and avoids the division.
    const float u = memory.m_TransitionDuration == 0.0f ? 1.0f : (m * overshoot + v) / memory.m_TransitionDuration;
    memory.m_TransitionTime += u;
    const float w = std::clamp(memory.m_TransitionTime, 0.0f, 1.0f);

    if (const StateConstant* next = StateAt(machine, memory.m_NextStateIndex))
    {
        EvaluateStateTiming(*next, input, output, memory, workspace, kNextSide, memory.m_InDynamicTransition && taken);
        output.ikOnFeet = output.ikOnFeet || next->m_IKOnFeet;
    }
    // Follows the timing because it depends on the new clip weights. It also replaces the updating
    // code that the timing may have given the clips, so a state entered after the first evaluation
    // still reports its entry.
    if (taken)
        SetStateEventCodes(kStateEventEntered, memory, output, kNextSide);

    StateMachineMixerGraph& graph = *output.mixers;
    for (uint32_t f = 0; f < MotionSetCount(machine, memory); ++f)
    {
        const bool sourceWeighted = graph.InputZeroHasWeight(f);
        const bool nextWeighted = SideHasWeight(graph, f, kNextSide);
        float nextWeight = w;
        // Nothing to blend from: the next state gets the full weight inside the layer and the
        // layer itself fades in. At w = 0.3 the auto weight is 0.3 and the next weight 1, so the
        // pose is not mixed with an empty input.
        if (!sourceWeighted && nextWeighted)
        {
            memory.m_MotionSetAutoWeightArray[f] = w;
            nextWeight = 1.0f;
        }
        else if (!nextWeighted && (sourceWeighted || memory.m_InInterruptedTransition))
        {
            memory.m_MotionSetAutoWeightArray[f] = 1.0f - w;
            nextWeight = 0.0f;
        }
        graph.SetMotionSetWeight(f, 0, 1.0f - nextWeight);
        graph.SetMotionSetWeight(f, 1, nextWeight);
    }
    // Tests the unclamped time, after the weights have been set, so the last frame shows the next
    // state in full before the states change places.
    if (memory.m_TransitionTime >= 1.0f)
        CompleteTransition(output, memory);
}
} // namespace

// Evaluates the state's blend trees, hands weights and settings to the clips of one side, and
// returns the state's length in seconds at normal speed, averaged over the motion sets.
float SetupStateMotions(const StateConstant& state, StateMachineInput& input, StateMachineOutput& output,
                        StateMachineWorkspace& workspace, StateMachineSide side)
{
    bool mirror = state.m_Mirror;
    if (state.m_MirrorParamID != 0)
        ReadBoolParameter(input, state.m_MirrorParamID, mirror);
    float cycleOffset = state.m_CycleOffset;
    if (state.m_CycleOffsetParamID != 0)
        ReadFloatParameter(input, state.m_CycleOffsetParamID, cycleOffset);
    cycleOffset = std::clamp(cycleOffset, 0.0f, 1.0f);

    StateMachineMixerGraph& graph = *output.mixers;
    BlendTreeBufferSet& buffers = *workspace.buffers;
    for (uint32_t f = 0; f < buffers.count; ++f)
    {
        const uint32_t inputs = graph.GetClipInputCount(f, side);
        // The loop below writes only the leaves that the tree reports, so weights from the last
        // frame have to be cleared first.
        for (uint32_t i = 0; i < inputs; ++i)
            graph.SetClipWeight(f, side, i, 0.0f);
        const BlendTreeConstant* tree = GetStateBlendTree(state, f);
        if (tree == nullptr)
            continue;
        *buffers.inputs[f] = {input.layout, input.values};
        BlendLeafList& leaves = *buffers.outputs[f];
        ComputeBlendTreeLeaves(*tree, *buffers.inputs[f], leaves, *buffers.workspaces[f], input.clips);
        // The list ends at the first entry with clip index -1, or at its capacity when it is full.
        for (uint32_t e = 0; e < leaves.capacity && leaves.entries[e].clipIndex != -1; ++e)
        {
            const BlendLeafEntry& leaf = leaves.entries[e];
            // A leaf index is used directly as a clip input of this side, so it has to follow the
            // order in which BindStateClips hands out the inputs. A leaf without an input is
            // passed over.
            if (leaf.leafIndex < 0 || uint32_t(leaf.leafIndex) >= inputs)
                continue;
            graph.SetClipWeight(f, side, uint32_t(leaf.leafIndex), leaf.weight);
            StateClipState& clip = graph.GetClipState(f, side, uint32_t(leaf.leafIndex));
            clip.speed = leaf.timeScale * state.m_Speed;
            // Two mirrors cancel out: a mirrored leaf in a mirrored state plays unmirrored.
            clip.mirror = leaf.mirror != mirror;
            // Mirroring the state shifts its clips by half a cycle; a leaf's own mirror does not.
            // A mirrored state with offset 0.2 and a leaf offset of 0.1 gives 0.8.
            clip.cycleOffset = (mirror ? 0.5f : 0.0f) + cycleOffset + leaf.cycleOffset;
            clip.nameID = state.m_NameID;
            clip.pathID = state.m_PathID;
            clip.fullPathID = state.m_FullPathID;
            clip.tagID = state.m_TagID;
            clip.loop = state.m_Loop;
        }
    }
    // Later motion sets override earlier ones by their weight.
    float duration = 0.0f;
    float remaining = 1.0f;
    // Walks from the last motion set down and passes on the share that is left. With lengths 2 and
    // 4 and weights 1 and 0.25, the last set adds 0.25 * 4 = 1 and leaves 0.75, the first adds
    // 0.75 * 2 = 1.5, and the result is 2.5. Sets without a tree use up no share.
    for (uint32_t f = buffers.count; f-- > 0;)
    {
        if (GetStateBlendTree(state, f) == nullptr)
            continue;
        const float weight = input.motionSetWeights != nullptr ? input.motionSetWeights[f] : 1.0f;
        duration += weight * buffers.outputs[f]->averageDuration * remaining;
        remaining *= 1.0f - weight;
    }
    return duration;
}

// Moves one side of the layer forward and gives its clips their times. Time is normalized, so 1 is
// one pass through the state whatever its length, and the stored time of the side is the base for
// the next frame.
void EvaluateStateTiming(const StateConstant& state, StateMachineInput& input, StateMachineOutput& output,
                         StateMachineMemory& memory, StateMachineWorkspace& workspace, StateMachineSide side,
                         bool pendingStart)
{
    float d = SetupStateMotions(state, input, output, workspace, side);
    // A state without motion still needs a length to divide by; it lasts one second at normal
    // speed.
    if (d == 0.0f)
        d = 1.0f;
    float k = 1.0f;
    if (state.m_SpeedParamID != 0)
        ReadFloatParameter(input, state.m_SpeedParamID, k);
    // The sign of the state's own speed is dropped here but stays in the clip speed that
    // SetupStateMotions sets; the parameter and the time scale keep their signs. With length 2 and
    // m_Speed -2, g is 2, the duration 1 second, and dt 0.1 advances the time by 0.1.
    const float g = std::fabs(state.m_Speed) * k * input.timeScale;
    // A state that stands still never ends. Its step is 0, and a pending time offset divided by
    // infinity adds nothing below.
    const float duration = g == 0.0f ? kInfinity : d / std::fabs(g);
    const float delta = input.deltaTime * g / d;
    if (side == kCurrentSide)
    {
        memory.m_CurrentStateSpeedModifier = k;
        memory.m_CurrentStateDuration = duration;
    }
    else
    {
        memory.m_NextStateSpeedModifier = k;
        memory.m_NextStateDuration = duration;
    }

    PendingStateStart* pending = input.controller != nullptr ? input.controller->pending : nullptr;
    float previous = SidePreviousTime(memory, side);
    float t = previous + delta;
    // First timing after a listed transition: the stored time of the side is ignored and the start
    // comes from the pending record. An offset of 0.2 seconds in a 1 second state plus a
    // normalized offset of 0.25 gives 0.45. Flag and offset are cleared so that this happens once.
    if (memory.m_ActiveGotoState && pending != nullptr && pending->stateID == 0)
    {
        t = pending->timeOffset / duration + pending->normalizedOffset;
        // The previous time is set one step back, so the clips see an ordinary frame and not a
        // jump from the side's old time.
        previous = t - delta;
        memory.m_ActiveGotoState = false;
        pending->timeOffset = 0.0f;
    }
    else if (pendingStart && pending != nullptr)
    {
        t = pending->timeOffset / duration + memory.m_NextStatePreviousTime;
        previous = t - delta;
        pending->timeOffset = 0.0f;
    }

    StateMachineMixerGraph& graph = *output.mixers;
    bool anyWeighted = false;
    for (uint32_t f = 0; f < workspace.buffers->count; ++f)
    {
        const uint32_t inputs = graph.GetClipInputCount(f, side);
        for (uint32_t i = 0; i < inputs; ++i)
        {
            const float weight = graph.GetClipWeight(f, side, i);
            // Counted before the length is asked for, so a weighted input whose length is not
            // available still makes the state count as playing.
            anyWeighted = anyWeighted || weight > 0.0f;
            float length = 0.0f;
            if (!graph.GetClipLength(f, side, i, length))
                continue;
            StateClipState& clip = graph.GetClipState(f, side, i);
            // Codes that are already set stay, and clips without weight report nothing.
            if (weight > 0.0f && clip.eventCode == kStateEventNone)
                clip.eventCode = EnteredOrUpdating(input);
            clip.ikOnFeet = state.m_IKOnFeet;
            // The clips share one normalized time, which keeps blended clips of different lengths
            // in step: at 0.25 a 1 second clip is at 0.25 and a 2 second clip at 0.5 seconds.
            clip.localTime = t * length;
            clip.previousTime = previous * length;
            // The clip keeps a pointer, so the memory must stay in place for as long as the clip
            // state is used.
            clip.memory = &memory;
            clip.firstEval = input.firstEval;
            clip.writeDefaults = state.m_WriteDefaultValues;
            clip.normalizedTime = t;
            clip.stateDuration = duration;
            clip.stateSpeed = state.m_Speed;
            clip.speedModifier = k;
        }
    }
    // A state that plays nothing and does not write defaults holds the values it found: the keep
    // input gets the full weight in each motion set.
    const bool keeps = !anyWeighted && !state.m_WriteDefaultValues;
    for (uint32_t f = 0; f < workspace.buffers->count; ++f)
        graph.SetKeepValues(f, side, keeps ? 1.0f : 0.0f, keeps);
    output.keepsValues[side] = keeps;
    uint32_t& code = side == kCurrentSide ? output.currentEventCode : output.nextEventCode;
    // A code set by the search or the go-to, such as entered, must not be replaced by updating.
    if (code == kStateEventNone)
        code = EnteredOrUpdating(input);
    // Written last, since the start of the step was read from it above. For the current side this
    // is also the time that the transition search takes as the end of the frame.
    SidePreviousTime(memory, side) = t;
}

void BindStateClips(const StateMachineConstant& machine, StateMachineOutput& output, const StateMachineMemory& memory,
                    StateMachineSide side)
{
    output.clipsBound = true;
    StateMachineMixerGraph& graph = *output.mixers;
    const StateConstant* state =
        StateAt(machine, side == kCurrentSide ? memory.m_CurrentStateIndex : memory.m_NextStateIndex);
    for (uint32_t f = 0; f < MotionSetCount(machine, memory); ++f)
    {
        const uint32_t inputs = graph.GetClipInputCount(f, side);
        uint32_t next = 0;
        // Leaf nodes fill the inputs in node order and inner nodes take none. With nodes inner,
        // clip 4, inner, clip 7, input 0 plays clip 4 and input 1 plays clip 7.
        if (const BlendTreeConstant* tree = state != nullptr ? GetStateBlendTree(*state, f) : nullptr)
            for (uint32_t n = 0; n < tree->m_NodeCount && next < inputs; ++n)
                if (!tree->m_NodeArray[n].IsNull() && tree->m_NodeArray[n]->m_ClipID != kInnerNodeClip)
                    graph.BindClip(f, side, next++, int32_t(tree->m_NodeArray[n]->m_ClipID));
        // Inputs left over are set to -1, so that clips of the state bound before do not stay on
        // this side. A state that does not exist clears them all.
        for (; next < inputs; ++next)
            graph.BindClip(f, side, next, -1);
    }
}

void SetStateEventCodes(uint32_t code, const StateMachineMemory& memory, StateMachineOutput& output,
                        StateMachineSide side)
{
    StateMachineMixerGraph& graph = *output.mixers;
    for (uint32_t f = 0; f < memory.m_MotionSetCount; ++f)
    {
        const uint32_t inputs = graph.GetClipInputCount(f, side);
        // A clip without weight gets the none code whatever code is passed in, so callers must set
        // the clip weights first.
        for (uint32_t i = 0; i < inputs; ++i)
            graph.GetClipState(f, side, i).eventCode = graph.GetClipWeight(f, side, i) > 0.0f ? code : kStateEventNone;
    }
}

// Brings the graph in line with the state change that CompleteTransition made in memory one update
// earlier.
void CleanAfterTransition(StateMachineOutput& output, StateMachineMemory& memory)
{
    StateMachineMixerGraph& graph = *output.mixers;
    for (uint32_t f = 0; f < memory.m_MotionSetCount; ++f)
    {
        // The rewiring comes before the clearing below. Memory already names the entered state as
        // current, and clearing the next side first would unbind the clips of that state.
        graph.RewireAfterTransition(f, memory.m_InInterruptedTransition);
        if (!memory.m_InInterruptedTransition)
        {
            const uint32_t inputs = graph.GetClipInputCount(f, kNextSide);
            for (uint32_t i = 0; i < inputs; ++i)
            {
                graph.SetClipWeight(f, kNextSide, i, 0.0f);
                graph.BindClip(f, kNextSide, i, -1);
            }
        }
        graph.SetMotionSetWeight(f, 1, 0.0f);
        graph.SetMotionSetWeight(f, 2, 0.0f);
    }
    memory.m_CleanAfterTransition = false;
    // Cleared only here, because the loop above needs to know whether the finished transition had
    // been interrupted.
    memory.m_InInterruptedTransition = false;
}

void StartStateMachine(const StateMachineConstant& machine, StateMachineInput& input, StateMachineOutput& output,
                       StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    const StateConstant* current = StateAt(machine, memory.m_CurrentStateIndex);
    if (machine.m_StateCount == 0 || current == nullptr || output.mixers == nullptr)
        return;
    // The clips are bound first because the timing needs their lengths; the auto weights come last
    // because they depend on the clip weights that the timing sets.
    BindStateClips(machine, output, memory, kCurrentSide);
    EvaluateStateTiming(*current, input, output, memory, workspace, kCurrentSide, false);
    SetAutoWeights(machine, output, memory);
}

void UpdateStateMachine(const StateMachineConstant& machine, StateMachineInput& input, StateMachineOutput& output,
                        StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    output.interrupted = false;
    output.clipsBound = false;
    output.ikOnFeet = false;
    const StateConstant* current = StateAt(machine, memory.m_CurrentStateIndex);
    if (machine.m_StateCount == 0 || current == nullptr || output.mixers == nullptr)
    {
        // A layer that cannot play gets no weight in its motion sets, so a weight from an earlier
        // frame does not linger.
        for (uint32_t f = 0; f < memory.m_MotionSetCount; ++f)
            memory.m_MotionSetAutoWeightArray[f] = 0.0f;
        return;
    }
    StateMachineMixerGraph& graph = *output.mixers;
    output.currentEventCode = output.nextEventCode = output.interruptedEventCode = kStateEventNone;
    // Timing fills in only codes that are still none, so the codes of the last frame have to be
    // reset before it.
    SetStateEventCodes(kStateEventNone, memory, output, kCurrentSide);
    SetStateEventCodes(kStateEventNone, memory, output, kNextSide);
    const float dt = input.deltaTime * input.timeScale;
    // Runs before the current side is used below, since the swap decides which clips are on that
    // side.
    if (memory.m_CleanAfterTransition)
        CleanAfterTransition(output, memory);
    // Binds again after a reset of the graph, or when no clip of the first motion set has weight
    // on the current side. An interrupted transition does not take the second path, as its source
    // is no longer played by the current side.
    if (memory.m_ResetPlayableGraph || (!memory.m_InInterruptedTransition && !SideHasWeight(graph, 0, kCurrentSide)))
        BindStateClips(machine, output, memory, kCurrentSide);
    const uint32_t motionSets = MotionSetCount(machine, memory);
    for (uint32_t f = 0; f < motionSets; ++f)
    {
        // The starting point is the current state alone; ProgressTransition replaces these weights
        // when a transition runs.
        graph.SetMotionSetWeight(f, 0, 1.0f);
        graph.SetMotionSetWeight(f, 1, 0.0f);
    }
    // Saved before the timing, which overwrites it. The search needs both ends of the frame for
    // its exit-time window.
    const float previousTime = memory.m_CurrentStatePreviousTime;
    // In an interrupted transition the current state stands still: its time, clips and IK flag are
    // not evaluated.
    if (!memory.m_InInterruptedTransition)
    {
        EvaluateStateTiming(*current, input, output, memory, workspace, kCurrentSide, false);
        output.ikOnFeet = current->m_IKOnFeet;
    }
    // Kept in a local because the go-to and the search both set m_InTransition, and afterwards a
    // new transition could not be told from an interruption.
    const bool wasInTransition = memory.m_InTransition;
    if (wasInTransition)
    {
        // Saved in each frame of a transition, before the search, because a newly taken transition
        // overwrites the fields of the next state.
        memory.m_InterruptedStateIndex = memory.m_NextStateIndex;
        memory.m_InterruptedStateDuration = memory.m_NextStateDuration;
        memory.m_InterruptedStateSpeedModifier = memory.m_NextStateSpeedModifier;
    }
    SetAutoWeights(machine, output, memory);

    bool taken = false;
    ApplyGoto(machine, input, output, memory, wasInTransition, taken);
    float overshoot = 0.0f;
    // A go-to wins over listed transitions. While one is running the lists are not searched, so
    // only another go-to can interrupt it.
    if (!taken && !memory.m_InDynamicTransition)
    {
        const SearchResult search =
            SearchTransitions(machine, input, output, memory, wasInTransition, previousTime, dt);
        // The host went away during a message, so the frame ends here and the half-written
        // transition is not progressed.
        if (search.hostGone)
            return;
        taken = search.taken;
        overshoot = search.overshoot;
        output.interrupted = taken && wasInTransition;
    }
    if (output.interrupted)
    {
        output.interruptedEventCode = kStateEventLeft;
        // The rewiring is done once per chain of interruptions, while the pose is captured again
        // for each new one, so that the blend starts from what was last shown.
        if (!memory.m_InInterruptedTransition)
        {
            for (uint32_t f = 0; f < motionSets; ++f)
                graph.RewireForInterruption(f);
            memory.m_InInterruptedTransition = true;
        }
        for (uint32_t f = 0; f < motionSets; ++f)
        {
            graph.CapturePose(f);
            graph.SetMotionSetWeight(f, 2, 0.0f);
        }
    }
    // Includes a transition taken in this very frame, which therefore binds its clips and starts
    // to blend without a frame of delay.
    if (memory.m_InTransition)
        ProgressTransition(machine, input, output, memory, workspace, taken, overshoot, dt);
}
