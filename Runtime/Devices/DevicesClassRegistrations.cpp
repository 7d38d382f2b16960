// Gives the core registration sequence the classes of this area.
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Devices/TimeManager.h"

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassTimeManager, &TimeManager::RegisterClass), 0);
} // namespace
