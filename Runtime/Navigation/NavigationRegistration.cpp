// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Navigation/Builder/RuntimeNavMeshBuilder.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"

void RegisterNavigationArea(RegistrationLevel level)
{
    if (level != RegistrationLevel::kCore)
        return;
    AddModuleClassRegistration(&RegisterNavigationModule);
    // Before any build prepares sources.
    RuntimeNavMeshBuilder::InstallRecastAllocator();
}
