/*
 * Builds the table that lets animation read and write a light's properties as floats, then hands
 * it to the animation interface under the light's binding kind. Getters read the light's shared
 * data block, while setters go through the light's own methods, so a block held elsewhere is
 * copied before it changes. Two flags are carried as 1 or 0. One table pointer is shared by
 * registration and cleanup, and registration does nothing while it is set.
 */
#include <cmath>

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Shell/Objects/GenericPropertyBinding.h"

namespace
{
GenericPropertyBinding* s_Binding = nullptr;

// The cast is unchecked, so the table may be applied to lights only; it is registered for that
// type below.
Light& L(Object* target)
{
    return *static_cast<Light*>(target);
}

const SharedLightData& D(Object* target)
{
    return L(target).GetLightData();
}

// A bool written through a float is on when its magnitude exceeds 0.001.
bool IsOn(float value)
{
    return std::fabs(value) > 0.001f;
}

template <int Channel> float GetColor(Object* target)
{
    return D(target).m_Color[Channel];
}
// The setter takes a whole colour, so the other three channels are read back first. Writing 0.5 to
// channel 1 of (1, 1, 1, 1) passes on (1, 0.5, 1, 1).
template <int Channel> void SetColor(Object* target, float value)
{
    ColorRGBA color = D(target).m_Color;
    color[Channel] = value;
    L(target).SetColor(color);
}

template <float ShadowSettings::*Field> float GetShadow(Object* target)
{
    return D(target).m_Shadows.*Field;
}
template <void (Light::*Setter)(float)> void Set(Object* target, float value)
{
    (L(target).*Setter)(value);
}

float GetCookieSize(Object* target)
{
    return D(target).m_CookieSize;
}
float GetDrawHalo(Object* target)
{
    return D(target).m_DrawHalo ? 1.0f : 0.0f;
}
// The flag is stored before the halo is set up again, so the halo entry follows the new value.
void SetDrawHalo(Object* target, float value)
{
    L(target).SetDrawHalo(IsOn(value));
    L(target).SetupHalo();
}
float GetIntensity(Object* target)
{
    return D(target).m_Intensity;
}
float GetRange(Object* target)
{
    return L(target).GetRange();
}
float GetSpotAngle(Object* target)
{
    return D(target).m_SpotAngle;
}
// The colour temperature is animated as a flag: 1 when set, 0 when not, stored without recomputation.
float GetCCT(Object* target)
{
    return D(target).m_CCT != 0.0f ? 1.0f : 0.0f;
}
// Only 1 or 0 is stored: an animated 0.5 becomes 1 and 0.0005 becomes 0.
void SetCCT(Object* target, float value)
{
    L(target).SetColorTemperature(IsOn(value) ? 1.0f : 0.0f);
}
} // namespace

void RegisterLightAnimationBinding()
{
    AnimationInterface* animation = GetAnimationInterface();
    // Without the animation module no table is allocated, and a second call keeps the first table.
    if (animation == nullptr || s_Binding != nullptr)
        return;
    // The label must match the one used to delete the table in the cleanup.
    s_Binding = NewLabelledObject<GenericPropertyBinding>(kMemAnimation);
    if (s_Binding == nullptr)
        return;
    using S = ShadowSettings;
    const TypeDescriptor* kFloat = TypeOf<float>();
    GenericPropertyBinding& table = *s_Binding;
    table.AddProperty("m_Color.r", kFloat, &GetColor<0>, &SetColor<0>);
    table.AddProperty("m_Color.g", kFloat, &GetColor<1>, &SetColor<1>);
    table.AddProperty("m_Color.b", kFloat, &GetColor<2>, &SetColor<2>);
    table.AddProperty("m_Color.a", kFloat, &GetColor<3>, &SetColor<3>);
    table.AddProperty("m_CookieSize", kFloat, &GetCookieSize, &Set<&Light::SetCookieSize>);
    table.AddProperty("m_DrawHalo", TypeOf<bool>(), &GetDrawHalo, &SetDrawHalo);
    table.AddProperty("m_Intensity", kFloat, &GetIntensity, &Set<&Light::SetIntensity>);
    table.AddProperty("m_Range", kFloat, &GetRange, &Set<&Light::SetRange>);
    table.AddProperty("m_Shadows.m_Strength", kFloat, &GetShadow<&S::m_Strength>, &Set<&Light::SetShadowStrength>);
    table.AddProperty("m_Shadows.m_Bias", kFloat, &GetShadow<&S::m_Bias>, &Set<&Light::SetShadowBias>);
    table.AddProperty("m_Shadows.m_NormalBias", kFloat, &GetShadow<&S::m_NormalBias>,
                      &Set<&Light::SetShadowNormalBias>);
    table.AddProperty("m_Shadows.m_NearPlane", kFloat, &GetShadow<&S::m_NearPlane>, &Set<&Light::SetShadowNearPlane>);
    table.AddProperty("m_SpotAngle", kFloat, &GetSpotAngle, &Set<&Light::SetSpotAngle>);
    table.AddProperty("m_CCT", TypeOf<bool>(), &GetCCT, &SetCCT);
    // Registered last, so the interface receives a table that already holds its properties.
    animation->RegisterGenericBinding(TypeOf<Light>(), kLightBindingKind, s_Binding);
}

void UnregisterLightAnimationBinding()
{
    DeleteLabelledObject(s_Binding, kMemAnimation);
}
