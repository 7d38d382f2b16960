/*
 * Enters the animation classes in the type registry, one RegisterClass call for each. The area's
 * start-up hands this function over as a callback at the kCore level instead of calling it
 * directly, and a class without a call here is not registered by this module.
 */
#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorController.h"
#include "Runtime/Animation/Animator/AnimatorOverrideController.h"
#include "Runtime/Animation/Human/Avatar.h"
#include "Runtime/Animation/Human/AvatarMask.h"
#include "Runtime/Animation/Clips/Motion.h"

void RegisterAnimationModule(TypeRegistry& registry)
{
    Motion::RegisterClass(registry);
    Animation::RegisterClass(registry);
    AnimationClip::RegisterClass(registry);
    Avatar::RegisterClass(registry);
    AvatarMask::RegisterClass(registry);
    Animator::RegisterClass(registry);
    RuntimeAnimatorController::RegisterClass(registry);
    AnimatorController::RegisterClass(registry);
    AnimatorOverrideController::RegisterClass(registry);
}
