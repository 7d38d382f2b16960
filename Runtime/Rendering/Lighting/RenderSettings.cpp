/*
 * Keeps a scene's fog, ambient, reflection, halo and flare values and pushes them to where
 * rendering reads them: global shader properties and keywords, the device's builtin vectors, the
 * reflection probe registry and the listed lights. Loading fills the fields through Transfer,
 * after which OnCreatedOrLoaded runs ApplySettings if the object is the current one. Most setters
 * store a value and then rerun just the step that depends on it. There are two ambient probes: the
 * stored m_AmbientProbe, and the effective one that UpdateAmbientProbe derives from it or from the
 * colours. The ambient shader vectors are written separately by SetupAmbient, which ApplySettings
 * does not call.
 */
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Lighting/LightProbeProxyVolume.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Lighting/LightShaderValues.h"
#include "Runtime/Rendering/Lighting/ReflectionProbeRegistry.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Textures/BuiltinTextureCreation.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"

namespace
{
// The built-in textures need a device; without one (tools, tests) nothing is made.
void CreateBuiltinTexturesWithDevice()
{
    if (GetGfxDevice() != nullptr)
        CreateBuiltinTextures();
}

// Free working cubemaps of realtime reflection probes go with the scene.
void PurgeReflectionProbeTextures(SceneRecord*, SceneRecord*)
{
    if (ReflectionProbeRegistry* registry = GetReflectionProbeRegistry())
        registry->PurgeUnusedTextures(true);
}

// The scene callback is registered last, once the registry it purges exists.
void InitializeRenderSettingsClass()
{
    // Data saved under the first name is read as the second. "m_AmbientLight" is itself an old
    // name, which Transfer reads for version 1 data only.
    RegisterRenamedField("RenderSettings", "m_Ambient", "m_AmbientLight");
    RegisterRenamedField("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
    CreateLightList();
    CreateLightProbeProxyVolumeManager();
    CreateReflectionProbeRegistry();
    GetGlobalCallbacks().activeSceneChanged.Register(&PurgeReflectionProbeTextures);
}

// Undoes the initialisation in reverse order. The callback goes first, so no scene change can
// reach a registry that is being torn down.
void CleanupRenderSettingsClass()
{
    GetGlobalCallbacks().activeSceneChanged.Unregister(&PurgeReflectionProbeTextures);
    DestroyReflectionProbeRegistry();
    DestroyLightProbeProxyVolumeManager();
    DestroyLightList();
}

bool IsLinear()
{
    return GetActiveColorSpace() == 1;
}

// Alpha is passed through unchanged, since it is not a colour channel and has no gamma curve.
ColorRGBA LinearRGB(const ColorRGBA& c)
{
    return ColorRGBA(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

// The colour as shaders receive it: rgb linearised in a linear project.
Vector4f ShaderColor(const ColorRGBA& c)
{
    const ColorRGBA v = IsLinear() ? LinearRGB(c) : c;
    return Vector4f(v.r, v.g, v.b, v.a);
}

Vector3f RGB(const ColorRGBA& c)
{
    return Vector3f(c.r, c.g, c.b);
}

// Unlike LinearRGB this changes alpha too: (0.2, 0.2, 0.2, 1) scaled by 0.5 gives (0.1, 0.1, 0.1,
// 0.5).
ColorRGBA Scaled(const ColorRGBA& c, float s)
{
    return ColorRGBA(c.r * s, c.g * s, c.b * s, c.a * s);
}

// Looks the vector up by name on every call. A name with no builtin slot gives a negative index
// and the write is silently dropped.
void SetVector(BuiltinShaderParamValues& builtins, const char* name, const Vector4f& value)
{
    const int index = BuiltinVectorIndex(name);
    if (index >= 0)
        builtins.vectors[index] = value;
}

Vector4f Splat(float v)
{
    return Vector4f(v, v, v, v);
}

void RefreshListedLights(bool halos, bool flares)
{
    if (LightList* list = GetLightList())
        list->ForEach(
            [&](Light& light)
            {
                if (halos)
                    light.SetupHalo();
                if (flares)
                    light.SetupFlare();
            });
}

FastPropertyName PropertyName(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id;
}
} // namespace

RenderSettings* GetRenderSettings()
{
    return ObjectCast<RenderSettings>(GlobalManagerSlots::GetManager(kRenderSettingsSlot));
}

// At distance 100 and density 0.01, x is 1 and the result is 1 - exp(-1), about 0.63; at distance
// 200 it is about 0.98.
float ExpSquaredFogAmount(float distance, float density)
{
    const float x = distance * density;
    return 1.0f - std::exp(-(x * x));
}

Light* FindBrightestDirectionalLight()
{
    return FindMainLight(false);
}

RenderSettings::RenderSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

// The field order, the names and the Align calls together define the stored layout, so moving or
// renaming a line changes the format. The upgrade steps at the end need all current fields to be
// read first, because they overwrite some of them.
template <class TransferFunction> void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(m_Fog, "m_Fog");
    // The bool takes a single byte, so the stream is padded before the colour that follows.
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor");
    transfer.Transfer(m_FogMode, "m_FogMode");
    transfer.Transfer(m_FogDensity, "m_FogDensity");
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart");
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd");
    transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
    transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SubtractiveShadowColor, "m_SubtractiveShadowColor");
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial");
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection");
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection");
    transfer.Transfer(m_Sun, "m_Sun");
    transfer.Transfer(m_IndirectSpecularColor, "m_IndirectSpecularColor");

    // The steps run from the oldest version up and each builds on the one before, so version 1
    // data passes through all five. Their order must stay as it is, and a new step belongs at the
    // end.
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
    {
        if (transfer.IsVersionAtMost(1))
        {
            // Version 1 had a single ambient colour. It is copied to all three fields, and flat
            // mode makes UpdateAmbientProbe treat it as uniform.
            transfer.Transfer(m_AmbientSkyColor, "m_AmbientLight");
            m_AmbientEquatorColor = m_AmbientSkyColor;
            m_AmbientGroundColor = m_AmbientSkyColor;
            m_AmbientMode = kAmbientFlat;
        }
        // Up to version 4 the flat colour was held in the equator field, while UpdateAmbientProbe
        // takes it from the sky field. Version 1 data is unaffected, as its three colours are
        // already equal.
        if (transfer.IsVersionAtMost(4) && m_AmbientMode == kAmbientFlat)
            m_AmbientSkyColor = m_AmbientEquatorColor;
        if (transfer.IsVersionAtMost(5))
        {
            // Intensities now count as gamma values, and UpdateAmbientProbe converts the ambient
            // one back to linear for a skybox. The ambient value is converted in linear projects
            // only and never for trilight, the reflection value in every case.
            if (m_AmbientMode != kAmbientTrilight && IsLinear())
                m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
            m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
        }
        if (transfer.IsVersionAtMost(6))
        {
            // UpdateAmbientProbe does not apply the intensity to the three colours, so older data
            // gets it multiplied in: a sky channel of 0.4 with intensity 2 becomes 0.8. This must
            // follow the version 5 step, whose converted intensity it uses.
            m_AmbientSkyColor = Scaled(m_AmbientSkyColor, m_AmbientIntensity);
            m_AmbientEquatorColor = Scaled(m_AmbientEquatorColor, m_AmbientIntensity);
            m_AmbientGroundColor = Scaled(m_AmbientGroundColor, m_AmbientIntensity);
        }
        // Same field under its earlier name, read over whatever the current name gave above.
        if (transfer.IsVersionAtMost(7))
            transfer.Transfer(m_SubtractiveShadowColor, "m_MixedShadowColor");
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)

void RenderSettings::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{104, "RenderSettings"};
    info.facts.globalManagerSlot = kRenderSettingsSlot;
    info.initCallback = &InitializeRenderSettingsClass;
    info.postInitCallback = &CreateBuiltinTexturesWithDevice;
    info.cleanupCallback = &CleanupRenderSettingsClass;
    RegisterObjectClass<RenderSettings>(registry, info);
}

// Sets the serialized fields to the same defaults as the member initialisers in the header, so the
// two lists have to change together. Nothing is pushed to rendering and the effective probe stays
// as it was; ResetFromScript adds that step.
void RenderSettings::Reset()
{
    Super::Reset();
    m_Fog = false;
    m_FogColor = ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f);
    m_FogMode = kFogExp2;
    m_FogDensity = 0.01f;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_AmbientSkyColor = ColorRGBA(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBA(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBA(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientSkybox;
    m_SubtractiveShadowColor = ColorRGBA(0.42f, 0.478f, 0.627f, 1.0f);
    m_SkyboxMaterial = PPtr<Material>();
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_HaloTexture = PPtr<Texture2D>();
    // The one reference whose default is not null. The constructor leaves it null, which is why
    // ApplySettings repeats this lookup.
    m_SpotCookie = PPtr<Texture2D>(
        ObjectCast<Texture2D>(GetBuiltinResourceManager().GetResource(TypeOf<Texture2D>(), "Soft.psd")));
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_ReflectionIntensity = 1.0f;
    m_CustomReflection = PPtr<Cubemap>();
    m_AmbientProbe.Clear();
    m_GeneratedSkyboxReflection = PPtr<Cubemap>();
    m_Sun = PPtr<Light>();
    m_IndirectSpecularColor = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
}

// Forces the values into the ranges the rest of the code expects. Besides its role for loaded
// data, it is the follow-up step of the setters for bounces and reflection resolution.
void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    m_DefaultReflectionResolution = std::max(m_DefaultReflectionResolution, 2);
    // Keeps the fog range at least 0.01 long by moving the end, never the start: start 50 with end
    // 20 becomes 50 to 50.01. The fog distance setters do not come through here, so ApplyFog
    // guards its division itself.
    if (m_LinearFogStart + 0.01f > m_LinearFogEnd)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

void RenderSettings::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // The shader state, registry and lights are shared by the whole program, so a settings object
    // that is not in the manager slot must not overwrite them.
    if (awakeMode == 0 && GetRenderSettings() == this)
        ApplySettings();
}

// Pushes the whole state at once. Without global shader state the property writes are skipped, but
// the probe, the lights and the reflection are still brought up to date.
void RenderSettings::ApplySettings()
{
    ShaderGlobalState* globals = GetShaderGlobalState();
    if (globals != nullptr)
    {
        const BuiltinTextureObjects& builtin = GetBuiltinTextureObjects();
        PropertyValueSheet& sheet = globals->properties;
        // Neutral values for the per-light properties, so a shader that runs before a light has
        // set them reads something defined: a white texture multiplies by one and a zero light
        // colour adds nothing.
        sheet.SetTexture(PropertyName("_LightTextureB0"), builtin.attenuation);
        sheet.SetTexture(PropertyName("_LightTexture0"), builtin.white);
        sheet.SetTexture(PropertyName("_ShadowMapTexture"), builtin.white);
        sheet.SetFloat(PropertyName("_LightAsQuad"), 0.0f);
        // The w component is 1 for a position and 0 for a direction.
        sheet.SetVector(PropertyName("_LightPos"), Vector4f(0, 0, 0, 1));
        sheet.SetVector(PropertyName("_LightDir"), Vector4f(0, 0, 1, 0));
        sheet.SetVector(PropertyName("_LightColor"), Vector4f(0, 0, 0, 0));
        sheet.SetVector(PropertyName("sorvi_Lightmap_HDR"), Vector4f(0, 0, 0, 0));
        sheet.SetVector(PropertyName("sorvi_DynamicLightmap_HDR"), Vector4f(0, 0, 0, 0));
    }
    // The fallback is written into the field itself, so GetSpotCookie returns it from here on.
    if (m_SpotCookie.Resolve() == nullptr)
        m_SpotCookie = PPtr<Texture2D>(
            ObjectCast<Texture2D>(GetBuiltinResourceManager().GetResource(TypeOf<Texture2D>(), "Soft.psd")));
    UpdateAmbientProbe();
    ApplyFog();
    if (globals != nullptr)
    {
        // Here the fallback goes to the shader property only, and m_HaloTexture stays unset.
        const Texture2D* halo = m_HaloTexture.Resolve();
        globals->properties.SetTexture(PropertyName("_HaloFalloff"),
                                       halo != nullptr ? halo : GetBuiltinTextureObjects().halo);
    }
    RefreshListedLights(true, true);
    SendDefaultReflection();
    UpdateIndirectSpecularColor();
}

void RenderSettings::SendDefaultReflection()
{
    ReflectionProbeRegistry* registry = GetReflectionProbeRegistry();
    if (registry == nullptr)
        return;
    // Any mode other than 0 selects the custom cubemap. If the chosen reference does not resolve,
    // null is handed on together with the intensity.
    Cubemap* texture =
        m_DefaultReflectionMode != 0 ? m_CustomReflection.Resolve() : m_GeneratedSkyboxReflection.Resolve();
    registry->SetDefaultReflection(texture, m_ReflectionIntensity);
}

// Works on the targets passed in and leaves the object unchanged, so the same settings can be
// written to any parameter block and keyword set. Every vector is written even with fog off, which
// replaces values left from an earlier state.
void RenderSettings::ApplyFog(BuiltinShaderParamValues& builtins, KeywordBitSet& keywords) const
{
    // m_Fog overrides the mode: with fog switched off, the stored mode is kept but treated as
    // disabled.
    const int32_t mode = m_Fog ? m_FogMode : kFogDisabled;
    // With fog off the range is moved far away and the density is zero, so a shader that still
    // reads these values shows practically no fog.
    const float start = mode != kFogDisabled ? m_LinearFogStart : 10000.0f;
    const float end = mode != kFogDisabled ? m_LinearFogEnd : 20000.0f;
    const float density = mode != kFogDisabled ? m_FogDensity : 0.0f;
    SetVector(builtins, "sorvi_FogStart", Splat(start));
    SetVector(builtins, "sorvi_FogEnd", Splat(end));
    SetVector(builtins, "sorvi_FogDensity", Splat(density));
    SetVector(builtins, "sorvi_FogColor", ShaderColor(m_FogColor));
    Vector4f params(0.0f, 0.0f, 0.0f, 0.0f);
    if (mode != kFogDisabled)
    {
        // Only linear fog needs the slope, and a range of almost zero length gives 0 instead of a
        // division by zero.
        const float k = mode == kFogLinear && std::fabs(end - start) > 0.0001f ? 1.0f / (end - start) : 0.0f;
        // The last two components let a shader compute linear fog as distance * z + w. For 0 to
        // 300, k is 1/300, so z is about -0.0033 and w is 1: the factor is 1 at distance 0, 0.5 at
        // 150 and 0 at 300.
        params = Vector4f(density * 1.2011224f, density * 1.4426950f, -k, end * k);
    }
    SetVector(builtins, "sorvi_FogParams", params);
    // All three are cleared before one is set, so a change of mode can't leave two fog keywords
    // on. With fog disabled none remains.
    keywords.Clear(kKeywordFogLinear);
    keywords.Clear(kKeywordFogExp);
    keywords.Clear(kKeywordFogExp2);
    if (mode == kFogLinear)
        keywords.Set(kKeywordFogLinear);
    else if (mode == kFogExp)
        keywords.Set(kKeywordFogExp);
    else if (mode == kFogExp2)
        keywords.Set(kKeywordFogExp2);
}

void RenderSettings::ApplyFog()
{
    GfxDevice* device = GetGfxDevice();
    ShaderGlobalState* globals = GetShaderGlobalState();
    if (device == nullptr || globals == nullptr)
        return;
    ApplyFog(device->GetBuiltinParamValues(), globals->keywords);
}

// Rebuilds the effective probe from the ambient mode, reading m_AmbientProbe without changing it.
// Skybox mode scales the stored probe, custom mode copies it and the other cases build one from
// the colours. Skybox mode with no resolvable material also falls through to the colours and then
// acts like flat.
void RenderSettings::UpdateAmbientProbe()
{
    SphericalHarmonicsL2& probe = m_EffectiveAmbientProbe;
    const bool hasSkybox = m_SkyboxMaterial.Resolve() != nullptr;
    if (m_AmbientMode == kAmbientSkybox && hasSkybox)
    {
        probe.Clear();
        // The intensity is held as a gamma value, so it is converted before it weights the
        // coefficients. The probe has to be cleared first because this call adds to it.
        probe.AddWeighted(m_AmbientProbe, GammaToLinearSpace(m_AmbientIntensity));
        return;
    }
    if (m_AmbientMode == kAmbientCustom)
    {
        probe = m_AmbientProbe;
        return;
    }
    // The probe is built from linear colours in both colour spaces, unlike ShaderColor, which
    // converts in linear projects only.
    ColorRGBA sky = LinearRGB(m_AmbientSkyColor);
    ColorRGBA equator = LinearRGB(m_AmbientEquatorColor);
    ColorRGBA ground = LinearRGB(m_AmbientGroundColor);
    // With all three equal, both directional terms below become zero and just the uniform term
    // remains.
    if (m_AmbientMode != kAmbientTrilight)
        equator = ground = sky;
    probe.Clear();
    // The equator colour is the base from all sides, and the poles add only their difference from
    // it. With sky 0.6, equator 0.4 and ground 0.1, that is 0.4 everywhere, +0.2 from above and
    // -0.3 from below; a negative term is intended and darkens that side.
    probe.AddAmbientLight(RGB(equator));
    probe.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f), RGB(sky) - RGB(equator));
    probe.AddDirectionalLight(Vector3f(0.0f, -1.0f, 0.0f), RGB(ground) - RGB(equator));
}

