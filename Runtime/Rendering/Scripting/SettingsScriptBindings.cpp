// The native side of the settings script classes: render settings (per
// scene), quality levels, graphics settings and lightmap settings, each read
// from its manager and written through the manager's setters; and the
// spherical-harmonics probe value's operations.
#include <algorithm>
#include <vector>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Lighting/LightProbes.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// Fetches the native object behind a script wrapper, then casts it to T. The reference setters for
// the sun, skybox, custom reflection and light probes hand the result on untested, so a null from
// the cast goes straight to the manager's setter, which then has to read it as "nothing assigned".
template <class T> T* OptionalNative(ScriptingObjectPtr value)
{
    return ObjectCast<T>(ScriptingObjectGetNativeObject(value));
}

// ---- RenderSettings ----

#define SORVI_RENDER_SETTINGS_VALUE(Name, Type, Field, Setter)                                                         \
    Type RenderSettings_get_##Name()                                                                                   \
    {                                                                                                                  \
        const RenderSettings* settings = GetRenderSettings();                                                          \
        return settings != nullptr ? Type(settings->Field) : Type();                                                   \
    }                                                                                                                  \
    void RenderSettings_set_##Name(Type value)                                                                         \
    {                                                                                                                  \
        if (RenderSettings* settings = GetRenderSettings())                                                            \
            settings->Setter(value);                                                                                   \
    }
// Each line expands to a getter and setter pair. The getter reads the field directly and converts
// it to the script type; without a manager it returns Type(), so false, 0 or 0.0f. The setter goes
// through the manager's own function and drops the value when there is no manager. For example,
// fogMode yields RenderSettings_get_fogMode, returning int32_t(settings->m_FogMode). The first
// argument must match the name in the binding list below, since the function name is pasted
// together from it.
SORVI_RENDER_SETTINGS_VALUE(fog, bool, m_Fog, SetFog)
SORVI_RENDER_SETTINGS_VALUE(fogMode, int32_t, m_FogMode, SetFogMode)
SORVI_RENDER_SETTINGS_VALUE(fogDensity, float, m_FogDensity, SetFogDensity)
SORVI_RENDER_SETTINGS_VALUE(fogStartDistance, float, m_LinearFogStart, SetFogStartDistance)
SORVI_RENDER_SETTINGS_VALUE(fogEndDistance, float, m_LinearFogEnd, SetFogEndDistance)
SORVI_RENDER_SETTINGS_VALUE(ambientMode, int32_t, m_AmbientMode, SetAmbientMode)
SORVI_RENDER_SETTINGS_VALUE(ambientIntensity, float, m_AmbientIntensity, SetAmbientIntensity)
SORVI_RENDER_SETTINGS_VALUE(reflectionIntensity, float, m_ReflectionIntensity, SetReflectionIntensity)
SORVI_RENDER_SETTINGS_VALUE(reflectionBounces, int32_t, m_ReflectionBounces, SetReflectionBounces)
SORVI_RENDER_SETTINGS_VALUE(defaultReflectionResolution, int32_t, m_DefaultReflectionResolution,
                            SetDefaultReflectionResolution)
SORVI_RENDER_SETTINGS_VALUE(defaultReflectionMode, int32_t, m_DefaultReflectionMode, SetDefaultReflectionMode)
SORVI_RENDER_SETTINGS_VALUE(haloStrength, float, m_HaloStrength, SetHaloStrength)
SORVI_RENDER_SETTINGS_VALUE(flareStrength, float, m_FlareStrength, SetFlareStrength)
SORVI_RENDER_SETTINGS_VALUE(flareFadeSpeed, float, m_FlareFadeSpeed, SetFlareFadeSpeed)
#undef SORVI_RENDER_SETTINGS_VALUE

#define SORVI_RENDER_SETTINGS_COLOR(Name, Field, Setter)                                                               \
    void RenderSettings_INTERNAL_get_##Name(ColorRGBA* value)                                                          \
    {                                                                                                                  \
        const RenderSettings* settings = GetRenderSettings();                                                          \
        *value = settings != nullptr ? settings->Field : ColorRGBA();                                                  \
    }                                                                                                                  \
    void RenderSettings_INTERNAL_set_##Name(const ColorRGBA* value)                                                    \
    {                                                                                                                  \
        if (RenderSettings* settings = GetRenderSettings())                                                            \
            settings->Setter(*value);                                                                                  \
    }
SORVI_RENDER_SETTINGS_COLOR(fogColor, m_FogColor, SetFogColor)
SORVI_RENDER_SETTINGS_COLOR(ambientSkyColor, m_AmbientSkyColor, SetAmbientSkyColor)
SORVI_RENDER_SETTINGS_COLOR(ambientEquatorColor, m_AmbientEquatorColor, SetAmbientEquatorColor)
SORVI_RENDER_SETTINGS_COLOR(ambientGroundColor, m_AmbientGroundColor, SetAmbientGroundColor)
SORVI_RENDER_SETTINGS_COLOR(subtractiveShadowColor, m_SubtractiveShadowColor, SetSubtractiveShadowColor)
#undef SORVI_RENDER_SETTINGS_COLOR

void RenderSettings_INTERNAL_get_ambientProbe(SphericalHarmonicsL2* value)
{
    // The probe travels through an out pointer instead of a return value. It is written on both
    // paths, with a default-constructed probe when there is no manager, so the caller's storage
    // holds a defined value after the call.
    const RenderSettings* settings = GetRenderSettings();
    *value = settings != nullptr ? settings->GetAmbientProbe() : SphericalHarmonicsL2();
}

