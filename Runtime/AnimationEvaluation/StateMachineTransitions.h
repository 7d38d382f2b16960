#pragma once

#include <cstdint>

#include "Runtime/AnimationData/ControllerConstants.h"
#include "Runtime/AnimationData/ValueConstants.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"

// How a layer's state machine finds its transitions: condition and exit-time
// tests, the search over a transition list, trigger consumption and the
// resolution of entry and exit nodes (selector states).

// Condition modes.
enum ConditionMode : uint32_t
{
    kConditionIf = 1,
    kConditionIfNot = 2,
    kConditionGreater = 3,
    kConditionLess = 4,
    kConditionEquals = 6,
    kConditionNotEqual = 7,
};

// Per-frame state event codes of a layer side and of clip playables.
constexpr uint32_t kStateEventEntered = 25;
constexpr uint32_t kStateEventLeft = 26;
constexpr uint32_t kStateEventUpdating = 28;
constexpr uint32_t kStateEventNone = 128;

// Transition type bits.
constexpr int32_t kTransitionTypeNormal = 1;
constexpr int32_t kTransitionTypeEntry = 2;
constexpr int32_t kTransitionTypeExit = 4;

// Event masks of the state machine messages of entry and exit nodes.
constexpr uint32_t kStateMachineEnterMask = 32;
constexpr uint32_t kStateMachineExitMask = 64;

// The owner of a layer's state machine behaviours, called while a transition
// passes through an entry or exit node. It may become invalid during a call
// (a script destroyed the controller or its object).
class StateMachineBehaviourHost
{
public:
    virtual bool IsValid() const = 0;
    virtual bool HasBehaviours() const = 0;
    virtual bool SendStateMachineMessage(uint32_t fullPathID, int32_t layerIndex, uint32_t eventMask) = 0;

protected:
    ~StateMachineBehaviourHost() = default;
};

// A go-to request from scripts, and the pending start of a transition's
// destination state (state id 0).
struct PendingStateStart
{
    uint32_t stateID = 0;
    float normalizedOffset = 0.0f;
    float transitionDuration = 0.0f;
    float transitionTime = 0.0f;
    bool fixedDuration = false;
    float timeOffset = 0.0f; // seconds
};

// What the controller lends a layer's search.
struct StateMachineControllerContext
{
    StateMachineBehaviourHost* host = nullptr; // may be null
    int32_t layerIndex = 0;
    PendingStateStart* pending = nullptr; // may be null
    // Set once the controller has reported a selector cycle, so it is
    // reported a single time.
    bool selectorCycleReported = false;
};

class StateMachineMixerGraph;

// The per-frame result of a layer: IK flag and the event codes of its
// sides, and the mixers the layer drives (set by the owner).
struct StateMachineOutput
{
    StateMachineMixerGraph* mixers = nullptr;
    bool ikOnFeet = false;
    uint32_t currentEventCode = kStateEventNone;
    uint32_t nextEventCode = kStateEventNone;
    uint32_t interruptedEventCode = kStateEventNone;
    bool interrupted = false;
    bool clipsBound = false;
    // Per side (current, next): the keep-current-values input holds the layer.
    bool keepsValues[2] = {false, false};
};

struct TransitionSearchInput
{
    const ValueArray* values = nullptr;
    float currentTime = 0.0f;  // normalized
    float previousTime = 0.0f; // normalized
};

struct TransitionSearchOutput
{
    bool fired = false;
    float overshoot = 0.0f;
};

bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* valueConstant,
                       const ValueArray& values);
// True when every condition holds (true for none).
bool AllConditionsHold(const SelectorTransitionConstant& transition, const ValueArray& values,
                       const ValueArrayConstant* valueConstant);
void EvaluateTransition(const TransitionConstant& transition, const TransitionSearchInput& input,
                        TransitionSearchOutput& output, const ValueArrayConstant* valueConstant);
// Marks, in the table of one byte per bool slot, the triggers that the
// conditions' mode-1 tests consume.
void MarkConsumedTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count,
                          const ValueArrayConstant* valueConstant, uint8_t* triggers, uint32_t triggerCount);
// The state index a destination leads to, through entry and exit nodes; 0
// for none, a dead end or a cycle (which is reported once per controller).
int32_t ResolveSelectorDestination(const StateMachineConstant& machine, const ValueArray& values,
                                   const ValueArrayConstant* valueConstant, uint32_t destination,
                                   StateMachineControllerContext& controller, StateMachineMemory& memory,
                                   uint8_t* triggers, uint32_t triggerCount);
// Searches a transition list; true when a transition was taken (the memory
// then holds it). source is -1 for the any-state list.
bool FindTransition(const OffsetPtr<TransitionConstant>* list, uint32_t count, const TransitionSearchInput& input,
                    TransitionSearchOutput& output, const ValueArrayConstant* valueConstant,
                    const StateMachineConstant& machine, StateMachineControllerContext& controller,
                    StateMachineOutput& layerOutput, StateMachineMemory& memory, uint8_t* triggers,
                    uint32_t triggerCount, int32_t source);
// The first state whose full path, path or name id is id; -1 for none.
int32_t FindStateIndexById(const StateMachineConstant& machine, uint32_t id);
const TransitionConstant* GetActiveTransition(const StateMachineConstant& machine, const StateMachineMemory& memory);
inline bool IsAnyStateTransition(const StateMachineMemory& memory)
{
    return memory.m_TransitionSourceStateIndex == -1;
}
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSetIndex);
