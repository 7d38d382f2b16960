// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Shell/Loop/PluginEventQueue.h"
#include "Runtime/Shell/ShellInstalls.h"
#include "Runtime/Shell/Startup/ShellLoadingServices.h"

// Does the work of the one level it is given, so the class registrations and the service installs
// can happen in separate passes.
void RegisterShellArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kCore:
        ProvideShellClasses();
        break;
    case RegistrationLevel::kServices:
        InstallPlayerSettingsServices();
        InstallGameObjectCreation();
        InstallShellLoadingServices();
        InstallNativePluginEventQueue();
        InstallQuitRequest();
        InstallPlayerQuitSequence();
        break;
    // A level this area has nothing for is accepted and installs nothing.
    default:
        break;
    }
}
