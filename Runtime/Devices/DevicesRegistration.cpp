// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Devices/DevicesInstalls.h"
#include "Runtime/Devices/DevicesLoadingHooks.h"
#include "Runtime/Devices/InputPhases.h"
#include "Runtime/Devices/NativeInputSystem.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"

void RegisterDevicesArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kCore:
        ProvideDevicesClassRegistrations();
        break;
    case RegistrationLevel::kServices:
        InstallX11WindowInput();
        InstallDelayedCallClock();
        InstallDevicesLoadingHooks();
        break;
    case RegistrationLevel::kScene:
        InstallInputPlayerLoopPhases();
        InstallNativeInputPlayerLoopPhases();
        break;
    case RegistrationLevel::kCount:
        break;
    }
}
