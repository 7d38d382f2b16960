/*
 * Describes one quality level and the manager that owns the list of levels, and defines how both
 * are serialized. Readers go through GetCurrent and setters through Current, and both index the
 * list with m_CurrentQuality unchecked, so that index must stay inside a non-empty list;
 * CheckConsistency restores this after a load. The Transfer templates also convert older files to
 * the present layout, branching on the stored version.
 */
#pragma once

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/GameManager.h"

class TypeRegistry;

// One quality level; the defaults are those of a new level.
struct QualitySetting
{
    // The initial values from here on agree with the "Fastest" row of the default table.
    String name{"Fastest"};
    int pixelLightCount = 0;
    int shadows = 0;
    int shadowResolution = 0;
    // 0 or 1. The default table has no column for it, so the six default levels get 1, while files
    // before version 3 end up with 0.
    int shadowProjection = 1;
    // 1, 2 or 4 once checked; 3 becomes 2.
    int shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 0.33333334f;
    // About 1/15, 3/15 and 7/15; the setter holds each component between 0 and 1.
    Vector3f shadowCascade4Split{0.06666667f, 0.2f, 0.46666667f};
    int blendWeights = 1;
    int textureQuality = 1;
    int anisotropicTextures = 0;
    // 0, 2, 4 or 8 once checked.
    int antiAliasing = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    int vSyncCount = 0;
    float lodBias = 0.3f;
    // 0 to 7 once checked; the value passed to the LOD manager can be higher while the world
    // plays.
    int maximumLODLevel = 0;
    int particleRaycastBudget = 4;
    // In milliseconds; the setter allows 1 to 33.
    int asyncUploadTimeSlice = 2;
    // In megabytes; the setter allows 2 to 512.
    int asyncUploadBufferSize = 4;

