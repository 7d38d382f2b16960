// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Devices/DevicesInstalls.h"
#include "Runtime/Devices/DevicesLoadingHooks.h"
#include "Runtime/Devices/DevicesPlayerServices.h"
#include "Runtime/Devices/InputPhases.h"
#include "Runtime/Devices/Linux/X11WindowInput.h"
#include "Runtime/Devices/NativeInputSystem.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Devices/VR/VRDevice.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"

// One call does the work of a single level, so the area is complete only after the core, services
// and scene levels have each been passed in.
void RegisterDevicesArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kCore:
        ProvideDevicesClassRegistrations();
        break;
    case RegistrationLevel::kServices:
        InstallPlayerTimeServices();
        InstallPlayerInputServices();
        // The object model's, persistence's and the shell's seams.
        InstallX11WindowInput();
        InstallDelayedCallClock();
        InstallDevicesLoadingHooks();
        InstallVRModule();
        break;
    case RegistrationLevel::kScene:
        InstallInputPlayerLoopPhases();
        InstallNativeInputPlayerLoopPhases();
        break;
    // Installs nothing. Naming it lets the switch do without a default label, so a compiler that
    // checks enum switches can point out a level added later.
    case RegistrationLevel::kCount:
        break;
    }
}
