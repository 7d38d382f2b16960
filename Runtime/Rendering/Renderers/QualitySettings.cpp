/*
 * Keeps a list of graphics quality levels, one of them current, and pushes the current level's
 * values into the texture, level-of-detail and screen systems. Loading repairs the list and index
 * first, then lets the per-user preference replace the index, then applies the cheap settings.
 * Switching levels stores the preference and compares the new level with the previous one to
 * decide on a screen refresh. Some single-field setters clamp on entry; others store the raw value
 * and let CheckConsistency bring it into range.
 */
#include "Runtime/Rendering/Renderers/QualitySettings.h"

#include <algorithm>

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Rendering/Renderers/RendererStartupObjects.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Shell/Settings/PlayerPrefs.h"
#include "Runtime/Shell/Window/ScreenManager.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)

namespace
{
constexpr const char* kQualityPreference = "SorviGraphicsQuality";
constexpr int kDefaultLevelCount = 6;

// Rows are filled by position, so the member order must match the table below. Fields without a
// column, such as shadowProjection and the upload settings, keep the initial values of
// QualitySetting.
struct DefaultLevelRow
{
    const char* name;
    int pixelLights, shadows, shadowResolution, cascades;
    float shadowDistance;
    int blendWeights, textureQuality, aniso, antiAliasing, vSync;
    bool soft, vegetation, probes, billboards;
    float lodBias;
    int raycastBudget;
};

// The row number is the level index, and files of version 3 or older are read over these rows by
// that index, so the order must not change.
constexpr DefaultLevelRow kDefaultLevels[kDefaultLevelCount] = {
    {"Fastest", 0, 0, 0, 1, 15.0f, 1, 1, 0, 0, 0, false, false, false, false, 0.3f, 4},
    {"Fast", 0, 0, 0, 1, 20.0f, 2, 0, 0, 0, 0, false, false, false, false, 0.4f, 16},
    {"Simple", 1, 1, 0, 1, 20.0f, 2, 0, 1, 0, 1, false, false, false, false, 0.7f, 64},
    {"Good", 2, 2, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true, true, true, 1.0f, 256},
    {"Beautiful", 3, 2, 2, 2, 70.0f, 4, 0, 2, 2, 1, true, true, true, true, 1.5f, 1024},
    {"Fantastic", 4, 2, 2, 4, 150.0f, 4, 0, 2, 2, 1, true, true, true, true, 2.0f, 4096},
};

constexpr int kGoodLevel = 3;

// Yields 1, 2 or 4: 0 becomes 1, 3 drops to 2 and 7 is clamped to 4.
int CascadeCount(int cascades)
{
    cascades = std::clamp(cascades, 1, 4);
    return cascades == 3 ? 2 : cascades;
}

// Rounds down to 0, 2, 4 or 8: 1 gives 0, 3 gives 2, 7 gives 4 and 16 gives 8.
int AntiAliasingSteps(int samples)
{
    if (samples <= 1)
        return 0;
    if (samples <= 3)
        return 2;
    return samples <= 7 ? 4 : 8;
}

// Yields 1, 2 or 4: 0 gives 1, 3 gives 2 and 6 gives 4.
int BlendWeightCount(int weights)
{
    if (weights <= 0)
        return 1;
    if (weights >= 5)
        return 4;
    return weights == 3 ? 2 : weights;
}

void CheckLevel(QualitySetting& level)
{
    level.pixelLightCount = std::max(level.pixelLightCount, 0);
    level.shadows = std::clamp(level.shadows, 0, 2);
    level.shadowResolution = std::clamp(level.shadowResolution, 0, 3);
    level.shadowProjection = std::clamp(level.shadowProjection, 0, 1);
    level.anisotropicTextures = std::clamp(level.anisotropicTextures, 0, 2);
    level.maximumLODLevel = std::clamp(level.maximumLODLevel, 0, 7);
    level.shadowCascades = CascadeCount(level.shadowCascades);
    level.antiAliasing = AntiAliasingSteps(level.antiAliasing);
    level.shadowDistance = std::max(level.shadowDistance, 0.0f);
    level.shadowNearPlaneOffset = std::max(level.shadowNearPlaneOffset, 0.0f);
    level.blendWeights = BlendWeightCount(level.blendWeights);
    level.textureQuality = std::clamp(level.textureQuality, 0, 10);
    level.vSyncCount = std::clamp(level.vSyncCount, 0, 2);
    // The negated test also catches NaN, for which the comparison is false; std::max(lodBias,
    // 0.01f) would let it through.
    if (!(level.lodBias > 0.01f))
        level.lodBias = 0.01f;
}

// What changing anti-aliasing or vertical sync asks of the screen: its
// current resolution and full-screen mode requested again, applied at the
// next frame. Nothing without a screen manager (batch mode, tools).
void RefreshScreen()
{
    if (ScreenManager* screen = GetScreenManager())
        screen->ReapplyCurrentResolution();
}
} // namespace

