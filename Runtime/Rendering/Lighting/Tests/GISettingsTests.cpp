/*
 * Checks resetting the GI settings, the rule for realtime environment lighting, and which settings
 * block the global accessor returns. The accessor reads the lightmap settings slot and falls back
 * to defaults when it is empty, so the second test fills and clears that slot itself.
 */
#include <gtest/gtest.h>

#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
TEST(GISettingsTest, ResetAndRealtimeEnvironmentLighting)
{
    GISettings settings;
    settings.m_BounceScale = 3.0f;
    settings.m_EnvironmentLightingMode = 1;
    settings.m_EnableRealtimeLightmaps = false;
    ResetGISettings(settings);
    EXPECT_EQ(settings.m_BounceScale, 1.0f);
    EXPECT_EQ(settings.m_TemporalCoherenceThreshold, 1.0f);
    EXPECT_EQ(settings.m_EnvironmentLightingMode, 0);
    EXPECT_TRUE(settings.m_EnableBakedLightmaps);
    EXPECT_TRUE(UsesRealtimeEnvironmentLighting(settings));
    settings.m_EnvironmentLightingMode = 1;
    // In mode 1 realtime lighting is used here only once baked lightmaps are off while realtime
    // ones are on; with both off it is refused again.
    EXPECT_FALSE(UsesRealtimeEnvironmentLighting(settings));
    settings.m_EnableBakedLightmaps = false;
    EXPECT_TRUE(UsesRealtimeEnvironmentLighting(settings));
    settings.m_EnableRealtimeLightmaps = false;
    EXPECT_FALSE(UsesRealtimeEnvironmentLighting(settings));
}

TEST(GISettingsTest, TheSceneSettingsBlockOrTheDefaults)
{
    EXPECT_EQ(GetGISettings().m_AlbedoBoost, 1.0f) << "no lightmap settings: the defaults";
    LightmapSettings* settings = Object::Produce<LightmapSettings>();
    ASSERT_NE(settings, nullptr);
    settings->GetGISettings().m_AlbedoBoost = 2.5f;
    GlobalManagerSlots::SetManager(kLightmapSettingsSlot, settings);
    EXPECT_EQ(GetGISettings().m_AlbedoBoost, 2.5f);
    EXPECT_EQ(&GetGISettings(), &settings->GetGISettings());
    // The slot is emptied before the object is destroyed, so the accessor cannot reach a dead
    // object.
    GlobalManagerSlots::SetManager(kLightmapSettingsSlot, nullptr);
    DestroyObjectInstance(settings);
    EXPECT_EQ(GetGISettings().m_AlbedoBoost, 1.0f);
}
} // namespace
