/*
 * Owns a single table of animatable light properties, each a name, a value type and a pair of
 * accessors that pass floats. Reads come from the light's shared data and writes go through the
 * light's setters, which keep blocks held by culling results unchanged. The table exists between
 * the create and destroy calls, and the getter hands it out without giving up ownership.
 */
#include "Runtime/Rendering/Lighting/LightAnimationBindings.h"

#include <cmath>

#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Shell/GenericPropertyBinding.h"

namespace
{
GenericPropertyBinding* s_Binding = nullptr;

// Unchecked cast: the accessors below must be given a light.
Light& L(Object* target)
{
    return *static_cast<Light*>(target);
}

template <int Channel> float GetColor(Object* t)
{
    return L(t).GetLightData().m_Color[Channel];
}
// Works on a copy of the colour, because the shared block is read-only here and the setter wants
// all four channels at once.
template <int Channel> void SetColor(Object* t, float v)
{
    ColorRGBA color = L(t).GetLightData().m_Color;
    color[Channel] = v;
    L(t).SetColor(color);
}

// Turns an interpolated float into a flag by magnitude, so -1 counts as on and 0.001 or less as
// off.
bool IsOn(float value)
{
    return std::fabs(value) > 0.001f;
}
} // namespace

// A repeated call keeps the existing table. The presence of the animation module is not tested
// here, so that is up to the caller.
void CreateLightAnimationBinding()
{
    if (s_Binding != nullptr)
        return;
    s_Binding = new GenericPropertyBinding();
    const TypeDescriptor* f = TypeOf<float>();
    const TypeDescriptor* b = TypeOf<bool>();
    GenericPropertyBinding& t = *s_Binding;
    t.AddProperty("m_Color.r", f, &GetColor<0>, &SetColor<0>);
    t.AddProperty("m_Color.g", f, &GetColor<1>, &SetColor<1>);
    t.AddProperty("m_Color.b", f, &GetColor<2>, &SetColor<2>);
    t.AddProperty("m_Color.a", f, &GetColor<3>, &SetColor<3>);
    // The lambdas from here on capture nothing and work only on the object passed in, so one table
    // serves every light.
    t.AddProperty(
        "m_CookieSize", f, [](Object* o) { return L(o).GetLightData().m_CookieSize; },
        [](Object* o, float v) { L(o).SetCookieSize(v); });
    t.AddProperty(
        "m_DrawHalo", b, [](Object* o) { return L(o).GetLightData().m_DrawHalo ? 1.0f : 0.0f; },
        [](Object* o, float v) { L(o).SetDrawHalo(IsOn(v)); });
    t.AddProperty(
        "m_Intensity", f, [](Object* o) { return L(o).GetLightData().m_Intensity; },
        [](Object* o, float v) { L(o).SetIntensity(v); });
    t.AddProperty(
        "m_Range", f, [](Object* o) { return L(o).GetRange(); }, [](Object* o, float v) { L(o).SetRange(v); });
    t.AddProperty(
        "m_Shadows.m_Strength", f, [](Object* o) { return L(o).GetLightData().m_Shadows.m_Strength; },
        [](Object* o, float v) { L(o).SetShadowStrength(v); });
    t.AddProperty(
        "m_Shadows.m_Bias", f, [](Object* o) { return L(o).GetLightData().m_Shadows.m_Bias; },
        [](Object* o, float v) { L(o).SetShadowBias(v); });
    t.AddProperty(
        "m_Shadows.m_NormalBias", f, [](Object* o) { return L(o).GetLightData().m_Shadows.m_NormalBias; },
        [](Object* o, float v) { L(o).SetShadowNormalBias(v); });
    t.AddProperty(
        "m_Shadows.m_NearPlane", f, [](Object* o) { return L(o).GetLightData().m_Shadows.m_NearPlane; },
        [](Object* o, float v) { L(o).SetShadowNearPlane(v); });
    t.AddProperty(
        "m_SpotAngle", f, [](Object* o) { return L(o).GetLightData().m_SpotAngle; },
        [](Object* o, float v) { L(o).SetSpotAngle(v); });
    // The temperature animates as a switch: 1 or 0, stored without recomputation.
    t.AddProperty(
        "m_CCT", b, [](Object* o) { return L(o).GetLightData().m_CCT != 0.0f ? 1.0f : 0.0f; },
        [](Object* o, float v) { L(o).SetColorTemperature(IsOn(v) ? 1.0f : 0.0f); });
}

// Clearing the pointer makes a repeated call harmless and lets a later create build a new table.
// Pointers obtained from the getter dangle after this.
void DestroyLightAnimationBinding()
{
    delete s_Binding;
    s_Binding = nullptr;
}

const GenericPropertyBinding* GetLightAnimationBinding()
{
    return s_Binding;
}
