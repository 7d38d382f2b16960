#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarMask.h"
#include "Runtime/Animation/Motion.h"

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
