#include "Runtime/Rendering/Lighting/LightmapSettings.h"

#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/GlobalManagers.h"

void ResetGISettings(GISettings& settings)
{
    settings = GISettings();
}

bool UsesRealtimeEnvironmentLighting(const GISettings& settings)
{
    return settings.m_EnableRealtimeLightmaps &&
           (settings.m_EnvironmentLightingMode == 0 || !settings.m_EnableBakedLightmaps);
}

const GISettings& GetGISettings()
{
    static const GISettings s_Defaults;
    auto* settings = dynamic_cast<LightmapSettings*>(GlobalManagerSlots::GetManager(kLightmapSettingsSlot));
    return settings != nullptr ? settings->GetGISettings() : s_Defaults;
}

void LightmapSettings::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<LightmapSettings>(registry, {157, "LightmapSettings"});
}
