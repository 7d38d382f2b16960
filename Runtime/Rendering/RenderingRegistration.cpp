// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Rendering/ShellServices.h"

void RegisterRenderingArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kServices:
        // The shell's primitive and settings-texture seams.
        InstallRenderingShellServices();
        break;
    default:
        break;
    }
}
