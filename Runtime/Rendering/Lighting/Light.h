#pragma once

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// A light source. Registered as "Light", 108; its data and behaviour come with
// its subsystem.
// STAND-IN: Light: no lighting or shadows; only the values animation curves drive
class Light : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Light, Behaviour)

    Light(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    // The light's shadow settings that animation curves drive.
    struct ShadowSettings
    {
        float m_Strength = 1.0f;
        float m_Bias = 0.05f;
        float m_NormalBias = 0.4f;
        float m_NearPlane = 0.2f;
    };
    // The values of a new light (a white point light).
    struct AnimatedValues
    {
        ColorRGBA m_Color{1.0f, 1.0f, 1.0f, 1.0f};
        float m_CookieSize = 10.0f;
        bool m_DrawHalo = false;
        float m_Intensity = 1.0f;
        float m_Range = 10.0f;
        ShadowSettings m_Shadows;
        float m_SpotAngle = 30.0f;
        float m_CCT = 6500.0f;
    };
    AnimatedValues& GetAnimatedValues() { return m_AnimatedValues; }

    static void RegisterClass(TypeRegistry& registry);

private:
    AnimatedValues m_AnimatedValues;
};

// The light's animatable properties (binding kind 25), registered with the
// animation module's interface when it exists; the table lives until the
// class cleanup.
constexpr int kLightBindingKind = 25;
void RegisterLightAnimationBinding();
void UnregisterLightAnimationBinding();
