// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceInstalls.h"
#include "Runtime/GfxDevice/Services/GfxPlayerServices.h"
#include "Runtime/GfxDevice/Services/GfxScreenServices.h"

void RegisterGfxDeviceArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kCore:
        RegisterGfxDeviceGLES();
        RegisterGfxDeviceVK();
        RegisterGfxDeviceD3D12();
        RegisterGfxDeviceD3D11();
        RegisterGfxDeviceD3D9();
        break;
    case RegistrationLevel::kServices:
        InstallPlayerGraphicsServices();
        // Device creation makes the threaded client where the threading mode asks for it.
        RegisterThreadedGfxDevice();
        // The shell's screen, screenshot and main-window seams.
        InstallGfxScreenServices();
        InstallGLWindowContext();
        InstallGLContextServices();
        InstallGfxVRServices();
        break;
    case RegistrationLevel::kScene:
        InstallPlayerFrameDevice();
        InstallGfxDeviceFrameMaintenance();
        break;
    case RegistrationLevel::kCount:
        break;
    }
}
