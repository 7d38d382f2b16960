#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"

class PlayableOutput;

// The update driver: every Animator the animation outputs target, in a
// state pass (the state step and the messages between jobs) and an
// evaluation pass (the tree's values written back to the scene, then the
// finishing step). includeDisabled takes disabled Animators too.
void UpdateAnimatorOutputs(const DynamicArray<PlayableOutput*>& outputs, bool statePass, bool evaluationPass,
                           bool includeDisabled);
