#include <cmath>

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Foundation/Utilities/ModuleInterfaces.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Shell/GenericPropertyBinding.h"

namespace
{
GenericPropertyBinding* s_Binding = nullptr;

Light::AnimatedValues& Values(Object* target)
{
    return static_cast<Light*>(target)->GetAnimatedValues();
}

// A bool written through a float is on when its magnitude exceeds 0.001.
bool IsOn(float value)
{
    return std::fabs(value) > 0.001f;
}

template <int Channel> float GetColor(Object* target)
{
    return Values(target).m_Color[Channel];
}
template <int Channel> void SetColor(Object* target, float value)
{
    Values(target).m_Color[Channel] = value;
}

// Plain float fields, read and stored as they are.
template <float Light::AnimatedValues::*Field> float GetField(Object* target)
{
    return Values(target).*Field;
}
template <float Light::AnimatedValues::*Field> void SetField(Object* target, float value)
{
    Values(target).*Field = value;
}
template <float Light::ShadowSettings::*Field> float GetShadow(Object* target)
{
    return Values(target).m_Shadows.*Field;
}
template <float Light::ShadowSettings::*Field> void SetShadow(Object* target, float value)
{
    Values(target).m_Shadows.*Field = value;
}

float GetDrawHalo(Object* target)
{
    return Values(target).m_DrawHalo ? 1.0f : 0.0f;
}
void SetDrawHalo(Object* target, float value)
{
    Values(target).m_DrawHalo = IsOn(value);
}
void SetIntensity(Object* target, float value)
{
    Values(target).m_Intensity = value < 0.0f ? 0.0f : value;
}
void SetRange(Object* target, float value)
{
    Values(target).m_Range = value > 0.0f ? value : 0.0f;
}
// The colour temperature is animated as a flag: 1 when set, 0 when not.
float GetCCT(Object* target)
{
    return Values(target).m_CCT != 0.0f ? 1.0f : 0.0f;
}
void SetCCT(Object* target, float value)
{
    Values(target).m_CCT = IsOn(value) ? 1.0f : 0.0f;
}
} // namespace

void RegisterLightAnimationBinding()
{
    AnimationInterface* animation = GetAnimationInterface();
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = NewLabelledObject<GenericPropertyBinding>(kMemAnimation);
    if (s_Binding == nullptr)
        return;
    using V = Light::AnimatedValues;
    using S = Light::ShadowSettings;
    const TypeDescriptor* kFloat = TypeOf<float>();
    GenericPropertyBinding& table = *s_Binding;
    table.AddProperty("m_Color.r", kFloat, &GetColor<0>, &SetColor<0>);
    table.AddProperty("m_Color.g", kFloat, &GetColor<1>, &SetColor<1>);
    table.AddProperty("m_Color.b", kFloat, &GetColor<2>, &SetColor<2>);
    table.AddProperty("m_Color.a", kFloat, &GetColor<3>, &SetColor<3>);
    table.AddProperty("m_CookieSize", kFloat, &GetField<&V::m_CookieSize>, &SetField<&V::m_CookieSize>);
    table.AddProperty("m_DrawHalo", TypeOf<bool>(), &GetDrawHalo, &SetDrawHalo);
    table.AddProperty("m_Intensity", kFloat, &GetField<&V::m_Intensity>, &SetIntensity);
    table.AddProperty("m_Range", kFloat, &GetField<&V::m_Range>, &SetRange);
    table.AddProperty("m_Shadows.m_Strength", kFloat, &GetShadow<&S::m_Strength>, &SetShadow<&S::m_Strength>);
    table.AddProperty("m_Shadows.m_Bias", kFloat, &GetShadow<&S::m_Bias>, &SetShadow<&S::m_Bias>);
    table.AddProperty("m_Shadows.m_NormalBias", kFloat, &GetShadow<&S::m_NormalBias>, &SetShadow<&S::m_NormalBias>);
    table.AddProperty("m_Shadows.m_NearPlane", kFloat, &GetShadow<&S::m_NearPlane>, &SetShadow<&S::m_NearPlane>);
    table.AddProperty("m_SpotAngle", kFloat, &GetField<&V::m_SpotAngle>, &SetField<&V::m_SpotAngle>);
    table.AddProperty("m_CCT", TypeOf<bool>(), &GetCCT, &SetCCT);
    animation->RegisterGenericBinding(TypeOf<Light>(), kLightBindingKind, s_Binding);
}

void UnregisterLightAnimationBinding()
{
    DeleteLabelledObject(s_Binding, kMemAnimation);
}
