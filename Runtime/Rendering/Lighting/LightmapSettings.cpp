#include "Runtime/Rendering/Lighting/LightmapSettings.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void LightmapSettings::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<LightmapSettings>(registry, {157, "LightmapSettings"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassLightmapSettings, &LightmapSettings::RegisterClass), 0);
} // namespace