// Derives the colour from the stored probe, not the effective one, so ambient mode and ambient
// intensity have no influence. Without a skybox it is black with alpha 1.
void RenderSettings::UpdateIndirectSpecularColor()
{
    if (m_SkyboxMaterial.Resolve() == nullptr)
    {
        m_IndirectSpecularColor = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    const float I = m_ReflectionIntensity;
    // The probe holds nine coefficients per channel, so 0, 9 and 18 are the constant terms of red,
    // green and blue. Alpha carries the plain reflection intensity.
    ColorRGBA c(m_AmbientProbe.sh[0] * I, m_AmbientProbe.sh[9] * I, m_AmbientProbe.sh[18] * I, I);
    // Color space 0 is gamma. The conversion happens here because SetupAmbient later writes this
    // colour as it is.
    if (GetActiveColorSpace() == 0)
        c = ColorRGBA(LinearToGammaSpace(c.r), LinearToGammaSpace(c.g), LinearToGammaSpace(c.b), c.a);
    m_IndirectSpecularColor = c;
}

// Converts before halving, as the gamma curve is not linear and the other order would give another
// colour. Alpha is halved too, so 1 becomes 0.5.
Vector4f RenderSettings::GetAmbientColorForShader() const
{
    const ColorRGBA c = IsLinear() ? LinearRGB(m_AmbientSkyColor) : m_AmbientSkyColor;
    return Vector4f(c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a * 0.5f);
}

// Writes the plain colour fields whatever the ambient mode, and without the ambient intensity.
void RenderSettings::SetupAmbient(BuiltinShaderParamValues& builtins) const
{
    SetVector(builtins, "glstate_lightmodel_ambient", GetAmbientColorForShader());
    SetVector(builtins, "sorvi_AmbientSky", ShaderColor(m_AmbientSkyColor));
    SetVector(builtins, "sorvi_AmbientEquator", ShaderColor(m_AmbientEquatorColor));
    SetVector(builtins, "sorvi_AmbientGround", ShaderColor(m_AmbientGroundColor));
    // Already in the project's colour space thanks to UpdateIndirectSpecularColor; passing it
    // through ShaderColor would convert it again.
    const ColorRGBA& s = m_IndirectSpecularColor;
    SetVector(builtins, "sorvi_IndirectSpecColor", Vector4f(s.r, s.g, s.b, s.a));
    SetVector(builtins, "sorvi_ShadowColor", ShaderColor(m_SubtractiveShadowColor));
}

void RenderSettings::SetupAmbient()
{
    if (GfxDevice* device = GetGfxDevice())
        SetupAmbient(device->GetBuiltinParamValues());
}

// Skips the updates when no coefficient moves by more than 0.00001. The comparison is with the
// stored probe, so tiny steps add up: with steps of 0.000004 the first two are ignored and the
// third, 0.000012 away, is stored.
void RenderSettings::SetAmbientProbe(const SphericalHarmonicsL2& probe)
{
    bool differs = false;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount && !differs; ++i)
        differs = std::fabs(probe.sh[i] - m_AmbientProbe.sh[i]) > 1e-5f;
    if (!differs)
        return;
    m_AmbientProbe = probe;
    UpdateIndirectSpecularColor();
    UpdateAmbientProbe();
}