// The probe arrives by pointer and is dereferenced only once a manager has been found; without one
// the call does nothing.
void RenderSettings_INTERNAL_set_ambientProbe(const SphericalHarmonicsL2* value)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetAmbientProbe(*value);
}

// References go back to script as wrappers, not native pointers. The skybox and custom reflection
// getters below follow the same pattern.
ScriptingObjectPtr RenderSettings_get_sun()
{
    const RenderSettings* settings = GetRenderSettings();
    // The test must come first because GetSun is called through the manager pointer; without a
    // manager the script receives null.
    return settings != nullptr ? GetScriptingWrapper(settings->GetSun()) : nullptr;
}

// The script reference is reduced to a native Light before it reaches the manager, so the manager
// works with native pointers and knows nothing of wrappers.
void RenderSettings_set_sun(ScriptingObjectPtr light)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetSun(OptionalNative<Light>(light));
}

ScriptingObjectPtr RenderSettings_get_skybox()
{
    const RenderSettings* settings = GetRenderSettings();
    // Null here has two possible sources: no manager, or whatever the wrapper lookup gives for the
    // stored material. The script cannot tell them apart.
    return settings != nullptr ? GetScriptingWrapper(settings->GetSkyboxMaterial()) : nullptr;
}

// OptionalNative names Material as the target type, so the cast decides what is accepted; keep
// that type in step with the parameter of SetSkyboxMaterial.
void RenderSettings_set_skybox(ScriptingObjectPtr material)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetSkyboxMaterial(OptionalNative<Material>(material));
}

ScriptingObjectPtr RenderSettings_get_customReflection()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? GetScriptingWrapper(settings->GetCustomReflection()) : nullptr;
}

// Cubemap is the accepted type here, and the object reaches the manager already cast to it.
void RenderSettings_set_customReflection(ScriptingObjectPtr cubemap)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetCustomReflection(OptionalNative<Cubemap>(cubemap));
}

// The manager itself is wrapped as a script object. The pointer is forwarded untested, unlike in
// the property getters, which have to read through it. The prefix on this function's name keeps it
// distinct from the global GetRenderSettings that it calls.
ScriptingObjectPtr RenderSettings_GetRenderSettings()
{
    return GetScriptingWrapper(GetRenderSettings());
}

// Uses the manager's separate ResetFromScript entry point. The lightmap version further down
// instead calls Reset and then the load hook itself, so the two are not interchangeable patterns.
void RenderSettings_Reset()
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->ResetFromScript();
}

// ---- QualitySettings ----

int32_t QualitySettings_GetQualityLevel()
{
    const QualitySettings* settings = GetQualitySettings();
    // Level 0 stands in when there is no manager, which also gives IncreaseLevel and DecreaseLevel
    // a number to start from.
    return settings != nullptr ? settings->GetQualityLevel() : 0;
}

// The index is not range-checked here, so the manager's SetQualityLevel receives it exactly as
// given. IncreaseLevel and DecreaseLevel rely on this function for the guard against a missing
// manager or an empty level list.
void QualitySettings_SetQualityLevel(int32_t index, bool applyExpensiveChanges)
{
    QualitySettings* settings = GetQualitySettings();
    // With no levels there is nothing an index could select, so the request is dropped before it
    // reaches the manager.
    if (settings != nullptr && settings->GetLevelCount() > 0)
        settings->SetQualityLevel(index, applyExpensiveChanges);
}

// Steps from the current level through the shared setter: at level 2 it asks for level 3. At the
// last level it asks for one past the end, and the manager's setter decides what that means.
void QualitySettings_IncreaseLevel(bool applyExpensiveChanges)
{
    QualitySettings_SetQualityLevel(QualitySettings_GetQualityLevel() + 1, applyExpensiveChanges);
}

// The mirror of IncreaseLevel: level 2 asks for 1, and level 0 asks for -1, which is likewise
// passed on for the manager to judge.
void QualitySettings_DecreaseLevel(bool applyExpensiveChanges)
{
    QualitySettings_SetQualityLevel(QualitySettings_GetQualityLevel() - 1, applyExpensiveChanges);
}

// Builds a new script array on each call, so changes a script makes to it do not reach the
// manager. Without a manager the result is an empty array and not null, so a script can loop over
// it without a test.
ScriptingArrayPtr QualitySettings_get_names()
{
    const QualitySettings* settings = GetQualitySettings();
    // The names are held in a local vector, which keeps the characters behind CStr valid for the
    // whole loop below, whatever happens to the manager's list.
    const std::vector<String> names = settings != nullptr ? settings->GetNames() : std::vector<String>();
    const ScriptingClassCache* cache = GetScriptingClassCache();
    ScriptingArrayPtr array = ScriptingArrayNew(cache != nullptr ? cache->String : nullptr, names.size());
    // Each name becomes a new script string made from UTF-8 text. The cast is there because the
    // array helper takes a general object reference, and a script string is one.
    for (size_t i = 0; i < names.size(); ++i)
        ScriptingArraySetRef(array, i, reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNewUTF8(names[i].CStr())));
    return array;
}

