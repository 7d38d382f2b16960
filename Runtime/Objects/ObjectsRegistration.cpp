// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/ModuleRegistration.h"

void RegisterObjectsArea(RegistrationLevel level)
{
    if (level != RegistrationLevel::kCore)
        return;
    ProvideObjectModelClasses();
    AddModuleClassRegistration(&RegisterNativeInputModule);
}
