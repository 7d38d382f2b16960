// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
void KeepAnimatorsBeforeReload() {}
} // namespace

void RegisterAnimationArea(RegistrationLevel level)
{
    if (level == RegistrationLevel::kServices)
        InstallAnimatorOutputTarget();
    if (level != RegistrationLevel::kCore)
        return;
    AddModuleClassRegistration(&RegisterAnimationModule);
    // After every script domain load the Animators bind again.
    RegisterScriptingClassCacheCallbacks(&RebindAllAnimators, &KeepAnimatorsBeforeReload);
}