// A quality getter reads the current level; without levels it reads the default.
const QualitySetting& CurrentQuality()
{
    // The function returns a reference, so the fallback has to outlive the call. A function-level
    // static does, and it is constructed once, on first use. Being const, it cannot be altered by
    // a caller and keeps its default values.
    static const QualitySetting kNone;
    const QualitySettings* settings = GetQualitySettings();
    // The level count is tested before GetCurrent because an empty list has no current entry to
    // refer to. The callers here copy one field out at once and do not hold on to the reference,
    // which matters because a later change to the levels could leave it stale.
    return settings != nullptr && settings->GetLevelCount() > 0 ? settings->GetCurrent() : kNone;
}

// The writing counterpart of CurrentQuality: it gives null where that function falls back to
// defaults. As a result, with no levels a read yields a default value while a write is dropped,
// and the shared fallback object stays untouched.
QualitySettings* EditableQuality()
{
    QualitySettings* settings = GetQualitySettings();
    return settings != nullptr && settings->GetLevelCount() > 0 ? settings : nullptr;
}

// Builds a getter and setter pair for one value of the current level. The null handling lives in
// CurrentQuality and EditableQuality, so the getter needs no test of its own. Type(...) converts
// the stored field to the type the script sees, which lets a field of another type, such as an
// enumeration, be exposed as int32_t.
#define SORVI_QUALITY_VALUE(Name, Type, Field, Setter)                                                                 \
    Type QualitySettings_get_##Name()                                                                                  \
    {                                                                                                                  \
        return Type(CurrentQuality().Field);                                                                           \
    }                                                                                                                  \
    void QualitySettings_set_##Name(Type value)                                                                        \
    {                                                                                                                  \
        if (QualitySettings* settings = EditableQuality())                                                             \
            settings->Setter(value);                                                                                   \
    }
// Script names and field names usually agree, but masterTextureLimit reads textureQuality and
// anisotropicFiltering reads anisotropicTextures. The first column must stay as the script knows
// it, since the binding names are built from it; the third must follow the native record.
SORVI_QUALITY_VALUE(shadows, int32_t, shadows, SetShadows)
SORVI_QUALITY_VALUE(shadowProjection, int32_t, shadowProjection, SetShadowProjection)
SORVI_QUALITY_VALUE(shadowCascades, int32_t, shadowCascades, SetShadowCascades)
SORVI_QUALITY_VALUE(shadowDistance, float, shadowDistance, SetShadowDistance)
SORVI_QUALITY_VALUE(shadowResolution, int32_t, shadowResolution, SetShadowResolution)
SORVI_QUALITY_VALUE(shadowNearPlaneOffset, float, shadowNearPlaneOffset, SetShadowNearPlaneOffset)
SORVI_QUALITY_VALUE(shadowCascade2Split, float, shadowCascade2Split, SetShadowCascade2Split)
SORVI_QUALITY_VALUE(masterTextureLimit, int32_t, textureQuality, SetMasterTextureLimit)
SORVI_QUALITY_VALUE(anisotropicFiltering, int32_t, anisotropicTextures, SetAnisotropicFiltering)
SORVI_QUALITY_VALUE(lodBias, float, lodBias, SetLODBias)
SORVI_QUALITY_VALUE(maximumLODLevel, int32_t, maximumLODLevel, SetMaximumLODLevel)
SORVI_QUALITY_VALUE(particleRaycastBudget, int32_t, particleRaycastBudget, SetParticleRaycastBudget)
SORVI_QUALITY_VALUE(softParticles, bool, softParticles, SetSoftParticles)
SORVI_QUALITY_VALUE(softVegetation, bool, softVegetation, SetSoftVegetation)
SORVI_QUALITY_VALUE(realtimeReflectionProbes, bool, realtimeReflectionProbes, SetRealtimeReflectionProbes)
SORVI_QUALITY_VALUE(billboardsFaceCameraPosition, bool, billboardsFaceCameraPosition, SetBillboardsFaceCameraPosition)
SORVI_QUALITY_VALUE(vSyncCount, int32_t, vSyncCount, SetVSyncCount)
SORVI_QUALITY_VALUE(antiAliasing, int32_t, antiAliasing, SetAntiAliasing)
SORVI_QUALITY_VALUE(blendWeights, int32_t, blendWeights, SetBlendWeights)
SORVI_QUALITY_VALUE(asyncUploadTimeSlice, int32_t, asyncUploadTimeSlice, SetAsyncUploadTimeSlice)
SORVI_QUALITY_VALUE(asyncUploadBufferSize, int32_t, asyncUploadBufferSize, SetAsyncUploadBufferSize)
SORVI_QUALITY_VALUE(pixelLightCount, int32_t, pixelLightCount, SetPixelLightCount)
#undef SORVI_QUALITY_VALUE

void QualitySettings_INTERNAL_get_shadowCascade4Split(Vector3f* value)
{
    *value = CurrentQuality().shadowCascade4Split;
}

// Written by hand because a Vector3f is passed by pointer, which the macro for plain values does
// not cover. It keeps the same rule as the macro setters: without levels the value is dropped.
void QualitySettings_INTERNAL_set_shadowCascade4Split(const Vector3f* value)
{
    if (QualitySettings* settings = EditableQuality())
        settings->SetShadowCascade4Split(*value);
}

