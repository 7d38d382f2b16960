// The native side of the Light script class: its fields with the checks and
// clamps scripts get, the light update each write triggers, the lights of a
// type and layer, and clearing its command buffers.
#include <cmath>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/Camera/Effects/Flare.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Lighting/SharedLightData.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// Light events run from 0 to 5.
constexpr int kLightEventCount = 6;

Light* LightOf(ScriptingObjectPtr self)
{
    Light* light = ObjectCast<Light>(ScriptingObjectGetNativeObject(self));
    if (light == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    return light;
}

bool CheckLightEvent(int32_t event)
{
    if (event >= 0 && event < kLightEventCount)
        return true;
    RaiseArgumentException("Light event %d is out of range (0-5)", event);
    return false;
}

// Getters that return the field as stored.
#define SORVI_LIGHT_FIELD_GETTER(Name, Type, Expression)                                                               \
    Type Light_get_##Name(ScriptingObjectPtr self)                                                                     \
    {                                                                                                                  \
        Light* light = LightOf(self);                                                                                  \
        if (light == nullptr)                                                                                          \
            return Type();                                                                                             \
        const SharedLightData& data = light->GetLightData();                                                           \
        return Type(Expression);                                                                                       \
    }
SORVI_LIGHT_FIELD_GETTER(type, int32_t, data.m_Type)
SORVI_LIGHT_FIELD_GETTER(CCT, float, data.m_CCT)
SORVI_LIGHT_FIELD_GETTER(intensity, float, data.m_Intensity)
SORVI_LIGHT_FIELD_GETTER(bounceIntensity, float, data.m_BounceIntensity)
SORVI_LIGHT_FIELD_GETTER(shadows, int32_t, data.m_Shadows.m_Type)
SORVI_LIGHT_FIELD_GETTER(shadowStrength, float, data.m_Shadows.m_Strength)
SORVI_LIGHT_FIELD_GETTER(shadowResolution, int32_t, data.m_Shadows.m_Resolution)
SORVI_LIGHT_FIELD_GETTER(shadowCustomResolution, int32_t, data.m_Shadows.m_CustomResolution)
SORVI_LIGHT_FIELD_GETTER(shadowBias, float, data.m_Shadows.m_Bias)
SORVI_LIGHT_FIELD_GETTER(shadowNormalBias, float, data.m_Shadows.m_NormalBias)
SORVI_LIGHT_FIELD_GETTER(shadowNearPlane, float, data.m_Shadows.m_NearPlane)
SORVI_LIGHT_FIELD_GETTER(spotAngle, float, data.m_SpotAngle)
SORVI_LIGHT_FIELD_GETTER(cookieSize, float, data.m_CookieSize)
SORVI_LIGHT_FIELD_GETTER(renderMode, int32_t, data.m_RenderMode)
SORVI_LIGHT_FIELD_GETTER(cullingMask, int32_t, data.m_CullingMask)
SORVI_LIGHT_FIELD_GETTER(range, float, data.GetRange())
SORVI_LIGHT_FIELD_GETTER(isStatic, bool, data.m_Lightmapping != kLightmappingRealtime)
SORVI_LIGHT_FIELD_GETTER(alreadyLightmapped, bool, data.m_BakingOutput.lightmappingMask != 0)
#undef SORVI_LIGHT_FIELD_GETTER

void Light_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBA* color)
{
    Light* light = LightOf(self);
    if (light != nullptr && color != nullptr)
        *color = light->GetLightData().m_Color;
}

ScriptingObjectPtr Light_get_cookie(ScriptingObjectPtr self)
{
    Light* light = LightOf(self);
    return light != nullptr ? GetScriptingWrapper(light->GetCookie()) : nullptr;
}

ScriptingObjectPtr Light_get_flare(ScriptingObjectPtr self)
{
    Light* light = LightOf(self);
    return light != nullptr ? GetScriptingWrapper(light->GetFlare()) : nullptr;
}

float Light_get_shadowSoftness(ScriptingObjectPtr)
{
    return 4.0f;
}

float Light_get_shadowSoftnessFade(ScriptingObjectPtr)
{
    return 1.0f;
}

void Light_set_shadowSoftness(ScriptingObjectPtr, float) {}

void Light_set_shadowSoftnessFade(ScriptingObjectPtr, float) {}