void RenderSettings::UpdateEnvironment()
{
    // The realtime GI module projects a skybox ambient; without it the stored probe stays.
    Material* skybox = m_SkyboxMaterial.Resolve();
    if (m_AmbientMode == kAmbientSkybox && skybox != nullptr)
        if (RealtimeGIInterface* gi = GetRealtimeGIInterface())
        {
            // Computed into a local, so a failed projection leaves the stored probe untouched.
            SphericalHarmonicsL2 probe;
            if (gi->ComputeSkyboxAmbientProbe(skybox, probe))
                m_AmbientProbe = probe;
        }
    UpdateAmbientProbe();
}

// An explicit sun wins as long as its reference resolves. Otherwise the choice falls to the listed
// lights, and the result can be null.
Light* RenderSettings::GetSun() const
{
    if (Light* sun = m_Sun.Resolve())
        return sun;
    return FindBrightestDirectionalLight();
}

void RenderSettings::SetSkyboxMaterial(Material* material)
{
    m_SkyboxMaterial = PPtr<Material>(material);
    // The generated reflection shows the removed sky, so it is dropped and the registry is told.
    // In mode 1 the registry uses the custom cubemap, so the generated one is left alone.
    if (material == nullptr && m_DefaultReflectionMode != 1 && m_GeneratedSkyboxReflection.Resolve() != nullptr)
    {
        m_GeneratedSkyboxReflection = PPtr<Cubemap>();
        SendDefaultReflection();
    }
    UpdateIndirectSpecularColor();
}

Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial.Resolve();
}

