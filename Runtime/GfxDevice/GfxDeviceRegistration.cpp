// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/GfxDevice/GfxPlayerServices.h"
#include "Runtime/GfxDevice/GfxScreenServices.h"

void RegisterGfxDeviceArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kServices:
        InstallPlayerGraphicsServices();
        // The shell's screen, screenshot and main-window seams.
        InstallGfxScreenServices();
        break;
    case RegistrationLevel::kScene:
        InstallPlayerFrameDevice();
        break;
    default:
        break;
    }
}
