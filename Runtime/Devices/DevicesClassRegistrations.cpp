// Gives the core registration sequence the classes of this area.
#include "Runtime/Devices/DevicesInstalls.h"
#include "Runtime/Devices/InputManager.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Objects/CoreClassRegistration.h"

void ProvideDevicesClassRegistrations()
{
    ProvideCoreClassRegistration(kCoreClassTimeManager, &TimeManager::RegisterClass);
    ProvideCoreClassRegistration(kCoreClassInputManager, &InputManager::RegisterClass);
}