// Although scripts see this under quality settings, the value belongs to the graphics device, so
// it does not come from the current quality level. Without a device the answer is -1, which is
// also the lowest value the setter lets through.
int32_t QualitySettings_get_maxQueuedFrames()
{
    GfxDevice* device = GetGfxDevice();
    return device != nullptr ? device->GetMaxQueuedFrames() : -1;
}

void QualitySettings_set_maxQueuedFrames(int32_t count)
{
    // Out-of-range requests are pulled to the nearest limit instead of being refused: 25 becomes
    // 10, -5 becomes -1, and 3 stays 3. A script that reads the property back may therefore see a
    // different number from the one it wrote.
    if (GfxDevice* device = GetGfxDevice())
        device->SetMaxQueuedFrames(std::clamp(count, -1, 10));
}

// Comes from the player settings, not from a quality level, and has no setter in this group. The
// same function also serves get_desiredColorSpace in the binding table, so a change here alters
// both script properties.
int32_t QualitySettings_get_activeColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? settings->m_ActiveColorSpace : 0;
}

// ---- GraphicsSettings ----

ScriptingObjectPtr GraphicsSettings_GetGraphicsSettings()
{
    // Forwards the manager pointer for wrapping without reading through it, as
    // RenderSettings_GetRenderSettings does.
    return GetScriptingWrapper(GetGraphicsSettings());
}

// Types outside 1 to 7 select the first setting.
BuiltinShaderSettings* BuiltinSetting(int32_t type)
{
    // The shared lookup behind the four shader mode and custom shader functions. It returns a
    // pointer into the manager's own record, not a copy, so what those functions write through it
    // takes effect in the manager directly.
    GraphicsSettings* settings = GetGraphicsSettings();
    // Type 5 selects setting 5, while 0, -1 and 8 all select setting 0. The index handed to the
    // manager is therefore between 0 and 7 for any input. A new setting needs the upper limit
    // raised here, or its type would quietly address setting 0.
    return settings != nullptr ? &settings->GetBuiltinShaderSettings(type >= 1 && type <= 7 ? type : 0) : nullptr;
}

// The mode is stored in the record as given, without a manager setter in between. An unknown type
// does not fail; it changes setting 0.
void GraphicsSettings_SetShaderMode(int32_t type, int32_t mode)
{
    if (BuiltinShaderSettings* setting = BuiltinSetting(type))
        setting->m_Mode = mode;
}

int32_t GraphicsSettings_GetShaderMode(int32_t type)
{
    const BuiltinShaderSettings* setting = BuiltinSetting(type);
    // The answer is 0 when there is no manager, which a script cannot tell from a stored mode of
    // 0.
    return setting != nullptr ? setting->m_Mode : 0;
}

void GraphicsSettings_SetCustomShader(int32_t type, ScriptingObjectPtr shader)
{
    // Stores an instance ID and not a pointer, so the record does not need the native shader at
    // hand when it is assigned. GetCustomShader turns the ID back into an object.
    if (BuiltinShaderSettings* setting = BuiltinSetting(type))
        setting->m_Shader.SetInstanceID(ScriptingObjectToInstanceID(shader));
}

ScriptingObjectPtr GraphicsSettings_GetCustomShader(int32_t type)
{
    const BuiltinShaderSettings* setting = BuiltinSetting(type);
    // The stored ID is resolved on every read, so the result reflects what that ID refers to at
    // the time of the call and not at the time it was set.
    return setting != nullptr ? GetScriptingWrapper(setting->m_Shader.Resolve()) : nullptr;
}

// The mode falls back to 0 without a manager, and the matching setter then does nothing, so a
// written value would not be read back in that state.
int32_t GraphicsSettings_get_transparencySortMode()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    return settings != nullptr ? settings->GetTransparencySortMode() : 0;
}

void GraphicsSettings_set_transparencySortMode(int32_t mode)
{
    if (GraphicsSettings* settings = GetGraphicsSettings())
        settings->SetTransparencySortMode(mode);
}

// Without a manager the axis is written as (0, 0, 1) and not as a zero vector, so the caller still
// receives a unit direction.
void GraphicsSettings_INTERNAL_get_transparencySortAxis(Vector3f* value)
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    *value = settings != nullptr ? settings->GetTransparencySortAxis() : Vector3f(0.0f, 0.0f, 1.0f);
}

void GraphicsSettings_INTERNAL_set_transparencySortAxis(const Vector3f* value)
{
    if (GraphicsSettings* settings = GetGraphicsSettings())
        settings->SetTransparencySortAxis(*value);
}

bool GraphicsSettings_get_lightsUseLinearIntensity()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    // The null test has to be the left operand: && stops there when there is no manager, giving
    // false without reading through the pointer.
    return settings != nullptr && settings->GetLightsUseLinearIntensity();
}

void GraphicsSettings_set_lightsUseLinearIntensity(bool value)
{
    if (GraphicsSettings* settings = GetGraphicsSettings())
        settings->SetLightsUseLinearIntensity(value);
}

bool GraphicsSettings_get_lightsUseCCT()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    // Follows the same rule as the linear intensity flag: a missing manager reads as false.
    return settings != nullptr && settings->GetLightsUseCCT();
}

void GraphicsSettings_set_lightsUseCCT(bool value)
{
    if (GraphicsSettings* settings = GetGraphicsSettings())
        settings->SetLightsUseCCT(value);
}

// ---- LightmapSettings ----

