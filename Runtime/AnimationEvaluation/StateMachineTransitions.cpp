/*
 * Decides whether a layer leaves its state and where it goes. FindTransition walks a list in
 * order, lets EvaluateTransition combine the exit-time window with the conditions, and takes the
 * first transition that fires and is not a blocked move to the same state.
 * ResolveSelectorDestination then follows entry and exit nodes to a state index. The result goes
 * into the layer's memory, and the start offset into the controller's pending record. Parameter
 * values are only read: used triggers are marked in a separate table. A behaviour message can
 * invalidate the host, so its validity is tested again afterwards.
 */
#include "Runtime/AnimationEvaluation/StateMachineTransitions.h"

#include <cmath>
#include <limits>

#include "Runtime/AnimationEvaluation/ValueArrayOperations.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
// The parameter's layout entry, or null when the id is not in the layout.
const ValueConstant* FindParameter(const ValueArrayConstant* valueConstant, uint32_t id)
{
    const int32_t index = FindValueIndexById(valueConstant, id);
    return index < 0 ? nullptr : &valueConstant->m_ValueArray[index];
}

// Serves triggers as well as bools, since both keep their value in the bool slots. On failure
// value is left as it was.
bool ReadBool(const ValueArray& values, uint32_t index, bool& value)
{
    if (index >= values.m_BoolCount)
        return false;
    value = values.m_BoolValues[index];
    return true;
}

// The parameter as a number for the comparison modes; false for types that
// cannot be compared that way.
bool ReadNumber(const ValueArray& values, const ValueConstant& parameter, bool intOnly, double& value)
{
    if (parameter.m_Type == kIntValueType && parameter.m_Index < values.m_IntCount)
    {
        // The int passes through float first, so large values are rounded before the comparison:
        // 16777217 is compared as 16777216.
        value = double(float(values.m_IntValues[parameter.m_Index]));
        return true;
    }
    if (!intOnly && parameter.m_Type == kFloatValueType && parameter.m_Index < values.m_FloatCount)
    {
        value = double(values.m_FloatValues[parameter.m_Index]);
        return true;
    }
    return false;
}

bool ConditionsHold(const OffsetPtr<ConditionConstant>* conditions, uint32_t count,
                    const ValueArrayConstant* valueConstant, const ValueArray& values)
{
    // A null condition counts as one that does not hold, while an empty list holds.
    for (uint32_t i = 0; i < count; ++i)
        if (conditions[i].IsNull() || !EvaluateCondition(*conditions[i], valueConstant, values))
            return false;
    return true;
}

bool HostGone(const StateMachineControllerContext& controller)
{
    return controller.host != nullptr && !controller.host->IsValid();
}

// The exit-time window test of one frame.
void TestExitTime(float exitTime, float current, float previous, TransitionSearchOutput& output)
{
    output.fired = false;
    // An exit time above 1 is a single point on the running time, not one per loop. With exit time
    // 2.5 and a frame from 2.4 to 2.6 it fires with an overshoot of 0.1, and it does not fire
    // again at 3.5.
    if (exitTime > 1.0f)
    {
        if (previous < exitTime && exitTime <= current)
        {
            output.fired = true;
            output.overshoot = current - exitTime;
        }
        return;
    }
    // Up to 1, the exit time recurs in each loop, so the frame is measured first from the loop it
    // began in and then from the loop it ended in. With exit time 0.2 and a frame from 0.9 to 1.3,
    // the first test fails as 0.9 is past 0.2; from loop 1 the frame runs from -0.1 to 0.3, which
    // fires with an overshoot of 0.1.
    double whole = 0.0;
    std::modf(double(previous), &whole);
    const float previousLoop = float(whole);
    std::modf(double(current), &whole);
    const float currentLoop = float(whole);
    // The window leaves out its start and includes its end. A frame that lands exactly on the exit
    // time fires, and the next one, which starts there, does not fire a second time.
    if (previous - previousLoop < exitTime && exitTime <= current - previousLoop)
    {
        output.fired = true;
        output.overshoot = (current - previousLoop) - exitTime;
    }
    else if (currentLoop != previousLoop && previous - currentLoop < exitTime && exitTime <= current - currentLoop)
    {
        output.fired = true;
        output.overshoot = (current - currentLoop) - exitTime;
    }
}
} // namespace

bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* valueConstant,
                       const ValueArray& values)
{
    const ValueConstant* parameter = FindParameter(valueConstant, condition.m_EventID);
    // An unknown parameter fails every mode, the negated ones included: kConditionIfNot does not
    // hold for a bool that is not in the layout.
    if (parameter == nullptr)
        return false;
    const double threshold = double(condition.m_EventThreshold);
    double number = 0.0;
    bool flag = false;
    switch (condition.m_ConditionMode)
    {
    case kConditionIf:
    case kConditionIfNot:
        if (parameter->m_Type != kBoolValueType && parameter->m_Type != kTriggerValueType)
            return false;
        if (!ReadBool(values, parameter->m_Index, flag))
            return false;
        return condition.m_ConditionMode == kConditionIf ? flag : !flag;
    case kConditionGreater:
        return ReadNumber(values, *parameter, false, number) && number > threshold;
    case kConditionLess:
        return ReadNumber(values, *parameter, false, number) && number < threshold;
    // Equality and inequality take int parameters only; a float parameter makes both of them
    // false.
    case kConditionEquals:
        return ReadNumber(values, *parameter, true, number) && number == threshold;
    case kConditionNotEqual:
        return ReadNumber(values, *parameter, true, number) && number != threshold;
    default:
        return false;
    }
}

bool AllConditionsHold(const SelectorTransitionConstant& transition, const ValueArray& values,
                       const ValueArrayConstant* valueConstant)
{
    return ConditionsHold(transition.m_ConditionConstantArray.Get(), transition.m_ConditionCount, valueConstant,
                          values);
}

void EvaluateTransition(const TransitionConstant& transition, const TransitionSearchInput& input,
                        TransitionSearchOutput& output, const ValueArrayConstant* valueConstant)
{
    // Without an exit time the conditions alone decide, so a transition that has neither never
    // fires. With an exit time, TestExitTime overwrites this start value.
    output.fired = transition.m_ConditionCount != 0;
    output.overshoot = 0.0f;
    if (transition.m_HasExitTime)
        TestExitTime(transition.m_ExitTime, input.currentTime, input.previousTime, output);
    // The conditions can only take back a fired result. An exit time and the conditions must
    // therefore hold in the same frame, and missing values fail a transition that has conditions.
    for (uint32_t i = 0; output.fired && i < transition.m_ConditionCount; ++i)
        output.fired = input.values != nullptr && !transition.m_ConditionConstantArray[i].IsNull() &&
                       EvaluateCondition(*transition.m_ConditionConstantArray[i], valueConstant, *input.values);
}

void MarkConsumedTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count,
                          const ValueArrayConstant* valueConstant, uint8_t* triggers, uint32_t triggerCount)
{
    if (triggers == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (conditions[i].IsNull())
            continue;
        const ConditionConstant& condition = *conditions[i];
        // Other modes do not use a trigger up, so a trigger tested with kConditionIfNot stays set.
        if (condition.m_ConditionMode != kConditionIf)
            continue;
        const ValueConstant* parameter = FindParameter(valueConstant, condition.m_EventID);
        // The trigger is only marked here and its value stays set, so other conditions tested
        // against the same values still see it.
        if (parameter != nullptr && parameter->m_Type == kTriggerValueType && parameter->m_Index < triggerCount)
            triggers[parameter->m_Index] = 1;
    }
}

