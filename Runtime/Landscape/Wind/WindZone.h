#pragma once

#include <cstdint>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;
class WindZone;

// The link of a zone in the global zone list.
struct WindZoneNode : ListNode
{
    WindZone* zone = nullptr;
};

enum WindZoneMode
{
    kWindZoneDirectional = 0,
    kWindZoneSpherical = 1,
};

// A wind zone: directional (along its forward axis) or spherical (around its position).
// Registered as "WindZone", 182. Serialized: the Behaviour fields, then the
// mode and five floats. A zone is in the global zone list, at its end, from
// the moment it is active and enabled until it is not.
class WindZone : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(WindZone, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    WindZone(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
    {
        Reset();
        m_Node.zone = this;
    }
    ~WindZone() override { m_Node.RemoveFromList(); }

    void AddToManager() override;
    void RemoveFromManager() override;

    // The force on a tree (direction x, y, z, main); false when a spherical
    // zone does not reach the box (force untouched).
    bool GetTreeWindForce(const AABB& bounds, Vector4f& force) const;
    // The pulsing wind (x, y, z, turbulence) on a box at a time in seconds.
    Vector4f ComputeWindForce(const AABB& bounds, float time) const;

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
    WindZoneNode m_Node;
};

// The sentinel of the list of active zones, in the order they joined.
ListNode& GetWindZoneList();
// The sum of every zone's pulsing wind on a box, at the time since the level
// was loaded.
Vector4f ComputeWindAtBounds(const AABB& bounds);
Vector4f ComputeWindAtBounds(const AABB& bounds, float time);
// The sum of the tree forces (direction times main) of the zones of one mode.
Vector3f SumTreeWindForces(const AABB& bounds, int mode);