int32_t LightmapSettings_get_lightmapsMode()
{
    const LightmapSettings* settings = GetLightmapSettings();
    // Mode 0 is reported without a manager; it is also among the values the setter accepts, so
    // writing back what was read does not raise.
    return settings != nullptr ? settings->GetLightmapsMode() : 0;
}

void LightmapSettings_set_lightmapsMode(int32_t mode)
{
    // The check comes before the manager lookup, so mode 2 raises an argument exception whether or
    // not a manager exists. The early return keeps the rejected value from reaching the manager;
    // modes 0 and 1 go through.
    if (mode > 1)
    {
        RaiseArgumentException("Invalid value for lightmaps mode");
        return;
    }
    if (LightmapSettings* settings = GetLightmapSettings())
        settings->SetLightmapsMode(mode);
}

// The probes come back as a wrapper of the manager's current object, with null when there is no
// manager to ask.
ScriptingObjectPtr LightmapSettings_get_lightProbes()
{
    const LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? GetScriptingWrapper(settings->GetLightProbes()) : nullptr;
}

// Takes the same route as the other reference setters: the wrapper is cast to LightProbes first,
// and the manager gets the native pointer.
void LightmapSettings_set_lightProbes(ScriptingObjectPtr probes)
{
    if (LightmapSettings* settings = GetLightmapSettings())
        settings->SetLightProbes(OptionalNative<LightProbes>(probes));
}

// The three texture fields of a script LightmapData, in record order.
constexpr const char* kLightmapDataFields[3] = {"m_Light", "m_Dir", "m_ShadowMask"};

// Both lightmap array functions find the script class through this lookup by assembly, namespace
// and name, and both test for null, since the class may not be found. Renaming the script class
// means changing the name here too.
ScriptingClassPtr LightmapDataClass()
{
    return GetScriptingClassByName("SorviEngine.dll", "SorviEngine", "LightmapData");
}

// Gives the address of a reference field inside a script object. The cast to uint8_t makes the
// offset count in bytes: an offset of 24 points 24 bytes past the start of the object. It is meant
// for fields that hold object references, since the result is read as one. Neither argument is
// tested, so callers must pass a real object and a field that was found.
ScriptingObjectPtr* LightmapDataField(ScriptingObjectPtr data, ScriptingFieldPtr field)
{
    return reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<uint8_t*>(data) + ScriptingFieldGetOffset(field));
}

// Builds a new array of new LightmapData objects on each call. Editing an element in script
// therefore does not change the manager; the array has to be assigned back through the setter. The
// result is null when the script class is not found, and an empty array when only the manager is
// missing.
ScriptingArrayPtr LightmapSettings_get_lightmaps()
{
    ScriptingClassPtr klass = LightmapDataClass();
    const LightmapSettings* settings = GetLightmapSettings();
    if (klass == nullptr)
        return nullptr;
    // A missing manager gives a count of 0, so the loop body, which reads through settings without
    // a test, runs only when the pointer is valid.
    const size_t count = settings != nullptr ? settings->GetLightmaps().size() : 0;
    ScriptingArrayPtr array = ScriptingArrayNew(klass, count);
    for (size_t i = 0; i < count; ++i)
    {
        const LightmapData& entry = settings->GetLightmaps()[i];
        // The order here must match kLightmapDataFields, because the inner loop pairs them by
        // index: 0 is m_Light, 1 is m_Dir and 2 is m_ShadowMask. Swapping two entries in one list
        // would put textures in the wrong script fields without any error.
        Texture2D* textures[3] = {entry.m_Lightmap.Resolve(), entry.m_DirLightmap.Resolve(),
                                  entry.m_ShadowMask.Resolve()};
        ScriptingObjectPtr data = ScriptingObjectNew(klass);
        for (int t = 0; t < 3; ++t)
        {
            // The wrapper is kept in a local because the field is set from an address. The field
            // is found by name, so the native code does not depend on the order in which the
            // script class declares its fields.
            ScriptingObjectPtr wrapper = GetScriptingWrapper(textures[t]);
            ScriptingFieldSetValue(data, ScriptingClassGetFieldFromName(klass, kLightmapDataFields[t]), &wrapper);
        }
        // The element is stored after its three fields are filled, so the array does not hold a
        // half-built entry.
        ScriptingArraySetRef(array, i, data);
    }
    return array;
}

// Converts the whole script array into a local list first and gives it to the manager in one call
// at the end. A null array counts as an empty one, so assigning null clears the lightmaps.
void LightmapSettings_set_lightmaps(ScriptingArrayPtr array)
{
    ScriptingClassPtr klass = LightmapDataClass();
    std::vector<LightmapData> lightmaps;
    const size_t count = array != nullptr ? ScriptingArrayLength(array) : 0;
    // Sized once before the loop. The loop takes pointers to members of the elements, and those
    // would dangle if the vector grew while they were in use.
    lightmaps.resize(count);
    for (size_t i = 0; i < count && klass != nullptr; ++i)
    {
        ScriptingObjectPtr data = ScriptingArrayGetRef(array, i);
        // A null element ends the call before the manager is touched, so its previous lightmaps
        // stay in place and nothing is half applied. With three elements and the second one null,
        // the message reads "Element 1 is null", as the index counts from zero.
        if (data == nullptr)
        {
            RaiseNullReferenceExceptionFormat("Element %zu is null", i);
            return;
        }
        // Listed in the same order as kLightmapDataFields, as in the getter, so that a list read
        // and then written back keeps each texture in its own slot.
        PPtr<Texture2D>* targets[3] = {&lightmaps[i].m_Lightmap, &lightmaps[i].m_DirLightmap,
                                       &lightmaps[i].m_ShadowMask};
        // Each texture reference is read straight from the script object's memory and reduced to
        // an instance ID. No texture is resolved here; the getter does that when the list is read
        // back.
        for (int t = 0; t < 3; ++t)
            targets[t]->SetInstanceID(ScriptingObjectToInstanceID(
                *LightmapDataField(data, ScriptingClassGetFieldFromName(klass, kLightmapDataFields[t]))));
    }
    // Reached only when no null element was met. The local list is passed complete, so the manager
    // sees one change and not one per lightmap.
    if (LightmapSettings* settings = GetLightmapSettings())
        settings->SetLightmaps(lightmaps);
}