int32_t Light_get_pixelLightCount()
{
    const QualitySettings* settings = GetQualitySettings();
    return settings != nullptr ? settings->GetCurrent().pixelLightCount : 0;
}

void Light_set_pixelLightCount(int32_t count)
{
    if (QualitySettings* settings = GetQualitySettings())
        settings->SetPixelLightCount(count);
}

int32_t Light_get_commandBufferCount(ScriptingObjectPtr self)
{
    Light* light = LightOf(self);
    return light != nullptr ? light->GetCommandBufferCount() : 0;
}

// Setters that store through the light's own setter, unchecked.
#define SORVI_LIGHT_SETTER(Name, Type, Setter)                                                                         \
    void Light_set_##Name(ScriptingObjectPtr self, Type value)                                                         \
    {                                                                                                                  \
        if (Light* light = LightOf(self))                                                                              \
            light->Setter(value);                                                                                      \
    }
SORVI_LIGHT_SETTER(CCT, float, SetColorTemperature)
SORVI_LIGHT_SETTER(bounceIntensity, float, SetBounceIntensity)
SORVI_LIGHT_SETTER(shadowCustomResolution, int32_t, SetShadowCustomResolution)
SORVI_LIGHT_SETTER(shadowBias, float, SetShadowBias)
SORVI_LIGHT_SETTER(shadowNormalBias, float, SetShadowNormalBias)
SORVI_LIGHT_SETTER(shadowNearPlane, float, SetShadowNearPlane)
SORVI_LIGHT_SETTER(cullingMask, int32_t, SetCullingMask)
SORVI_LIGHT_SETTER(type, int32_t, SetType)
SORVI_LIGHT_SETTER(intensity, float, SetIntensity)
SORVI_LIGHT_SETTER(range, float, SetRange)
SORVI_LIGHT_SETTER(spotAngle, float, SetSpotAngle)
SORVI_LIGHT_SETTER(cookieSize, float, SetCookieSize)
SORVI_LIGHT_SETTER(alreadyLightmapped, bool, SetAlreadyLightmapped)
#undef SORVI_LIGHT_SETTER

// Setters of enumerations: a value outside [0, last] (or [first, last])
// raises before the light is looked at.
#define SORVI_LIGHT_CHECKED_SETTER(Name, First, Last, Setter)                                                          \
    void Light_set_##Name(ScriptingObjectPtr self, int32_t value)                                                      \
    {                                                                                                                  \
        if (value < First || value > Last)                                                                             \
        {                                                                                                              \
            RaiseArgumentException("Invalid value for " #Name);                                                        \
            return;                                                                                                    \
        }                                                                                                              \
        if (Light* light = LightOf(self))                                                                              \
            light->Setter(value);                                                                                      \
    }
SORVI_LIGHT_CHECKED_SETTER(shadows, 0, 2, SetShadowType)
SORVI_LIGHT_CHECKED_SETTER(shadowResolution, -1, 3, SetShadowResolution)
SORVI_LIGHT_CHECKED_SETTER(renderMode, 0, 2, SetRenderMode)
#undef SORVI_LIGHT_CHECKED_SETTER

void Light_set_shadowStrength(ScriptingObjectPtr self, float strength)
{
    const float clamped = std::isnan(strength) ? 1.0f : strength < 0.0f ? 0.0f : strength > 1.0f ? 1.0f : strength;
    Object* context = ScriptingObjectGetNativeObject(self);
    if (!(clamped == strength))
        WarningStringObject(FormatString("Shadow strength %f was clamped to 0..1 range.", strength), context);
    if (Light* light = LightOf(self))
        light->SetShadowStrength(clamped);
}

void Light_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBA* color)
{
    Light* light = LightOf(self);
    if (light != nullptr && color != nullptr)
        light->SetColor(*color);
}

void Light_set_cookie(ScriptingObjectPtr self, ScriptingObjectPtr cookie)
{
    if (Light* light = LightOf(self))
        light->SetCookie(ObjectCast<Texture>(ScriptingObjectGetNativeObject(cookie)));
}

void Light_set_flare(ScriptingObjectPtr self, ScriptingObjectPtr flare)
{
    if (Light* light = LightOf(self))
        light->SetFlare(ObjectCast<Flare>(ScriptingObjectGetNativeObject(flare)));
}

void Light_RemoveCommandBuffers(ScriptingObjectPtr self, int32_t event)
{
    if (!CheckLightEvent(event))
        return;
    if (Light* light = LightOf(self))
        light->RemoveCommandBuffers(event);
}

