// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Shell/ShellInstalls.h"

void RegisterShellArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kServices:
        InstallPlayerSettingsServices();
        break;
    default:
        break;
    }
}
