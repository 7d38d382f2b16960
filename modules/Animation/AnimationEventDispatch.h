#pragma once

#include "Runtime/Animation/Animator/AnimationEvents.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

class ManagedCall;
class MonoBehaviour;
struct ScriptingMethod;

// Delivers one event to every script behaviour (enabled or not) of the
// sender's game object that has a method of the event's name. False only
// when the game object is not active in the hierarchy.
bool FireAnimationEvent(AnimationEvent& event, Component& sender, AnimationState* state, AnimatorStateInfo* stateInfo,
                        AnimatorClipInfo* clipInfo);
// Calls one method on one behaviour; a method whose parameters the event
// cannot fill logs why. False when the behaviour has no managed object or
// there is no method.
bool InvokeAnimationEventHandler(AnimationEvent& event, MonoBehaviour& behaviour, AnimationState* state,
                                 AnimatorStateInfo* stateInfo, AnimatorClipInfo* clipInfo,
                                 const ScriptingMethod& method, ScriptingClassPtr methodClass);
// Appends the argument the method takes (none, float, int, string, enum,
// engine object or the managed event); false for any other signature.
bool PushAnimationEventArgument(ManagedCall& call, const ScriptingMethod& method, ScriptingClassPtr methodClass,
                                const AnimationEvent& event);

// A managed AnimationEvent of the class filled from the event and its
// firing context, made without running its constructor; null when it cannot be made.
ScriptingObjectPtr NewManagedAnimationEvent(ScriptingClassPtr klass, const AnimationEvent& event);

// Makes the engine deliver animation events to script behaviours.
void InstallAnimationEventDispatch();
