// Gives the core registration sequence the classes of this area.
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Shell/BuildSettings.h"

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassBuildSettings, &BuildSettings::RegisterClass), 0);
} // namespace
