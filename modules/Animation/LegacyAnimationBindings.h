#pragma once

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

class AnimationState;

// Registers the script calls of the legacy Animation component and its states.
void AddLegacyAnimationBindings();
// Detaches a state's managed wrapper from the state that is going away.
void ReleaseLegacyStateWrapper(AnimationState& state);
// The managed AnimationState of a state (made on first request); null for null.
ScriptingObjectPtr LegacyStateWrapper(AnimationState* state);
// The first seven words of a managed AnimationEvent (time to message
// options) as an engine event; the object reference by its instance id.
struct AnimationEvent;
void ReadManagedAnimationEvent(ScriptingObjectPtr managedEvent, AnimationEvent& event);