Texture2D* RenderSettings::GetSpotCookie() const
{
    return m_SpotCookie.Resolve();
}

Cubemap* RenderSettings::GetCustomReflection() const
{
    return m_CustomReflection.Resolve();
}

// Each generated setter stores the value unchecked and then runs its follow-up step, even if the
// value is the same as before. Where that step is CheckConsistency, the stored value is clamped at
// once: SetReflectionBounces(9) ends up as 5.
#define SORVI_RENDER_SETTINGS_SETTER(Name, Type, Field, After)                                                         \
    void RenderSettings::Name(Type value)                                                                              \
    {                                                                                                                  \
        Field = value;                                                                                                 \
        After();                                                                                                       \
    }
// Fog setters reach the shaders at once through ApplyFog. Ambient setters only rebuild the
// effective probe; the shader vectors change at the next SetupAmbient.
SORVI_RENDER_SETTINGS_SETTER(SetFog, bool, m_Fog, ApplyFog)
SORVI_RENDER_SETTINGS_SETTER(SetFogMode, int32_t, m_FogMode, ApplyFog)
SORVI_RENDER_SETTINGS_SETTER(SetFogColor, const ColorRGBA&, m_FogColor, ApplyFog)
SORVI_RENDER_SETTINGS_SETTER(SetFogDensity, float, m_FogDensity, ApplyFog)
SORVI_RENDER_SETTINGS_SETTER(SetFogStartDistance, float, m_LinearFogStart, ApplyFog)
SORVI_RENDER_SETTINGS_SETTER(SetFogEndDistance, float, m_LinearFogEnd, ApplyFog)
SORVI_RENDER_SETTINGS_SETTER(SetAmbientMode, int32_t, m_AmbientMode, UpdateAmbientProbe)
SORVI_RENDER_SETTINGS_SETTER(SetAmbientSkyColor, const ColorRGBA&, m_AmbientSkyColor, UpdateAmbientProbe)
SORVI_RENDER_SETTINGS_SETTER(SetAmbientEquatorColor, const ColorRGBA&, m_AmbientEquatorColor, UpdateAmbientProbe)
SORVI_RENDER_SETTINGS_SETTER(SetAmbientGroundColor, const ColorRGBA&, m_AmbientGroundColor, UpdateAmbientProbe)
SORVI_RENDER_SETTINGS_SETTER(SetAmbientIntensity, float, m_AmbientIntensity, UpdateAmbientProbe)
SORVI_RENDER_SETTINGS_SETTER(SetReflectionBounces, int32_t, m_ReflectionBounces, CheckConsistency)
SORVI_RENDER_SETTINGS_SETTER(SetDefaultReflectionResolution, int32_t, m_DefaultReflectionResolution, CheckConsistency)
#undef SORVI_RENDER_SETTINGS_SETTER

