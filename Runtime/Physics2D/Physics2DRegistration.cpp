// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Physics2D/Physics2DClasses.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Physics2D/Physics2DScripting.h"
#include "Runtime/Physics2D/Physics2DWorld.h"

// Called with one level at a time; a level other than these two does nothing.
void RegisterPhysics2DArea(RegistrationLevel level)
{
    // The core level only hands over a function pointer for the class registration, while the
    // scene level installs its loop phases directly.
    if (level == RegistrationLevel::kCore)
        AddModuleClassRegistration(&RegisterPhysics2DModule);
    else if (level == RegistrationLevel::kScene)
        InstallPhysics2DPlayerLoopPhases();
}

SORVI_DEFINE_SEAM(Physics2DScriptingSeam, Physics2DScriptingInterface, NullPhysics2DScriptingInterface, Physics2D,
                  OptionalUntil(Physics2D))
