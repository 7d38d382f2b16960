// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Mono/MonoPlayerServices.h"
#include "Runtime/Mono/MonoInstalls.h"

void RegisterMonoArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kServices:
        InstallPlayerScriptingServices();
        InstallCloneScriptCopier();
        break;
    default:
        break;
    }
}
