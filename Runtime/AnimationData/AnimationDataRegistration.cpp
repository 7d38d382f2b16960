// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/AnimationData/ControllerConstants.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"

void RegisterAnimationDataArea(RegistrationLevel level)
{
    // Older animation data stored some blob fields under other names.
    if (level == RegistrationLevel::kCore)
        RegisterAnimationFieldRenames();
}
