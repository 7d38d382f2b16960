#pragma once

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Lighting/LightProbes.h"

class TypeRegistry;

// The global-illumination block of the lightmap settings.
struct GISettings
{
    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    int32_t m_EnvironmentLightingMode = 0;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;
};

// Writes the defaults of the block.
void ResetGISettings(GISettings& settings);
// Realtime lightmaps on, and the environment lit in realtime (mode 0) or no baked lightmaps.
bool UsesRealtimeEnvironmentLighting(const GISettings& settings);

// The GI block of the scene's LightmapSettings (manager slot 27); the
// defaults while the scene has none.
const GISettings& GetGISettings();

// The scene's lightmaps and their settings. Registered as "LightmapSettings", 157; its data and behaviour come with
// its subsystem.
// STAND-IN: LightmapSettings: no lightmaps and no serialized settings; holds the GI block and the light probes reference only
class LightmapSettings : public LevelGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager)

    LightmapSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);

    GISettings& GetGISettings() { return m_GISettings; }
    LightProbes* GetLightProbes() const { return m_LightProbes.Resolve(); }
    void SetLightProbes(LightProbes* probes) { m_LightProbes = probes; }

private:
    GISettings m_GISettings;
    PPtr<LightProbes> m_LightProbes;
};
