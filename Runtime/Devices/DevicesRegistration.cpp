// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Devices/DevicesInstalls.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"

void RegisterDevicesArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kScene:
        InstallSoftwareCursorFrameHook();
        break;
    default:
        break;
    }
}
