#pragma once

class AnimationState;

// Registers the script calls of the legacy Animation component and its states.
void AddLegacyAnimationBindings();
// Detaches a state's managed wrapper from the state that is going away.
void ReleaseLegacyStateWrapper(AnimationState& state);
