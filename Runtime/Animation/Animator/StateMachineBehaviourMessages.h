#pragma once

#include <cstdint>

#include "Runtime/Animation/Animator/AnimationEvents.h"
#include "Runtime/AnimationData/StateMachineBehaviourDescription.h"
#include "Runtime/Foundation/Containers/DynamicArray.h"

class Animator;
class AnimatorControllerPlayable;
class Object;
struct StateMachineOutput;

// The messages a controller sends to the behaviours of its states; a mask
// may combine bits.
enum StateMachineBehaviourMessage : uint32_t
{
    kOnStateEnter = 1,
    kOnStateExit = 2,
    kOnStateUpdate = 4,
    kOnStateMove = 8,
    kOnStateIK = 16,
    kOnStateMachineEnter = 32,
    kOnStateMachineExit = 64,
};

// The method name of one message bit; null for any other value.
const char* GetStateMachineBehaviourMessageName(uint32_t message);
bool IsStateMachineMessage(uint32_t message);

// One message to one behaviour.
struct StateBehaviourCall
{
    uint32_t message = 0;
    const char* methodName = nullptr;
    Animator* animator = nullptr;
    AnimatorControllerPlayable* playable = nullptr;
    AnimatorStateInfo stateInfo;
    int32_t pathID = 0; // state machine messages
    int32_t layerIndex = 0;
};

// Calls the methods of behaviour objects (script objects in the player; a
// recorder in tests).
class StateMachineBehaviourInvoker
{
public:
    // Whether the entry is an object with a managed instance that is enabled.
    virtual bool IsCallable(int32_t instanceID) const = 0;
    // True when the object's class has the method of the call's shape and it
    // returned without an exception.
    virtual bool Invoke(int32_t instanceID, const StateBehaviourCall& call) = 0;

protected:
    ~StateMachineBehaviourInvoker() = default;
};

// Calls script methods over the scripting runtime.
StateMachineBehaviourInvoker& GetScriptStateMachineBehaviourInvoker();

// What one send needs besides the call: the behaviours of the controller,
// the instances made from them, and whether the sender may still send.
struct StateBehaviourTable
{
    const StateMachineBehaviourVectorDescription* description = nullptr;
    const DynamicArray<int32_t>* instances = nullptr;
    StateMachineBehaviourInvoker* invoker = nullptr;
    bool (*isAlive)(const void* owner) = nullptr;
    const void* owner = nullptr;
    Object* logContext = nullptr;
};

// Sends the call to every behaviour of (stateID, layer) in table order;
// true when at least one method ran to its end.
bool SendStateBehaviourMessage(const StateBehaviourTable& table, uint32_t stateID, StateBehaviourCall call);

// Which state's info goes with a message of a layer's step.
enum StateInfoSlot : int32_t
{
    kStateInfoCurrent = 0,
    kStateInfoNext = 1,
    kStateInfoExit = 2,
    kStateInfoInterrupted = 3,
};

// The sends of one layer for a message mask, in order, from the masks the
// step left in its output: visit(slot, bits) is called for each; it answers
// false to stop.
template <class Visit>
void ForEachLayerBehaviourSend(uint32_t mask, uint32_t current, uint32_t next, uint32_t interrupted, Visit visit)
{
    const bool left = (current & kOnStateExit) != 0;
    if ((mask & current) != 0 && !visit(left ? kStateInfoExit : kStateInfoCurrent, mask & current))
        return;
    if ((mask & interrupted) != 0 && !visit(kStateInfoInterrupted, mask & interrupted))
        return;
    if ((mask & next) != 0)
        visit(left ? kStateInfoCurrent : kStateInfoNext, mask & next);
}
