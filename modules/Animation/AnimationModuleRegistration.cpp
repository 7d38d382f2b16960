// What the animation script module installs, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "modules/Animation/AnimationAssetBindings.h"
#include "modules/Animation/AnimationBindings.h"
#include "modules/Animation/AnimationClipBindings.h"
#include "modules/Animation/AnimationEventDispatch.h"
#include "modules/Animation/AnimatorBindingTable.h"
#include "modules/Animation/AnimatorUtilityBindings.h"
#include "modules/Animation/AnimatorParameterBindings.h"
#include "modules/Animation/AnimatorStateBindings.h"
#include "modules/Animation/LegacyAnimationBindings.h"

// Installs the script side of animation in a single pass at the core level and does nothing at
// other levels, first connecting event delivery to script behaviours and then adding the binding
// sets one after another.
void RegisterAnimationModuleArea(RegistrationLevel level)
{
    // Without this test, a call for another level would install everything again.
    if (level != RegistrationLevel::kCore)
        return;
    InstallAnimationEventDispatch();
    AddAnimationBindings();
    AddLegacyAnimationBindings();
    AddAnimatorUtilityBindings();
    AddAnimatorBindingTable();
    AddAnimatorParameterBindings();
    AddAnimationClipBindings();
    AddAnimatorStateBindings();
    AddAnimationAssetBindings();
}
