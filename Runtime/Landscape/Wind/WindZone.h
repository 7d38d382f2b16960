#pragma once

#include <cstdint>

#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

enum WindZoneMode
{
    kWindZoneDirectional = 0,
    kWindZoneSpherical = 1,
};

// A wind zone: directional (along its forward axis) or spherical (around its position).
// Registered as "WindZone", 182. Serialized: the Behaviour fields, then the
// mode and five floats.
// STAND-IN: WindZone: no wind evaluation and no tree wind list entry; only the serialized settings
class WindZone : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(WindZone, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    WindZone(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) { Reset(); }

    void AddToManager() override {}
    void RemoveFromManager() override {}

    // The defaults: directional, radius 20, main and turbulence 1, pulse
    // magnitude 0.5 at frequency 0.01.
    void Reset();

    // Any mode other than directional blows as a spherical zone.
    int GetMode() const { return m_Mode; }
    void SetMode(int mode) { m_Mode = mode; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float value) { m_Radius = value; }
    float GetWindMain() const { return m_WindMain; }
    void SetWindMain(float value) { m_WindMain = value; }
    float GetWindTurbulence() const { return m_WindTurbulence; }
    void SetWindTurbulence(float value) { m_WindTurbulence = value; }
    float GetWindPulseMagnitude() const { return m_WindPulseMagnitude; }
    void SetWindPulseMagnitude(float value) { m_WindPulseMagnitude = value; }
    float GetWindPulseFrequency() const { return m_WindPulseFrequency; }
    void SetWindPulseFrequency(float value) { m_WindPulseFrequency = value; }

    static void RegisterClass(TypeRegistry& registry);

private:
    int32_t m_Mode;
    float m_Radius;
    float m_WindMain;
    float m_WindTurbulence;
    float m_WindPulseMagnitude;
    float m_WindPulseFrequency;
};