    static const char* GetTypeString() { return "QualitySetting"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The six default levels: "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic".
QualitySetting GetDefaultQualityLevel(int index);

// The project's quality levels and the current one, the current index kept
// per user in "SorviGraphicsQuality". Registered as "QualitySettings", 47.
class QualitySettings : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    QualitySettings(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass(TypeRegistry& registry);

    void Reset() override;
    void CheckConsistency() override;
    // Picks the level from the per-user value and applies the cheap settings.
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;

    void SetQualityLevel(int index, bool applyExpensiveChanges);
    // On the last level the index is clamped back, so 5 + 1 gives 5 with six levels. The
    // preference is still stored and the cheap settings are applied again.
    void IncreaseLevel(bool applyExpensiveChanges) { SetQualityLevel(m_CurrentQuality + 1, applyExpensiveChanges); }
    void DecreaseLevel(bool applyExpensiveChanges) { SetQualityLevel(m_CurrentQuality - 1, applyExpensiveChanges); }
    int GetQualityLevel() const { return m_CurrentQuality; }
    int GetLevelCount() const { return int(m_Levels.Size()); }
    std::vector<String> GetNames() const;
    void ApplySettings(int previousIndex, bool applyExpensiveChanges);

    const QualitySetting& GetCurrent() const { return m_Levels[size_t(m_CurrentQuality)]; }
    // The index is not checked; it must lie between 0 and GetLevelCount() - 1.
    const QualitySetting& GetLevel(int index) const { return m_Levels[size_t(index)]; }
    // Edits made through this reference bypass the clamping. Call CheckConsistency afterwards,
    // above all when levels were removed, or m_CurrentQuality may point past the end.
    TransferVector<QualitySetting>& GetLevels() { return m_Levels; }
    float GetShadowDistance() const { return GetCurrent().shadowDistance; }
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    // Reaches the LOD manager the next time the cheap settings are applied.
    void SetStrippedMaximumLODLevel(int level) { m_StrippedMaximumLODLevel = level; }

    // Setters of the current level's fields, as scripts reach them.
    void SetPixelLightCount(int count) { Current().pixelLightCount = count; }
    void SetShadows(int shadows);
    void SetShadowProjection(int projection);
    void SetShadowResolution(int resolution);
    void SetShadowCascades(int cascades);
    void SetShadowDistance(float distance);
    void SetShadowNearPlaneOffset(float offset);
    void SetShadowCascade2Split(float split);
    void SetShadowCascade4Split(const Vector3f& split);
    void SetSoftParticles(bool on) { Current().softParticles = on; }
    void SetSoftVegetation(bool on) { Current().softVegetation = on; }
    void SetRealtimeReflectionProbes(bool on) { Current().realtimeReflectionProbes = on; }
    void SetBillboardsFaceCameraPosition(bool on) { Current().billboardsFaceCameraPosition = on; }
    void SetAntiAliasing(int samples);
    void SetVSyncCount(int count);
    void SetAnisotropicFiltering(int mode) { SetCheapSetting(Current().anisotropicTextures, mode); }
    void SetLODBias(float bias);
    void SetMaximumLODLevel(int level) { SetCheapSetting(Current().maximumLODLevel, level); }
    void SetParticleRaycastBudget(int budget) { SetCheapSetting(Current().particleRaycastBudget, budget); }
    void SetBlendWeights(int weights) { SetCheapSetting(Current().blendWeights, weights); }
    void SetMasterTextureLimit(int limit) { SetCheapSetting(Current().textureQuality, limit); }
    void SetAsyncUploadTimeSlice(int milliseconds);
    void SetAsyncUploadBufferSize(int megabytes);

private:
    QualitySetting& Current() { return m_Levels[size_t(m_CurrentQuality)]; }
    void SetCheapSetting(int& field, int value);
    void ApplyCheapSettings();

    TransferVector<QualitySetting> m_Levels;
    // Lower bound for the maximum LOD level while the world plays.
    int m_StrippedMaximumLODLevel = 0;
    // Index into m_Levels. On load the serialized value gives way to the user's stored preference,
    // if there is one.
    int m_CurrentQuality = 0;
};

QualitySettings* GetQualitySettings();

template <class TransferFunction> void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name");
    transfer.Transfer(pixelLightCount, "pixelLightCount");
    transfer.Transfer(shadows, "shadows");
    transfer.Transfer(shadowResolution, "shadowResolution");
    transfer.Transfer(shadowProjection, "shadowProjection");
    transfer.Transfer(shadowCascades, "shadowCascades");
    transfer.Transfer(shadowDistance, "shadowDistance");
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split");
    transfer.Transfer(blendWeights, "blendWeights");
    transfer.Transfer(textureQuality, "textureQuality");
    transfer.Transfer(anisotropicTextures, "anisotropicTextures");
    transfer.Transfer(antiAliasing, "antiAliasing");
    transfer.Transfer(softParticles, "softParticles");
    transfer.Transfer(softVegetation, "softVegetation");
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
    transfer.Align();
    // Version 1 held a yes or no instead of a count: true becomes 1 and false becomes 0.
    if (transfer.IsVersionAtMost(1))
    {
        bool syncToVBL = vSyncCount != 0;
        transfer.Transfer(syncToVBL, "syncToVBL");
        vSyncCount = syncToVBL ? 1 : 0;
    }
    else
        transfer.Transfer(vSyncCount, "vSyncCount");
    transfer.Transfer(lodBias, "lodBias");
    transfer.Transfer(maximumLODLevel, "maximumLODLevel");
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
    transfer.Align();
}

// Files of version 3 or older pass through both upgrade blocks, version 4 through the second alone
// and version 5 through neither. The index is not range-checked here; that is left to
// CheckConsistency, which OnCreatedOrLoaded calls.
template <class TransferFunction> void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    if (transfer.IsVersionAtMost(3))
    {
        // Six named levels read over the defaults; before version 3 without shadow projection.
        static const char* const kNames[6] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
        m_Levels.Clear();
        for (int i = 0; i < 6; ++i)
        {
            QualitySetting level = GetDefaultQualityLevel(i);
            transfer.Transfer(level, kNames[i]);
            if (transfer.IsVersionAtMost(2))
                level.shadowProjection = 0;
            // Set after the read, so it replaces whatever name the read left in the level.
            level.name = kNames[i];
            m_Levels.push_back(level);
        }
    }
    else
        transfer.Transfer(m_Levels, "m_QualitySettings");
    if (transfer.IsVersionAtMost(4))
    {
        // These files kept a separate index per platform. The standalone one becomes current, and
        // the web player and mobile values are read and dropped. The starting value 3 is "Good" in
        // the default table.
        int standalone = 3, webPlayer = 3, mobile = 2;
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(webPlayer, "m_DefaultWebPlayerQuality");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        // The next line overwrites the value read here, so the editor's index does not become the
        // current one.
        transfer.Transfer(m_CurrentQuality, "m_EditorQuality");
        m_CurrentQuality = standalone;
        static const char* const kNames[6] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
        // The fixed names fit only a list of exactly six levels; with another count the levels
        // keep the names they were read with.
        if (m_Levels.Size() == 6)
            for (int i = 0; i < 6; ++i)
                m_Levels[size_t(i)].name = kNames[i];
    }
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}
