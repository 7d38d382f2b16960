#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"

class Animator;
class PlayableOutput;

// The live Animator of an instance id, or null once it is destroyed (no
// load from storage). Steps that run scripts check with it before they
// touch the Animator again.
Animator* FindLiveAnimator(int32_t instanceID);

// The update driver: every Animator the animation outputs target, in a
// state pass (the state step and the messages between jobs) and an
// evaluation pass (the tree's values written back to the scene, then the
// finishing step). includeDisabled takes disabled Animators too.
void UpdateAnimatorOutputs(const DynamicArray<PlayableOutput*>& outputs, bool statePass, bool evaluationPass,
                           bool includeDisabled);
