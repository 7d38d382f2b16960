#include "Runtime/Rendering/Lighting/LightmapSettings.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void ResetGISettings(GISettings& settings)
{
    settings = GISettings();
}

bool UsesRealtimeEnvironmentLighting(const GISettings& settings)
{
    return settings.m_EnableRealtimeLightmaps &&
           (settings.m_EnvironmentLightingMode == 0 || !settings.m_EnableBakedLightmaps);
}

void LightmapSettings::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<LightmapSettings>(registry, {157, "LightmapSettings"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassLightmapSettings, &LightmapSettings::RegisterClass), 0);
} // namespace
