/*
 * Holds the project-wide graphics settings as a serialized global manager: built-in shader
 * choices, per-tier settings, transparency sorting, preloaded shaders and two light flags. Other
 * code reaches the one instance through GetGraphicsSettings, through an installed access interface
 * or through the script bindings, and these cope with the instance not existing yet. A change of
 * either light flag, by setter or by loading, refreshes the lights found at that moment, because
 * their derived data is computed ahead of time. Class initialisation and cleanup also create and
 * destroy the camera registry and the halo manager.
 */
#include "Runtime/Rendering/Camera/GraphicsSettings.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Camera/Effects/HaloManager.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderVariantCollection.h"

namespace
{
constexpr uint32_t kBuiltinMaterialHideFlags = 61;
} // namespace

GraphicsSettings::GraphicsSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

// One function both reads and writes, depending on the transfer type. The strings are the names in
// the serialized data, so renaming one cuts the link to data already saved.
template <class TransferFunction> void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    // The flags are remembered before anything is read, so that the end of the function can tell
    // whether loading changed them.
    const bool linearBefore = m_LightsUseLinearIntensity;
    const bool cctBefore = m_LightsUseCCT;
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
    transfer.Transfer(m_ScreenSpaceShadows, "m_ScreenSpaceShadows");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_DepthNormals, "m_DepthNormals");
    transfer.Transfer(m_MotionVectors, "m_MotionVectors");
    transfer.Transfer(m_LightHalo, "m_LightHalo");
    transfer.Transfer(m_LensFlare, "m_LensFlare");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
    transfer.Transfer(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    transfer.Transfer(m_TransparencySortMode, "m_TransparencySortMode");
    transfer.Transfer(m_TransparencySortAxis, "m_TransparencySortAxis");
    // The array counts tiers from 0 and the stored names from 1: index 0 is saved as Tier1.
    transfer.Transfer(m_TierSettings[0], "m_TierSettings_Tier1");
    transfer.Transfer(m_TierSettings[1], "m_TierSettings_Tier2");
    transfer.Transfer(m_TierSettings[2], "m_TierSettings_Tier3");
    // Writing always takes the else branch, so newly saved data contains both flags. Reading
    // version 10 sets them to false, and reading version 11 takes them from the data.
    if (transfer.IsReading() && transfer.IsVersionAtMost(10))
    {
        // Data of version 10 and older has no light flags.
        m_LightsUseLinearIntensity = false;
        m_LightsUseCCT = false;
    }
    else
    {
        transfer.Transfer(m_LightsUseLinearIntensity, "m_LightsUseLinearIntensity");
        transfer.Transfer(m_LightsUseCCT, "m_LightsUseCCT");
    }
    if (transfer.IsReading())
    {
        // The refresh waits until all fields are read. It also runs when old data without flags
        // turns off a flag that was on.
        if (m_LightsUseLinearIntensity != linearBefore)
            RefreshAllLights();
        if (m_LightsUseCCT != cctBefore)
            RefreshAllLights();
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)

void GraphicsSettings::PostReset()
{
    Super::PostReset();
    // The loop reaches every shader setting through the type switch, so a new type needs both a
    // higher count and its own case there.
    for (int type = 0; type < kBuiltinShaderTypeCount; ++type)
        GetBuiltinShaderSettings(type).m_Mode = 1;
    m_PreloadedShaders.Clear();
    for (TierGraphicsSettings& tier : m_TierSettings)
        tier = TierGraphicsSettings();
    m_TransparencySortMode = 0;
    m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    // The flags are assigned directly and not through the setters, so a reset does not refresh the
    // lights.
    m_LightsUseLinearIntensity = false;
    m_LightsUseCCT = false;
}

// Returns a reference into this object, valid only as long as the settings exist.
BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type)
{
    switch (type)
    {
    case kBuiltinShaderDeferredReflections:
        return m_DeferredReflections;
    case kBuiltinShaderLegacyDeferred:
        return m_LegacyDeferred;
    case kBuiltinShaderScreenSpaceShadows:
        return m_ScreenSpaceShadows;
    case kBuiltinShaderDepthNormals:
        return m_DepthNormals;
    case kBuiltinShaderMotionVectors:
        return m_MotionVectors;
    case kBuiltinShaderLightHalo:
        return m_LightHalo;
    case kBuiltinShaderLensFlare:
        return m_LensFlare;
    // Covers the deferred type and also every unknown number, so a bad type would silently reach
    // m_Deferred. SettingsForScript therefore checks the range before it calls this.
    default:
        return m_Deferred;
    }
}