void LightmapSettings_Reset()
{
    if (LightmapSettings* settings = GetLightmapSettings())
    {
        // The order matters: Reset comes first so that the load hook then runs on the reset
        // values. Calling the hook first would leave whatever it derives based on the old ones.
        settings->Reset();
        settings->OnCreatedOrLoaded(0);
    }
}

// ---- SphericalHarmonicsL2 ----

void SphericalHarmonicsL2_INTERNAL_CALL_ClearInternal(SphericalHarmonicsL2* sh)
{
    // Works in place on the probe value the script passed, so the caller sees the change without a
    // return value. The two functions for adding light do the same.
    sh->Clear();
}

void SphericalHarmonicsL2_INTERNAL_CALL_AddAmbientLightInternal(const ColorRGBA* color, SphericalHarmonicsL2* sh)
{
    // Drops the alpha channel: a colour of (1, 0.5, 0, 1) is added as the vector (1, 0.5, 0). The
    // light is added to what the probe already holds, so a script that wants a fresh probe clears
    // it first.
    sh->AddAmbientLight(Vector3f(color->r, color->g, color->b));
}

// The direction is passed on exactly as received; no normalising happens at this level. The colour
// loses its alpha in the same way as for ambient light.
void SphericalHarmonicsL2_INTERNAL_CALL_AddDirectionalLightInternal(const Vector3f* direction, const ColorRGBA* color,
                                                                    SphericalHarmonicsL2* sh)
{
    sh->AddDirectionalLight(*direction, Vector3f(color->r, color->g, color->b));
}

// Samples the probe for a whole array of directions in one native call and writes the colours into
// an array the script supplies. The order of the checks matters: both null tests come before any
// length is read, and the length tests come before any element address is taken.
void SphericalHarmonicsL2_Evaluate(const SphericalHarmonicsL2* sh, ScriptingArrayPtr directions,
                                   ScriptingArrayPtr results)
{
    if (directions == nullptr)
    {
        RaiseArgumentNullException("directions");
        return;
    }
    if (results == nullptr)
    {
        RaiseArgumentNullException("results");
        return;
    }
    const uintptr_t count = ScriptingArrayLength(directions);
    // Empty directions end the call before the lengths are compared, so an empty array paired with
    // a longer results array is accepted. It also avoids asking for the address of element 0 in an
    // array that has none.
    if (count == 0)
        return;
    // The lengths must be equal, not merely sufficient: 4 directions with 3 results raises, and so
    // does 4 directions with 5 results. This keeps the native loop from writing past the end of
    // the results.
    if (count != ScriptingArrayLength(results))
    {
        RaiseArgumentException("Length of the directions array and the results array must match.");
        return;
    }
    // Passes the address of the first element of each array and lets the native code walk them as
    // plain contiguous memory. That works only while the script's element types have the same size
    // and layout as Vector3f and ColorRGBA. The results are written directly into the script's
    // array, with nothing to copy back.
    sh->Evaluate(static_cast<const Vector3f*>(ScriptingArrayElementPtr(directions, 0, sizeof(Vector3f))), int(count),
                 static_cast<ColorRGBA*>(ScriptingArrayElementPtr(results, 0, sizeof(ColorRGBA))));
}