QualitySetting GetDefaultQualityLevel(int index)
{
    const DefaultLevelRow& row = kDefaultLevels[std::clamp(index, 0, kDefaultLevelCount - 1)];
    QualitySetting level;
    level.name = row.name;
    level.pixelLightCount = row.pixelLights;
    level.shadows = row.shadows;
    level.shadowResolution = row.shadowResolution;
    level.shadowCascades = row.cascades;
    level.shadowDistance = row.shadowDistance;
    level.blendWeights = row.blendWeights;
    level.textureQuality = row.textureQuality;
    level.anisotropicTextures = row.aniso;
    level.antiAliasing = row.antiAliasing;
    level.vSyncCount = row.vSync;
    level.softParticles = row.soft;
    level.softVegetation = row.vegetation;
    level.realtimeReflectionProbes = row.probes;
    level.billboardsFaceCameraPosition = row.billboards;
    level.lodBias = row.lodBias;
    level.particleRaycastBudget = row.raycastBudget;
    return level;
}

QualitySettings::QualitySettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    Reset();
}

void QualitySettings::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{47, "QualitySettings"};
    info.facts.globalManagerSlot = kQualitySettingsSlot;
    RegisterObjectClass<QualitySettings>(registry, info);
}

void QualitySettings::Reset()
{
    Super::Reset();
    m_Levels.Clear();
    for (int i = 0; i < kDefaultLevelCount; ++i)
        m_Levels.push_back(GetDefaultQualityLevel(i));
    m_CurrentQuality = kDefaultLevelCount - 1;
}

// The order matters: an empty list is refilled first, since without levels the upper bound of the
// index clamp would be -1, below its lower bound, and std::clamp is undefined for that.
void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Levels.empty())
        m_Levels.push_back(GetDefaultQualityLevel(kGoodLevel));
    for (QualitySetting& level : m_Levels)
        CheckLevel(level);
    m_CurrentQuality = std::clamp(m_CurrentQuality, 0, GetLevelCount() - 1);
}

void QualitySettings::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    CheckConsistency();
    // The serialized index serves as the default for a user without a stored choice. The result is
    // clamped because the list may be shorter than when the choice was stored: 5 with three levels
    // gives 2.
    const int stored = PlayerPrefs::GetInt(kQualityPreference, m_CurrentQuality);
    m_CurrentQuality = std::clamp(stored, 0, GetLevelCount() - 1);
    ApplyCheapSettings();
}

std::vector<String> QualitySettings::GetNames() const
{
    std::vector<String> names;
    for (const QualitySetting& level : m_Levels)
        names.push_back(level.name);
    return names;
}

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges)
{
    index = std::clamp(index, 0, GetLevelCount() - 1);
    // Kept before the index is overwritten, so that ApplySettings can compare the old level with
    // the new.
    const int previous = m_CurrentQuality;
    m_CurrentQuality = index;
    PlayerPrefs::SetInt(kQualityPreference, index);
    ApplySettings(previous, applyExpensiveChanges);
}

void QualitySettings::ApplyCheapSettings()
{
    const QualitySetting& level = GetCurrent();
    Texture::SetAnisotropicFilteringMode(level.anisotropicTextures, false);
    Texture::SetMasterTextureLimit(level.textureQuality, true);
    if (LODGroupManager* lods = GetLODGroupManager())
    {
        lods->SetLODBias(level.lodBias);
        int maximum = level.maximumLODLevel;
        // While the world plays, the stripped level is a floor: a setting of 0 with a stripped
        // level of 2 passes 2 on. The level's own field stays 0.
        if (maximum < m_StrippedMaximumLODLevel && IsWorldPlaying())
            maximum = m_StrippedMaximumLODLevel;
        lods->SetMaximumLODLevel(maximum);
    }
}

