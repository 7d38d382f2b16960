#pragma once

#include <cstdint>

#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Scene/GraphicsSettingsAccess.h"

class Material;
class Shader;
class ShaderVariantCollection;
class TypeRegistry;

// The shader of one built-in pass and its mode (0 turns the passes that
// consult it off).
struct BuiltinShaderSettings
{
    int32_t m_Mode = 1;
    PPtr<Shader> m_Shader;

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Shader, "m_Shader");
    }
};

// The rendering options of one graphics tier.
struct TierGraphicsSettings
{
    int32_t renderingPath = 0;
    int32_t hdrMode = 0;
    bool useCascadedShadowMaps = false;
    bool useHDR = false;

    static const char* GetTypeString() { return "TierGraphicsSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderingPath, "renderingPath");
        transfer.Transfer(hdrMode, "hdrMode");
        transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
        transfer.Transfer(useHDR, "useHDR");
        transfer.Align();
    }
};

// The project's built-in shader choices and graphics tier options.
// Registered as "GraphicsSettings", 30; global manager slot 6.
class GraphicsSettings : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kSerializedVersion = 11;

    GraphicsSettings(MemoryLabel label, ObjectCreationMode mode);

    void PostReset() override;

    // Any other index answers the deferred setting.
    BuiltinShaderSettings& GetBuiltinShaderSettings(int type);
    const TierGraphicsSettings& GetTierSettings(int tier) const;
    TierGraphicsSettings& GetTierSettings(int tier);
    // The record of the device's current tier.
    const TierGraphicsSettings& GetTierSettings() const;

    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    void SetTransparencySortMode(int mode) { m_TransparencySortMode = mode; }
    const Vector3f& GetTransparencySortAxis() const { return m_TransparencySortAxis; }
    void SetTransparencySortAxis(const Vector3f& axis);
    bool GetLightsUseLinearIntensity() const { return m_LightsUseLinearIntensity; }
    void SetLightsUseLinearIntensity(bool value);
    bool GetLightsUseCCT() const { return m_LightsUseCCT; }
    void SetLightsUseCCT(bool value);
    // The default sprite material; 0 for the variant flag.
    PPtr<Material> GetSpritesDefaultMaterial(bool variant) const;
    void SetSpritesDefaultMaterial(Material* material);
    TransferVector<PPtr<Shader>>& GetAlwaysIncludedShaders() { return m_AlwaysIncludedShaders; }
    void WarmUpPreloadedShaders();

    static void RegisterClass(TypeRegistry& registry);
    static void InitializeClass();
    static void CleanupClass();

private:
    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_ScreenSpaceShadows;
    BuiltinShaderSettings m_LegacyDeferred;
    BuiltinShaderSettings m_DepthNormals;
    BuiltinShaderSettings m_MotionVectors;
    BuiltinShaderSettings m_LightHalo;
    BuiltinShaderSettings m_LensFlare;
    TransferVector<PPtr<Shader>> m_AlwaysIncludedShaders;
    TransferVector<PPtr<ShaderVariantCollection>> m_PreloadedShaders;
    PPtr<Material> m_SpritesDefaultMaterial;
    int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis{0.0f, 0.0f, 1.0f};
    TierGraphicsSettings m_TierSettings[3];
    bool m_LightsUseLinearIntensity = false;
    bool m_LightsUseCCT = false;
};

// The manager of global slot 6; null before the project settings are loaded.
GraphicsSettings* GetGraphicsSettings();

// Makes the slot hold a material of the referenced shader when that shader's
// active subshader has at least minPasses passes; logs and leaves the slot
// otherwise (silently when the shader is missing).
void EnsureShaderMaterial(const PPtr<Shader>& shader, Material** slot, int minPasses);

// Calls Light::Refresh on every loaded light.
void RefreshAllLights();

// The shader of a built-in shader setting when its mode is not 0 and the
// shader resolves; null otherwise (or without graphics settings).
Shader* GetEnabledBuiltinShader(int type);

// Script access; a type outside 0..7 raises ArgumentException.
namespace GraphicsSettingsBindings
{
bool SetShaderMode(int type, int mode);
int GetShaderMode(int type);
bool SetCustomShader(int type, Shader* shader);
Shader* GetCustomShader(int type);
} // namespace GraphicsSettingsBindings