// One list drives both tables below. It is expanded once for names and once for functions, so a
// name and its function always land at the same index. Each entry needs a function called
// class_method in this namespace, or the second expansion does not compile. The last entry carries
// no trailing backslash, because a backslash there would pull the next line into the macro.
#define SORVI_SETTINGS_BINDINGS(X)                                                                                     \
    X("", RenderSettings, get_fog)                                                                                     \
    X("", RenderSettings, set_fog)                                                                                     \
    X("", RenderSettings, get_fogMode)                                                                                 \
    X("", RenderSettings, set_fogMode)                                                                                 \
    X("", RenderSettings, INTERNAL_get_fogColor)                                                                       \
    X("", RenderSettings, INTERNAL_set_fogColor)                                                                       \
    X("", RenderSettings, get_fogDensity)                                                                              \
    X("", RenderSettings, set_fogDensity)                                                                              \
    X("", RenderSettings, get_fogStartDistance)                                                                        \
    X("", RenderSettings, set_fogStartDistance)                                                                        \
    X("", RenderSettings, get_fogEndDistance)                                                                          \
    X("", RenderSettings, set_fogEndDistance)                                                                          \
    X("", RenderSettings, get_ambientMode)                                                                             \
    X("", RenderSettings, set_ambientMode)                                                                             \
    X("", RenderSettings, INTERNAL_get_ambientSkyColor)                                                                \
    X("", RenderSettings, INTERNAL_set_ambientSkyColor)                                                                \
    X("", RenderSettings, INTERNAL_get_ambientEquatorColor)                                                            \
    X("", RenderSettings, INTERNAL_set_ambientEquatorColor)                                                            \
    X("", RenderSettings, INTERNAL_get_ambientGroundColor)                                                             \
    X("", RenderSettings, INTERNAL_set_ambientGroundColor)                                                             \
    X("", RenderSettings, get_ambientIntensity)                                                                        \
    X("", RenderSettings, set_ambientIntensity)                                                                        \
    X("", RenderSettings, INTERNAL_get_ambientProbe)                                                                   \
    X("", RenderSettings, INTERNAL_set_ambientProbe)                                                                   \
    X("", RenderSettings, INTERNAL_get_subtractiveShadowColor)                                                         \
    X("", RenderSettings, INTERNAL_set_subtractiveShadowColor)                                                         \
    X("", RenderSettings, get_reflectionIntensity)                                                                     \
    X("", RenderSettings, set_reflectionIntensity)                                                                     \
    X("", RenderSettings, get_reflectionBounces)                                                                       \
    X("", RenderSettings, set_reflectionBounces)                                                                       \
    X("", RenderSettings, get_defaultReflectionResolution)                                                             \
    X("", RenderSettings, set_defaultReflectionResolution)                                                             \
    X("", RenderSettings, get_defaultReflectionMode)                                                                   \
    X("", RenderSettings, set_defaultReflectionMode)                                                                   \
    X("", RenderSettings, get_haloStrength)                                                                            \
    X("", RenderSettings, set_haloStrength)                                                                            \
    X("", RenderSettings, get_flareStrength)                                                                           \
    X("", RenderSettings, set_flareStrength)                                                                           \
    X("", RenderSettings, get_flareFadeSpeed)                                                                          \
    X("", RenderSettings, set_flareFadeSpeed)                                                                          \
    X("", RenderSettings, get_sun)                                                                                     \
    X("", RenderSettings, set_sun)                                                                                     \
    X("", RenderSettings, get_skybox)                                                                                  \
    X("", RenderSettings, set_skybox)                                                                                  \
    X("", RenderSettings, get_customReflection)                                                                        \
    X("", RenderSettings, set_customReflection)                                                                        \
    X("", RenderSettings, GetRenderSettings)                                                                           \
    X("", RenderSettings, Reset)                                                                                       \
    X("", QualitySettings, GetQualityLevel)                                                                            \
    X("", QualitySettings, SetQualityLevel)                                                                            \
    X("", QualitySettings, IncreaseLevel)                                                                              \
    X("", QualitySettings, DecreaseLevel)                                                                              \
    X("", QualitySettings, get_names)                                                                                  \
    X("", QualitySettings, get_shadows)                                                                                \
    X("", QualitySettings, set_shadows)                                                                                \
    X("", QualitySettings, get_shadowProjection)                                                                       \
    X("", QualitySettings, set_shadowProjection)                                                                       \
    X("", QualitySettings, get_shadowCascades)                                                                         \
    X("", QualitySettings, set_shadowCascades)                                                                         \
    X("", QualitySettings, get_shadowDistance)                                                                         \
    X("", QualitySettings, set_shadowDistance)                                                                         \
    X("", QualitySettings, get_shadowResolution)                                                                       \
    X("", QualitySettings, set_shadowResolution)                                                                       \
    X("", QualitySettings, get_shadowNearPlaneOffset)                                                                  \
    X("", QualitySettings, set_shadowNearPlaneOffset)                                                                  \
    X("", QualitySettings, get_shadowCascade2Split)                                                                    \
    X("", QualitySettings, set_shadowCascade2Split)                                                                    \
    X("", QualitySettings, INTERNAL_get_shadowCascade4Split)                                                           \
    X("", QualitySettings, INTERNAL_set_shadowCascade4Split)                                                           \
    X("", QualitySettings, get_masterTextureLimit)                                                                     \
    X("", QualitySettings, set_masterTextureLimit)                                                                     \
    X("", QualitySettings, get_anisotropicFiltering)                                                                   \
    X("", QualitySettings, set_anisotropicFiltering)                                                                   \
    X("", QualitySettings, get_lodBias)                                                                                \
    X("", QualitySettings, set_lodBias)                                                                                \
    X("", QualitySettings, get_maximumLODLevel)                                                                        \
    X("", QualitySettings, set_maximumLODLevel)                                                                        \
    X("", QualitySettings, get_particleRaycastBudget)                                                                  \
    X("", QualitySettings, set_particleRaycastBudget)                                                                  \
    X("", QualitySettings, get_softParticles)                                                                          \
    X("", QualitySettings, set_softParticles)                                                                          \
    X("", QualitySettings, get_softVegetation)                                                                         \
    X("", QualitySettings, set_softVegetation)                                                                         \
    X("", QualitySettings, get_realtimeReflectionProbes)                                                               \
    X("", QualitySettings, set_realtimeReflectionProbes)                                                               \
    X("", QualitySettings, get_billboardsFaceCameraPosition)                                                           \
    X("", QualitySettings, set_billboardsFaceCameraPosition)                                                           \
    X("", QualitySettings, get_vSyncCount)                                                                             \
    X("", QualitySettings, set_vSyncCount)                                                                             \
    X("", QualitySettings, get_antiAliasing)                                                                           \
    X("", QualitySettings, set_antiAliasing)                                                                           \
    X("", QualitySettings, get_blendWeights)                                                                           \
    X("", QualitySettings, set_blendWeights)                                                                           \
    X("", QualitySettings, get_asyncUploadTimeSlice)                                                                   \
    X("", QualitySettings, set_asyncUploadTimeSlice)                                                                   \
    X("", QualitySettings, get_asyncUploadBufferSize)                                                                  \
    X("", QualitySettings, set_asyncUploadBufferSize)                                                                  \
    X("", QualitySettings, get_pixelLightCount)                                                                        \
    X("", QualitySettings, set_pixelLightCount)                                                                        \
    X("", QualitySettings, get_maxQueuedFrames)                                                                        \
    X("", QualitySettings, set_maxQueuedFrames)                                                                        \
    X("", QualitySettings, get_activeColorSpace)                                                                       \
    X("Rendering.", GraphicsSettings, GetGraphicsSettings)                                                             \
    X("Rendering.", GraphicsSettings, SetShaderMode)                                                                   \
    X("Rendering.", GraphicsSettings, GetShaderMode)                                                                   \
    X("Rendering.", GraphicsSettings, SetCustomShader)                                                                 \
    X("Rendering.", GraphicsSettings, GetCustomShader)                                                                 \
    X("Rendering.", GraphicsSettings, get_transparencySortMode)                                                        \
    X("Rendering.", GraphicsSettings, set_transparencySortMode)                                                        \
    X("Rendering.", GraphicsSettings, INTERNAL_get_transparencySortAxis)                                               \
    X("Rendering.", GraphicsSettings, INTERNAL_set_transparencySortAxis)                                               \
    X("Rendering.", GraphicsSettings, get_lightsUseLinearIntensity)                                                    \
    X("Rendering.", GraphicsSettings, set_lightsUseLinearIntensity)                                                    \
    X("Rendering.", GraphicsSettings, get_lightsUseCCT)                                                                \
    X("Rendering.", GraphicsSettings, set_lightsUseCCT)                                                                \
    X("", LightmapSettings, get_lightmapsMode)                                                                         \
    X("", LightmapSettings, set_lightmapsMode)                                                                         \
    X("", LightmapSettings, get_lightProbes)                                                                           \
    X("", LightmapSettings, set_lightProbes)                                                                           \
    X("", LightmapSettings, get_lightmaps)                                                                             \
    X("", LightmapSettings, set_lightmaps)                                                                             \
    X("", LightmapSettings, Reset)                                                                                     \
    X("Rendering.", SphericalHarmonicsL2, INTERNAL_CALL_ClearInternal)                                                 \
    X("Rendering.", SphericalHarmonicsL2, INTERNAL_CALL_AddAmbientLightInternal)                                       \
    X("Rendering.", SphericalHarmonicsL2, INTERNAL_CALL_AddDirectionalLightInternal)                                   \
    X("Rendering.", SphericalHarmonicsL2, Evaluate)

