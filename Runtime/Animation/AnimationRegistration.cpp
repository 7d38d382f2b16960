// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Animation/Data/ControllerConstants.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"

void RegisterAnimationArea(RegistrationLevel level)
{
    // Older controller data stored some blob fields under other names.
    if (level == RegistrationLevel::kCore)
        RegisterAnimationFieldRenames();
}