void RenderSettings::SetReflectionIntensity(float intensity)
{
    // Both the registry and the indirect specular colour depend on the intensity, so an unchanged
    // value saves two updates.
    if (intensity == m_ReflectionIntensity)
        return;
    m_ReflectionIntensity = intensity;
    SendDefaultReflection();
    UpdateIndirectSpecularColor();
}

void RenderSettings::SetCustomReflection(Cubemap* cubemap)
{
    m_CustomReflection = PPtr<Cubemap>(cubemap);
    SendDefaultReflection();
}

void RenderSettings::SetDefaultReflectionMode(int32_t mode)
{
    m_DefaultReflectionMode = mode;
    SendDefaultReflection();
}

void RenderSettings::SetHaloStrength(float strength)
{
    // SetupHalo takes no argument, so the new strength has to be in the field before the lights
    // are refreshed.
    m_HaloStrength = strength;
    RefreshListedLights(true, false);
}

void RenderSettings::SetFlareStrength(float strength)
{
    m_FlareStrength = strength;
    RefreshListedLights(false, true);
}

void RenderSettings::SetFlareFadeSpeed(float speed)
{
    m_FlareFadeSpeed = speed;
    RefreshListedLights(false, true);
}

void RenderSettings::SetSun(Light* sun)
{
    // Nothing needs to be pushed, because GetSun resolves the reference on each call.
    m_Sun = PPtr<Light>(sun);
}

void RenderSettings::ResetFromScript()
{
    Reset();
    // Mode 0 makes the defaults take effect at once if this object is the current one.
    OnCreatedOrLoaded(0);
}
