// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Devices/DevicesPlayerServices.h"
#include "Runtime/Devices/DevicesLoadingHooks.h"
#include "Runtime/Devices/Linux/X11WindowInput.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"

void RegisterDevicesArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kServices:
        InstallPlayerTimeServices();
        InstallPlayerInputServices();
        // The object model's, persistence's and the shell's seams.
        InstallDelayedCallClock();
        InstallDevicesLoadingHooks();
        InstallX11WindowInput();
        break;
    default:
        break;
    }
}
