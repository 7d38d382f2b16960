// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Rendering/Camera/PlayerRenderingServices.h"

void RegisterRenderingArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kServices:
        InstallPlayerRenderingServices();
        break;
    case RegistrationLevel::kScene:
        InstallPlayerFrameRendering();
        break;
    default:
        break;
    }
}