const TierGraphicsSettings& GraphicsSettings::GetTierSettings(int tier) const
{
    // A tier outside 0 to 2 falls back to tier 0, so both -1 and 3 give the first entry and the
    // array is not overrun.
    return m_TierSettings[tier >= 0 && tier < 3 ? tier : 0];
}

TierGraphicsSettings& GraphicsSettings::GetTierSettings(int tier)
{
    return m_TierSettings[tier >= 0 && tier < 3 ? tier : 0];
}

const TierGraphicsSettings& GraphicsSettings::GetTierSettings() const
{
    return GetTierSettings(GetGraphicsCaps().activeTier);
}

void GraphicsSettings::SetTransparencySortAxis(const Vector3f& axis)
{
    if (axis.x != m_TransparencySortAxis.x || axis.y != m_TransparencySortAxis.y || axis.z != m_TransparencySortAxis.z)
        m_TransparencySortAxis = axis;
}

void GraphicsSettings::SetLightsUseLinearIntensity(bool value)
{
    // An unchanged value returns early, because the refresh walks over every light it finds.
    if (value == m_LightsUseLinearIntensity)
        return;
    // Stored before the refresh, so that code asking for the flag during the refresh gets the new
    // value.
    m_LightsUseLinearIntensity = value;
    RefreshAllLights();
}

void GraphicsSettings::SetLightsUseCCT(bool value)
{
    if (value == m_LightsUseCCT)
        return;
    m_LightsUseCCT = value;
    RefreshAllLights();
}

// A variant request gets an empty reference; only the plain request gets the stored material.
PPtr<Material> GraphicsSettings::GetSpritesDefaultMaterial(bool variant) const
{
    return variant ? PPtr<Material>() : m_SpritesDefaultMaterial;
}

void GraphicsSettings::SetSpritesDefaultMaterial(Material* material)
{
    m_SpritesDefaultMaterial = PPtr<Material>(material);
}

void GraphicsSettings::WarmUpPreloadedShaders()
{
    // Empty entries are skipped by their id without a resolve, and entries whose collection cannot
    // be resolved are skipped as well.
    for (const PPtr<ShaderVariantCollection>& reference : m_PreloadedShaders)
        if (reference.GetInstanceID() != 0)
            if (ShaderVariantCollection* collection = reference.Resolve())
                collection->WarmUp();
}

void GraphicsSettings::InitializeClass()
{
    // The camera registry may exist already and is then kept; the halo manager is created without
    // such a test.
    if (GetCameraRegistry() == nullptr)
        CreateCameraRegistry();
    CreateHaloManager();
}

void GraphicsSettings::CleanupClass()
{
    DestroyCameraRegistry();
    DestroyHaloManager();
}

void GraphicsSettings::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{30, "GraphicsSettings"};
    info.facts.globalManagerSlot = kGraphicsSettingsSlot;
    // The callbacks are filled in before registration, which receives the finished info.
    info.initCallback = &GraphicsSettings::InitializeClass;
    info.cleanupCallback = &GraphicsSettings::CleanupClass;
    RegisterObjectClass<GraphicsSettings>(registry, info);
}

// The cast is not checked at run time: it relies on this slot holding nothing but a
// GraphicsSettings, as RegisterClass arranges. The callers in this file test the result for null.
GraphicsSettings* GetGraphicsSettings()
{
    return static_cast<GraphicsSettings*>(GlobalManagerSlots::GetManager(kGraphicsSettingsSlot));
}

// Makes the caller's material use the referenced shader, provided the active subshader has enough
// passes. An empty slot gets a new material, one with another shader is switched over, and a
// matching one is left alone. An unresolved shader or a null slot pointer returns without an
// error.
void EnsureShaderMaterial(const PPtr<Shader>& reference, Material** slot, int minPasses)
{
    Shader* shader = reference.Resolve();
    if (shader == nullptr || slot == nullptr)
        return;
    ParsedShader* parsed = shader->GetParsedForm();
    if (parsed != nullptr && parsed->GetSubShaderCount() > 0)
    {
        const int active = parsed->GetActiveSubShaderIndex();
        // An active index out of range counts as 0 passes, so the subshader list is not read with
        // a bad index.
        const int passes = active >= 0 && active < parsed->GetSubShaderCount()
                               ? static_cast<int>(parsed->GetSubShader(active).passes.size())
                               : 0;
        if (passes >= minPasses)
        {
            if (*slot == nullptr)
                *slot = Material::CreateMaterial(shader, kBuiltinMaterialHideFlags);
            else if ((*slot)->GetShader() != shader)
                (*slot)->SetShader(shader);
            return;
        }
    }
    // Reached with too few passes or no usable parsed form; the slot keeps whatever it held. A
    // shader with 1 pass where 2 are needed ends here.
    ErrorStringObject(FormatString("This custom render path shader needs to have at least %i passes.", minPasses),
                      shader);
}

