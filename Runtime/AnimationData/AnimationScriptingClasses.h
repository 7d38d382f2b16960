#pragma once

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

// The managed classes the animation code creates or recognises, looked up
// once per script domain: filled on first use, dropped before the domain
// unloads and filled again after it reloads. A class that is missing leaves
// its slot null.
struct AnimationScriptingClasses
{
    ScriptingClassPtr animationEvent;
    ScriptingClassPtr animationState;
    ScriptingClassPtr animator;
    ScriptingClassPtr animatorClipInfo;
    ScriptingClassPtr animatorControllerParameter;
    ScriptingClassPtr animatorStateInfo;
    ScriptingClassPtr animatorTransitionInfo;
    ScriptingClassPtr animationClipPlayable;
    ScriptingClassPtr animationLayerMixerPlayable;
    ScriptingClassPtr animationMixerPlayable;
    ScriptingClassPtr animationOffsetPlayable;
    ScriptingClassPtr animationPlayable;
    ScriptingClassPtr animatorControllerPlayable;
    ScriptingClassPtr humanBone;
    ScriptingClassPtr sharedBetweenAnimatorsAttribute;
    ScriptingClassPtr skeletonBone;
    ScriptingClassPtr stateMachineBehaviour;
};
constexpr int kAnimationScriptingClassCount = 17;
static_assert(sizeof(AnimationScriptingClasses) == kAnimationScriptingClassCount * sizeof(ScriptingClassPtr));

// The cache, filled (and its domain callbacks registered) on the first call.
const AnimationScriptingClasses& GetAnimationScriptingClasses();
// The 17 lookups in slot order into a new record.
void FillAnimationScriptingClasses();
// Frees the record and forgets it.
void ClearAnimationScriptingClasses();
