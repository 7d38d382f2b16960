#pragma once

#include <cstdint>

#include "Runtime/AnimationEvaluation/BlendTreeEvaluation.h"
#include "Runtime/AnimationEvaluation/ControllerWorkspace.h"
#include "Runtime/AnimationEvaluation/StateMachineTransitions.h"

// The per-frame step of a layer's state machine: state timing, transitions,
// go-to requests, and the weights and clips of the mixers that blend the
// current and next states of every motion set.

enum StateMachineSide : uint32_t
{
    kCurrentSide = 0,
    kNextSide = 1,
};

// What the state machine writes on one clip input of a state mixer.
struct StateClipState
{
    uint32_t eventCode = kStateEventNone;
    bool ikOnFeet = false;
    float localTime = 0.0f;
    float previousTime = 0.0f;
    const StateMachineMemory* memory = nullptr;
    int32_t firstEval = 0;
    bool writeDefaults = true;
    float normalizedTime = 0.0f;
    float stateDuration = 0.0f;
    float stateSpeed = 1.0f;
    float speedModifier = 1.0f;
    float speed = 1.0f;
    bool mirror = false;
    float cycleOffset = 0.0f;
    uint32_t nameID = 0;
    uint32_t pathID = 0;
    uint32_t fullPathID = 0;
    uint32_t tagID = 0;
    bool loop = false;
};

// The mixers of one layer, per motion set: a motion-set mixer of three
// inputs (0 the current state's mixer, 1 the next state's, 2 the pose
// snapshot parked while no interruption runs) and per side a state mixer
// of clip inputs and a last keep-current-values input.
class StateMachineMixerGraph
{
public:
    virtual float GetMotionSetWeight(uint32_t motionSet, uint32_t input) const = 0;
    virtual void SetMotionSetWeight(uint32_t motionSet, uint32_t input, float weight) = 0;
    // Clip inputs of the side's state mixer (the keep-values input excluded).
    virtual uint32_t GetClipInputCount(uint32_t motionSet, StateMachineSide side) const = 0;
    virtual float GetClipWeight(uint32_t motionSet, StateMachineSide side, uint32_t input) const = 0;
    virtual void SetClipWeight(uint32_t motionSet, StateMachineSide side, uint32_t input, float weight) = 0;
    virtual StateClipState& GetClipState(uint32_t motionSet, StateMachineSide side, uint32_t input) = 0;
    // Length in seconds of the bound animation clip; false without one.
    virtual bool GetClipLength(uint32_t motionSet, StateMachineSide side, uint32_t input, float& length) const = 0;
    // Binds the controller's clip (its override when it has one); -1 clears.
    virtual void BindClip(uint32_t motionSet, StateMachineSide side, uint32_t input, int32_t clipIndex) = 0;
    virtual void SetKeepValues(uint32_t motionSet, StateMachineSide side, float weight, bool active) = 0;
    // Input 0 becomes the pose snapshot, the current state's mixer parks on 2.
    virtual void RewireForInterruption(uint32_t motionSet) = 0;
    // Flags the input-0 playable to capture the pose it blends.
    virtual void CapturePose(uint32_t motionSet) = 0;
    // After a transition: the next state's mixer becomes input 0.
    virtual void RewireAfterTransition(uint32_t motionSet, bool interrupted) = 0;
    // Whether input 0's playable (a state mixer or the snapshot) has weight.
    virtual bool InputZeroHasWeight(uint32_t motionSet) const = 0;

protected:
    ~StateMachineMixerGraph() = default;
};

struct StateMachineInput
{
    float deltaTime = 0.0f;
    float timeScale = 1.0f;
    const ValueArrayConstant* layout = nullptr;
    const ValueArray* values = nullptr;
    int32_t firstEval = 0;
    // Per motion set: the synced layers' weights (1 without one).
    const float* motionSetWeights = nullptr;
    BlendClipTable clips;
    StateMachineControllerContext* controller = nullptr;
    uint8_t* triggers = nullptr;
    uint32_t triggerCount = 0;
};

void UpdateStateMachine(const StateMachineConstant& machine, StateMachineInput& input, StateMachineOutput& output,
                        StateMachineMemory& memory, StateMachineWorkspace& workspace);
void StartStateMachine(const StateMachineConstant& machine, StateMachineInput& input, StateMachineOutput& output,
                       StateMachineMemory& memory, StateMachineWorkspace& workspace);
void EvaluateStateTiming(const StateConstant& state, StateMachineInput& input, StateMachineOutput& output,
                         StateMachineMemory& memory, StateMachineWorkspace& workspace, StateMachineSide side,
                         bool pendingStart);
// The weighted duration in seconds of the state's motions.
float SetupStateMotions(const StateConstant& state, StateMachineInput& input, StateMachineOutput& output,
                        StateMachineWorkspace& workspace, StateMachineSide side);
void BindStateClips(const StateMachineConstant& machine, StateMachineOutput& output, const StateMachineMemory& memory,
                    StateMachineSide side);
void SetStateEventCodes(uint32_t code, const StateMachineMemory& memory, StateMachineOutput& output,
                        StateMachineSide side);
void CleanAfterTransition(StateMachineOutput& output, StateMachineMemory& memory);
