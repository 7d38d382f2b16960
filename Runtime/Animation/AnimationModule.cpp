#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Motion.h"

void RegisterAnimationModule(TypeRegistry& registry)
{
    Motion::RegisterClass(registry);
    AnimationClip::RegisterClass(registry);
    Animator::RegisterClass(registry);
}
