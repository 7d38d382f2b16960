// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Navigation/Builder/RuntimeNavMeshBuilder.h"
#include "Runtime/Navigation/System/NavigationSystem.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"

void RegisterNavigationArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kCore:
        AddModuleClassRegistration(&RegisterNavigationModule);
        // Before any build prepares sources.
        RuntimeNavMeshBuilder::InstallRecastAllocator();
        break;
    case RegistrationLevel::kServices:
        InstallNavigationServices();
        break;
    case RegistrationLevel::kScene:
        InstallNavigationPlayerLoopPhases();
        break;
    default:
        break;
    }
}
