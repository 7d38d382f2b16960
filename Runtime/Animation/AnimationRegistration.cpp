// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorSkinning.h"
#include "Runtime/Animation/Human/AvatarScriptBindings.h"
#include "Runtime/Animation/Legacy/LegacyAnimationUpdate.h"
#include "Runtime/Animation/Animator/GenericAnimationBindingCache.h"
#include "Runtime/Animation/Animator/ModuleBindingTables.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// Script field layouts name classes of the domain that is about to go.
void DropScriptTables()
{
    GetGenericAnimationBindingCache().ClearScriptTables();
}
} // namespace

void RegisterAnimationArea(RegistrationLevel level)
{
    if (level == RegistrationLevel::kServices)
    {
        InstallAnimatorOutputTarget();
        // Skinned meshes of optimised hierarchies take their bones from the Animator.
        InstallAnimatorSkinning();
        // Components below register their animatable properties when their
        // classes initialise, which follows this level.
        InstallAnimationBindingRegistration();
        // Changed and gone clips reach the legacy states that play them.
        InstallLegacyClipChanged();
    }
    if (level == RegistrationLevel::kScene)
        InstallLegacyAnimationPlayerLoopPhases();
    if (level != RegistrationLevel::kCore)
        return;
    AddModuleClassRegistration(&RegisterAnimationModule);
    AddAvatarScriptBindings();
    // After every script domain load the Animators bind again; before one goes
    // the script field layouts of its classes are dropped.
    RegisterScriptingClassCacheCallbacks(&RebindAllAnimators, &DropScriptTables);
}