// Joins adjacent string literals into the full script name. For example, ("Rendering.",
// GraphicsSettings, GetShaderMode) becomes
// "SorviEngine.Rendering.GraphicsSettings::GetShaderMode". The trailing comma makes each expansion
// one array element.
#define SORVI_SETTINGS_BINDING_NAME(space, klass, method) "SorviEngine." space #klass "::" #method,
// Pastes class and method into the native name, so GraphicsSettings and GetShaderMode give
// &GraphicsSettings_GetShaderMode. The cast discards the signature, so the compiler cannot notice
// when a native function stops matching its script declaration; both sides must be changed
// together.
#define SORVI_SETTINGS_BINDING_FUNCTION(space, klass, method) reinterpret_cast<const void*>(&klass##_##method),
// The ambient light is the sky colour; the desired colour space is the active one.
const char* const kBindingNames[] = {
    SORVI_SETTINGS_BINDINGS(SORVI_SETTINGS_BINDING_NAME) "SorviEngine.RenderSettings::INTERNAL_get_ambientLight",
    "SorviEngine.RenderSettings::INTERNAL_set_ambientLight", "SorviEngine.QualitySettings::get_desiredColorSpace",
    nullptr};
// Runs parallel to kBindingNames: the shared list first, then the three aliases by hand in the
// same order, then a null. An alias added to one array alone would shift the entries after it and
// bind names to the wrong functions.
const void* const kBindingFunctions[] = {
    SORVI_SETTINGS_BINDINGS(SORVI_SETTINGS_BINDING_FUNCTION) reinterpret_cast<const void*>(
        &RenderSettings_INTERNAL_get_ambientSkyColor),
    reinterpret_cast<const void*>(&RenderSettings_INTERNAL_set_ambientSkyColor),
    reinterpret_cast<const void*>(&QualitySettings_get_activeColorSpace), nullptr};
#undef SORVI_SETTINGS_BINDING_FUNCTION
#undef SORVI_SETTINGS_BINDING_NAME
} // namespace

// The one function outside the unnamed namespace, and so the way in for the rest of the program.
// The binding functions themselves have internal linkage and are reached through the pointers in
// the table.
void ProvideSettingsBindings()
{
    // No count is passed, so the closing nulls are what mark the end of the arrays. Both arrays
    // have static storage, so the pointers stay valid after this call returns.
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}
