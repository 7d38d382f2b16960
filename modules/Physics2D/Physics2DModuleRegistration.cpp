// What the 2D physics script module installs, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Physics2D/Physics2DScripting.h"
#include "modules/Physics2D/Physics2DBindings.h"

void RegisterPhysics2DModuleArea(RegistrationLevel level)
{
    if (level == RegistrationLevel::kCore)
        AddModuleScriptBindingsStep(&RegisterPhysics2DBindings);
    else if (level == RegistrationLevel::kServices)
        Physics2DScriptingSeam().Install(&GetPhysics2DScriptObjects());
}