void Light_RemoveAllCommandBuffers(ScriptingObjectPtr self)
{
    if (Light* light = LightOf(self))
        light->RemoveAllCommandBuffers();
}

ScriptingArrayPtr Light_GetLights(int32_t type, int32_t layer)
{
    const std::vector<Light*> lights = Light::GetLights(type, layer);
    ScriptingClassPtr lightClass = GetScriptingClassByName("SorviEngine.dll", "SorviEngine", "Light");
    if (lightClass == nullptr)
        return nullptr;
    ScriptingArrayPtr array = ScriptingArrayNew(lightClass, lights.size());
    for (size_t i = 0; i < lights.size(); ++i)
        ScriptingArraySetRef(array, i, GetScriptingWrapper(lights[i]));
    return array;
}

#define SORVI_LIGHT_BINDINGS(X)                                                                                        \
    X(get_type)                                                                                                        \
    X(INTERNAL_get_color)                                                                                              \
    X(get_CCT)                                                                                                         \
    X(get_intensity)                                                                                                   \
    X(get_bounceIntensity)                                                                                             \
    X(get_shadows)                                                                                                     \
    X(get_shadowStrength)                                                                                              \
    X(get_shadowResolution)                                                                                            \
    X(get_shadowCustomResolution)                                                                                      \
    X(get_shadowBias)                                                                                                  \
    X(get_shadowNormalBias)                                                                                            \
    X(get_shadowNearPlane)                                                                                             \
    X(get_spotAngle)                                                                                                   \
    X(get_cookieSize)                                                                                                  \
    X(get_renderMode)                                                                                                  \
    X(get_cullingMask)                                                                                                 \
    X(get_cookie)                                                                                                      \
    X(get_flare)                                                                                                       \
    X(get_range)                                                                                                       \
    X(get_isStatic)                                                                                                    \
    X(get_alreadyLightmapped)                                                                                          \
    X(get_shadowSoftness)                                                                                              \
    X(get_shadowSoftnessFade)                                                                                          \
    X(get_pixelLightCount)                                                                                             \
    X(get_commandBufferCount)                                                                                          \
    X(set_CCT)                                                                                                         \
    X(set_bounceIntensity)                                                                                             \
    X(set_shadowCustomResolution)                                                                                      \
    X(set_shadowBias)                                                                                                  \
    X(set_shadowNormalBias)                                                                                            \
    X(set_shadowNearPlane)                                                                                             \
    X(set_cullingMask)                                                                                                 \
    X(set_shadows)                                                                                                     \
    X(set_shadowResolution)                                                                                            \
    X(set_renderMode)                                                                                                  \
    X(set_shadowStrength)                                                                                              \
    X(set_type)                                                                                                        \
    X(INTERNAL_set_color)                                                                                              \
    X(set_intensity)                                                                                                   \
    X(set_range)                                                                                                       \
    X(set_spotAngle)                                                                                                   \
    X(set_cookieSize)                                                                                                  \
    X(set_cookie)                                                                                                      \
    X(set_flare)                                                                                                       \
    X(set_alreadyLightmapped)                                                                                          \
    X(set_pixelLightCount)                                                                                             \
    X(set_shadowSoftness)                                                                                              \
    X(set_shadowSoftnessFade)                                                                                          \
    X(RemoveCommandBuffers)                                                                                            \
    X(RemoveAllCommandBuffers)                                                                                         \
    X(GetLights)

#define SORVI_LIGHT_BINDING_NAME(method) "SorviEngine.Light::" #method,
#define SORVI_LIGHT_BINDING_FUNCTION(method) reinterpret_cast<const void*>(&Light_##method),
// get_isBaked shares get_alreadyLightmapped's body.
const char* const kBindingNames[] = {SORVI_LIGHT_BINDINGS(SORVI_LIGHT_BINDING_NAME) "SorviEngine.Light::get_isBaked",
                                     nullptr};
const void* const kBindingFunctions[] = {
    SORVI_LIGHT_BINDINGS(SORVI_LIGHT_BINDING_FUNCTION) reinterpret_cast<const void*>(&Light_get_alreadyLightmapped),
    nullptr};
#undef SORVI_LIGHT_BINDING_FUNCTION
#undef SORVI_LIGHT_BINDING_NAME
} // namespace

void ProvideLightBindings()
{
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}