int32_t ResolveSelectorDestination(const StateMachineConstant& machine, const ValueArray& values,
                                   const ValueArrayConstant* valueConstant, uint32_t destination,
                                   StateMachineControllerContext& controller, StateMachineMemory& memory,
                                   uint8_t* triggers, uint32_t triggerCount)
{
    // A chain through distinct selectors visits at most every selector once;
    // more hops than that can only be a cycle in the data.
    const uint32_t maxHops = machine.m_SelectorStateCount + 1;
    for (uint32_t hops = 0;; ++hops)
    {
        if (HostGone(controller))
            return 0;
        // This value is tested before the range split below, so that it is not taken for a state
        // or selector index.
        if (destination == kNoDestinationState)
            return 0;
        if (destination < kSelectorStateEncoding)
            return int32_t(destination);
        // Destinations from kSelectorStateEncoding upward hold a selector index added to that
        // base; lower ones are plain state indices.
        const uint32_t selectorIndex = destination - kSelectorStateEncoding;
        if (selectorIndex >= machine.m_SelectorStateCount)
            return 0;
        // The test comes after the one for plain states, so a chain that ends properly is not
        // reported. With 2 selectors the limit is 3: a straight chain reaches its state by hop 2,
        // while a cycle arrives here at hop 3.
        if (hops == maxHops)
        {
            if (!controller.selectorCycleReported)
            {
                controller.selectorCycleReported = true;
                ErrorString(FormatString("The entry and exit nodes of layer %d lead back to themselves; the layer "
                                         "falls back to its first state.",
                                         controller.layerIndex));
            }
            return 0;
        }
        if (machine.m_SelectorStateConstantArray[selectorIndex].IsNull())
            return 0;
        const SelectorStateConstant& selector = *machine.m_SelectorStateConstantArray[selectorIndex];
        // The bits add up over the chain. Starting from kTransitionTypeNormal, a path through an
        // exit node and then an entry node gives 1 | 4 | 2 = 7.
        memory.m_TransitionType |= selector.m_IsEntry ? kTransitionTypeEntry : kTransitionTypeExit;
        if (controller.host != nullptr && controller.host->HasBehaviours())
        {
            controller.host->SendStateMachineMessage(selector.m_FullPathID, controller.layerIndex,
                                                     selector.m_IsEntry ? kStateMachineEnterMask
                                                                        : kStateMachineExitMask);
            // The message may have ended the host, so the search stops before anything more is
            // done. The 0 returned looks like an ordinary state index; the caller has to test the
            // host to tell the two apart.
            if (!controller.host->IsValid())
                return 0;
        }
        const SelectorTransitionConstant* taken = nullptr;
        // List order is priority. A transition without conditions holds at once, so entries after
        // it are not reached.
        for (uint32_t i = 0; i < selector.m_TransitionCount && taken == nullptr; ++i)
        {
            const SelectorTransitionConstant* candidate = selector.m_TransitionConstantArray[i].Get();
            if (candidate != nullptr && AllConditionsHold(*candidate, values, valueConstant))
                taken = candidate;
        }
        if (taken == nullptr)
            return 0;
        // Triggers are marked at each hop, so those used by an earlier node stay marked even if a
        // later node turns out to be a dead end.
        MarkConsumedTriggers(taken->m_ConditionConstantArray.Get(), taken->m_ConditionCount, valueConstant, triggers,
                             triggerCount);
        destination = taken->m_Destination;
    }
}