// A screen refresh needs a difference in anti-aliasing or vertical sync. With the default levels,
// Good to Beautiful goes from 0 to 2 samples and refreshes; Simple to Good changes neither and
// does not. A previous index outside the list leaves just the cheap settings.
void QualitySettings::ApplySettings(int previousIndex, bool applyExpensiveChanges)
{
    ApplyCheapSettings();
    if (!applyExpensiveChanges || previousIndex < 0 || previousIndex >= GetLevelCount())
        return;
    const QualitySetting& previous = m_Levels[size_t(previousIndex)];
    const QualitySetting& current = GetCurrent();
    if (previous.antiAliasing != current.antiAliasing || previous.vSyncCount != current.vSyncCount)
        RefreshScreen();
}

void QualitySettings::SetShadows(int shadows)
{
    Current().shadows = std::clamp(shadows, 0, 2);
}

void QualitySettings::SetShadowProjection(int projection)
{
    Current().shadowProjection = std::clamp(projection, 0, 1);
}

void QualitySettings::SetShadowResolution(int resolution)
{
    Current().shadowResolution = std::clamp(resolution, 0, 3);
}

void QualitySettings::SetShadowCascades(int cascades)
{
    Current().shadowCascades = CascadeCount(cascades);
}

void QualitySettings::SetShadowDistance(float distance)
{
    Current().shadowDistance = std::max(distance, 0.0f);
}

void QualitySettings::SetShadowNearPlaneOffset(float offset)
{
    Current().shadowNearPlaneOffset = std::max(offset, 0.0f);
}

void QualitySettings::SetShadowCascade2Split(float split)
{
    Current().shadowCascade2Split = std::clamp(split, 0.0f, 1.0f);
}

// Each component is clamped on its own: (-1, 0.5, 2) becomes (0, 0.5, 1).
void QualitySettings::SetShadowCascade4Split(const Vector3f& split)
{
    Current().shadowCascade4Split =
        Vector3f(std::clamp(split.x, 0.0f, 1.0f), std::clamp(split.y, 0.0f, 1.0f), std::clamp(split.z, 0.0f, 1.0f));
}

// The raw count is stored first and then rounded by CheckConsistency, so 5 ends up as 4. The early
// return compares the request with the rounded value, so asking for 5 again repeats the work with
// the same result.
void QualitySettings::SetAntiAliasing(int samples)
{
    if (Current().antiAliasing == samples)
        return;
    Current().antiAliasing = samples;
    CheckConsistency();
}

void QualitySettings::SetVSyncCount(int count)
{
    if (Current().vSyncCount == count)
        return;
    Current().vSyncCount = count;
    CheckConsistency();
    RefreshScreen();
}

void QualitySettings::SetLODBias(float bias)
{
    if (Current().lodBias == bias)
        return;
    Current().lodBias = bias;
    CheckConsistency();
    ApplyCheapSettings();
}

// The field must belong to the current level, since the check and the push both work on m_Levels.
// A texture limit of 12 is stored, clamped to 10 by CheckConsistency and only then pushed.
void QualitySettings::SetCheapSetting(int& field, int value)
{
    if (field == value)
        return;
    field = value;
    CheckConsistency();
    ApplyCheapSettings();
}

// Nothing is pushed from here: the preload upload step reads the value anew whenever it schedules
// a slice.
void QualitySettings::SetAsyncUploadTimeSlice(int milliseconds)
{
    Current().asyncUploadTimeSlice = std::clamp(milliseconds, 1, 33);
}

void QualitySettings::SetAsyncUploadBufferSize(int megabytes)
{
    Current().asyncUploadBufferSize = std::clamp(megabytes, 2, 512);
}

QualitySettings* GetQualitySettings()
{
    return ObjectCast<QualitySettings>(GlobalManagerSlots::GetManager(kQualitySettingsSlot));
}