void RefreshAllLights()
{
    DynamicArray<Object*> lights(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Light>(), lights, false);
    // A light's refresh: its derived data, then its halo and flare entries.
    for (Object* object : lights)
    {
        // The static cast is enough, since the search asked for lights only.
        Light* light = static_cast<Light*>(object);
        light->Precalc();
        light->SetupHalo();
        light->SetupFlare();
    }
}

// Mode 0 means disabled and gives null even if a shader is assigned; null also results when the
// settings do not exist or the reference does not resolve.
Shader* GetEnabledBuiltinShader(int type)
{
    GraphicsSettings* settings = GetGraphicsSettings();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& builtin = settings->GetBuiltinShaderSettings(type);
    return builtin.m_Mode != 0 ? builtin.m_Shader.Resolve() : nullptr;
}

namespace
{
// Looks the settings up anew on each call and keeps no pointer, so it can be installed before they
// exist. Until then it answers false, 0 or null.
class GraphicsSettingsAccess final : public GraphicsSettingsAccessInterface
{
public:
    bool GetUseCascadedShadowMaps() override
    {
        const GraphicsSettings* settings = GetGraphicsSettings();
        return settings != nullptr && settings->GetTierSettings().useCascadedShadowMaps;
    }
    bool GetLightsUseLinearIntensity() override
    {
        const GraphicsSettings* settings = GetGraphicsSettings();
        return settings != nullptr && settings->GetLightsUseLinearIntensity();
    }
    bool GetLightsUseCCT() override
    {
        const GraphicsSettings* settings = GetGraphicsSettings();
        return settings != nullptr && settings->GetLightsUseCCT();
    }
    int32_t GetSpritesDefaultMaterialID() override
    {
        const GraphicsSettings* settings = GetGraphicsSettings();
        return settings != nullptr ? settings->GetSpritesDefaultMaterial(false).GetInstanceID() : 0;
    }
    // Ignores the mode, unlike GetEnabledBuiltinShader: a shader whose mode is 0 is still
    // returned.
    Shader* GetBuiltinShader(int type) override
    {
        GraphicsSettings* settings = GetGraphicsSettings();
        return settings != nullptr ? settings->GetBuiltinShaderSettings(type).m_Shader.Resolve() : nullptr;
    }
};

// Static, because the seam is handed its address and not a copy.
GraphicsSettingsAccess s_GraphicsSettingsAccess;
} // namespace

void InstallGraphicsSettingsAccess()
{
    GraphicsSettingsAccessSeam().Install(&s_GraphicsSettingsAccess);
}

namespace GraphicsSettingsBindings
{
namespace
{
// The setting of a script-given type; null (with an ArgumentException) for a
// type outside 0..7, so no other field is read or written.
BuiltinShaderSettings* SettingsForScript(int type)
{
    // Without this test, a type such as 9 would end in the default case of
    // GetBuiltinShaderSettings and change the deferred entry.
    if (type < 0 || type >= kBuiltinShaderTypeCount)
    {
        RaiseScriptArgumentException(FormatString("Invalid built-in shader type %d", type).CStr());
        return nullptr;
    }
    GraphicsSettings* settings = GetGraphicsSettings();
    return settings != nullptr ? &settings->GetBuiltinShaderSettings(type) : nullptr;
}
} // namespace

// False means that the type was invalid, with an exception raised, or that there are no settings
// yet; nothing is stored in either case.
bool SetShaderMode(int type, int mode)
{
    BuiltinShaderSettings* s = SettingsForScript(type);
    if (s == nullptr)
        return false;
    s->m_Mode = mode;
    return true;
}

// The 0 returned on failure equals the disabled mode, so the number alone does not tell the two
// apart.
int GetShaderMode(int type)
{
    BuiltinShaderSettings* s = SettingsForScript(type);
    return s != nullptr ? s->m_Mode : 0;
}

bool SetCustomShader(int type, Shader* shader)
{
    BuiltinShaderSettings* s = SettingsForScript(type);
    if (s == nullptr)
        return false;
    // Only the reference changes; the mode stays, so a shader assigned while the mode is 0 is
    // still not returned by GetEnabledBuiltinShader.
    s->m_Shader = PPtr<Shader>(shader);
    return true;
}

// Returns the assigned shader whatever the mode; null can mean no shader, an invalid type or
// missing settings.
Shader* GetCustomShader(int type)
{
    BuiltinShaderSettings* s = SettingsForScript(type);
    return s != nullptr ? s->m_Shader.Resolve() : nullptr;
}
} // namespace GraphicsSettingsBindings