bool FindTransition(const OffsetPtr<TransitionConstant>* list, uint32_t count, const TransitionSearchInput& input,
                    TransitionSearchOutput& output, const ValueArrayConstant* valueConstant,
                    const StateMachineConstant& machine, StateMachineControllerContext& controller,
                    StateMachineOutput& layerOutput, StateMachineMemory& memory, uint8_t* triggers,
                    uint32_t triggerCount, int32_t source)
{
    uint32_t takenIndex = count;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (list[i].IsNull())
            continue;
        const TransitionConstant& transition = *list[i];
        EvaluateTransition(transition, input, output, valueConstant);
        if (!output.fired)
            continue;
        // Blocks a move from a state to itself unless the transition allows it or one is already
        // running. The raw destination is compared, so a path through a selector that leads back
        // to the current state is not blocked.
        if (transition.m_CanTransitionToSelf || memory.m_InTransition ||
            int32_t(transition.m_DestinationState) != memory.m_CurrentStateIndex)
        {
            MarkConsumedTriggers(transition.m_ConditionConstantArray.Get(), transition.m_ConditionCount, valueConstant,
                                 triggers, triggerCount);
            takenIndex = i;
            break;
        }
        // A blocked transition must not look fired to the caller. Its triggers are not marked, and
        // the search goes on with the next entry.
        output.fired = false;
    }
    if (takenIndex == count)
        return false;

    const TransitionConstant& transition = *list[takenIndex];
    memory.m_InTransition = true;
    // Set before the destination is resolved, because the selectors on the way add their bits to
    // it.
    memory.m_TransitionType = kTransitionTypeNormal;
    // With null values, only a transition that fires by exit time alone gets this far; the
    // selectors then test their conditions against this array.
    static const ValueArray kNoValues;
    memory.m_NextStateIndex =
        ResolveSelectorDestination(machine, input.values != nullptr ? *input.values : kNoValues, valueConstant,
                                   transition.m_DestinationState, controller, memory, triggers, triggerCount);
    // The false here means the host has gone, not that nothing was found, and m_InTransition is
    // already set. Callers must test the host before they trust the result.
    if (HostGone(controller))
        return false;
    memory.m_TransitionIndex = int32_t(takenIndex);
    memory.m_TransitionSourceStateIndex = source;
    memory.m_TransitionDuration = transition.m_TransitionDuration;
    memory.m_TransitionTime = 0.0f;
    memory.m_TransitionOffset = transition.m_TransitionOffset;
    memory.m_TransitionStartTime = transition.m_HasExitTime ? transition.m_ExitTime : input.currentTime;
    // Together with state id 0 below, this makes the next timing of the destination state start at
    // the pending offset instead of continuing from its stored time.
    memory.m_ActiveGotoState = true;
    memory.m_FixedTransition = transition.m_HasFixedDuration;
    if (controller.pending != nullptr)
    {
        // The overshoot is in loops of the current state and becomes seconds, so that the
        // destination starts as late as the exit time was missed: 0.1 of a 2 second state gives
        // 0.2 seconds. An infinite duration is left out because infinity times an overshoot of 0
        // is not a number.
        const bool finite = memory.m_CurrentStateDuration != std::numeric_limits<float>::infinity();
        controller.pending->stateID = 0;
        controller.pending->normalizedOffset = transition.m_TransitionOffset;
        controller.pending->timeOffset = finite ? output.overshoot * memory.m_CurrentStateDuration : 0.0f;
    }
    layerOutput.nextEventCode = kStateEventEntered;
    return true;
}

int32_t FindStateIndexById(const StateMachineConstant& machine, uint32_t id)
{
    for (uint32_t i = 0; i < machine.m_StateCount; ++i)
    {
        if (machine.m_StateConstantArray[i].IsNull())
            continue;
        const StateConstant& state = *machine.m_StateConstantArray[i];
        // The three ids are tested per state, so a name match in an earlier state wins over a full
        // path match in a later one.
        if (state.m_FullPathID == id || state.m_PathID == id || state.m_NameID == id)
            return int32_t(i);
    }
    return -1;
}

const TransitionConstant* GetActiveTransition(const StateMachineConstant& machine, const StateMachineMemory& memory)
{
    const int32_t index = memory.m_TransitionIndex;
    if (index < 0)
        return nullptr;
    const int32_t source = memory.m_TransitionSourceStateIndex;
    // The transition index counts within the list the transition was found in, so the source
    // decides which array it belongs to. A scripted go-to has index -1 and has already returned
    // null above.
    if (source == -1)
        return uint32_t(index) < machine.m_AnyStateTransitionCount
                   ? machine.m_AnyStateTransitionConstantArray[index].Get()
                   : nullptr;
    if (source < 0 || uint32_t(source) >= machine.m_StateCount)
        return nullptr;
    const StateConstant* state = machine.m_StateConstantArray[source].Get();
    if (state == nullptr)
        return nullptr;
    return uint32_t(index) < state->m_TransitionCount ? state->m_TransitionConstantArray[index].Get() : nullptr;
}

const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSetIndex)
{
    if (motionSetIndex >= state.m_BlendTreeIndexCount)
        return nullptr;
    // The lookup has two steps, from motion set to tree index to tree, so a motion set's number is
    // not its tree's number. A negative index means that the set has no motion in this state.
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSetIndex];
    if (index < 0 || uint32_t(index) >= state.m_BlendTreeCount)
        return nullptr;
    return state.m_BlendTreeConstantArray[index].Get();
}
