#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Shaders/ShaderKeywords.h"

class Cubemap;
class Light;
class Material;
class Texture2D;
class TypeRegistry;
struct BuiltinShaderParamValues;

enum FogMode : int32_t
{
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3
};

enum AmbientMode : int32_t
{
    kAmbientSkybox = 0,
    kAmbientTrilight = 1,
    kAmbientFlat = 3,
    kAmbientCustom = 4
};

// The scene's lighting environment: fog, ambient light, skybox, halo and flare
// strengths, spot cookie and default reflection. Registered as "RenderSettings",
// 104; the object in manager slot 26 is the one that reaches rendering.
// STAND-IN: RenderSettings: no reflection-probe registry and no skybox SH from realtime GI
class RenderSettings : public LevelGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int kSerializedVersion = 8;

    RenderSettings(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;
    // Mode 0 on the current render settings applies them.
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;

    void ApplySettings();
    // Into the calling thread's device and the global keywords (when they exist).
    void ApplyFog();
    void ApplyFog(BuiltinShaderParamValues& builtins, KeywordBitSet& keywords) const;
    void UpdateAmbientProbe();
    void UpdateIndirectSpecularColor();
    // Gives the reflection probe registry the default reflection: the custom
    // cubemap in mode 1, else the generated skybox reflection.
    void SendDefaultReflection();
    void SetupAmbient();
    void SetupAmbient(BuiltinShaderParamValues& builtins) const;
    Vector4f GetAmbientColorForShader() const;
    void SetAmbientProbe(const SphericalHarmonicsL2& probe);
    void UpdateEnvironment();
    Light* GetSun() const;
    void SetSkyboxMaterial(Material* material);
    Material* GetSkyboxMaterial() const;
    Texture2D* GetSpotCookie() const;
    Cubemap* GetCustomReflection() const;
    const SphericalHarmonicsL2& GetAmbientProbe() const { return m_AmbientProbe; }
    const SphericalHarmonicsL2& GetEffectiveAmbientProbe() const { return m_EffectiveAmbientProbe; }

    // Script setters.
    void SetFog(bool fog);
    void SetFogMode(int32_t mode);
    void SetFogColor(const ColorRGBA& color);
    void SetFogDensity(float density);
    void SetFogStartDistance(float start);
    void SetFogEndDistance(float end);
    void SetAmbientMode(int32_t mode);
    void SetAmbientSkyColor(const ColorRGBA& color);
    void SetAmbientEquatorColor(const ColorRGBA& color);
    void SetAmbientGroundColor(const ColorRGBA& color);
    void SetAmbientIntensity(float intensity);
    void SetSubtractiveShadowColor(const ColorRGBA& color) { m_SubtractiveShadowColor = color; }
    void SetReflectionIntensity(float intensity);
    void SetReflectionBounces(int32_t bounces);
    int32_t GetReflectionBounces() const { return m_ReflectionBounces; }
    void SetDefaultReflectionResolution(int32_t resolution);
    void SetDefaultReflectionMode(int32_t mode);
    void SetCustomReflection(Cubemap* cubemap);
    // These refresh the halos or flares of every listed light.
    void SetHaloStrength(float strength);
    void SetFlareStrength(float strength);
    void SetFlareFadeSpeed(float speed);
    void SetSun(Light* sun);
    // The script Reset: Reset, then the post-load step with mode 0.
    void ResetFromScript();

    static void RegisterClass(TypeRegistry& registry);

    bool m_Fog = false;
    ColorRGBA m_FogColor{0.5f, 0.5f, 0.5f, 1.0f};
    int32_t m_FogMode = kFogExp2;
    float m_FogDensity = 0.01f;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    ColorRGBA m_AmbientSkyColor{0.212f, 0.227f, 0.259f, 1.0f};
    ColorRGBA m_AmbientEquatorColor{0.114f, 0.125f, 0.133f, 1.0f};
    ColorRGBA m_AmbientGroundColor{0.047f, 0.043f, 0.035f, 1.0f};
    float m_AmbientIntensity = 1.0f;
    int32_t m_AmbientMode = kAmbientSkybox;
    ColorRGBA m_SubtractiveShadowColor{0.42f, 0.478f, 0.627f, 1.0f};
    PPtr<Material> m_SkyboxMaterial;
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Texture2D> m_SpotCookie;
    int32_t m_DefaultReflectionMode = 0;
    int32_t m_DefaultReflectionResolution = 128;
    int32_t m_ReflectionBounces = 1;
    float m_ReflectionIntensity = 1.0f;
    PPtr<Cubemap> m_CustomReflection;
    SphericalHarmonicsL2 m_AmbientProbe;
    PPtr<Cubemap> m_GeneratedSkyboxReflection;
    PPtr<Light> m_Sun;
    ColorRGBA m_IndirectSpecularColor{0.0f, 0.0f, 0.0f, 1.0f};

private:
    SphericalHarmonicsL2 m_EffectiveAmbientProbe;
};

// The render settings of manager slot 26, or null.
RenderSettings* GetRenderSettings();
// 1 - exp(-(distance × density)²).
float ExpSquaredFogAmount(float distance, float density);
// Among the listed directional lights: the brightest (×16 with shadows), skipping not-important ones.
Light* FindBrightestDirectionalLight();
