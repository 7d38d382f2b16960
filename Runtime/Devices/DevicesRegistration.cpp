// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Devices/DevicesPlayerServices.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"

void RegisterDevicesArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kServices:
        InstallPlayerTimeServices();
        InstallPlayerInputServices();
        break;
    default:
        break;
    }
}
