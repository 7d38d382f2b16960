// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceInstalls.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

void RegisterGfxDeviceArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kCore:
        RegisterGfxDeviceGLES();
        break;
    case RegistrationLevel::kServices:
        InstallGfxScreenServices();
        InstallGLWindowContext();
        InstallGLContextServices();
        break;
    case RegistrationLevel::kScene:
    case RegistrationLevel::kCount:
        break;
    }
}
