// What the VR script module installs, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "modules/VR/VRBindings.h"

void RegisterVRModuleArea(RegistrationLevel level)
{
    if (level != RegistrationLevel::kCore)
        return;
    AddModuleScriptBindingsStep(&RegisterVRBindings);
}
