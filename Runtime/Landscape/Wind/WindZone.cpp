/*
 * Works out how strongly the active wind zones blow on a bounding box. Activating a zone links it
 * into one global circular list and deactivating it takes it out; the free functions walk that
 * list and add up what the zones give. There are two readings: ComputeWindForce pulses with time
 * and fades with distance, while GetTreeWindForce is steady and uses distance only as a cut-off.
 * Both take the zone's place from its transform and share the spherical helpers.
 */
#include "Runtime/Landscape/Wind/WindZone.h"

#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"

#include <cmath>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Objects/Transform/Transform.h"

void WindZone::Reset()
{
    m_Mode = kWindZoneDirectional;
    m_Radius = 20.0f;
    m_WindMain = 1.0f;
    m_WindTurbulence = 1.0f;
    m_WindPulseMagnitude = 0.5f;
    m_WindPulseFrequency = 0.01f;
}

template <class TransferFunction> void WindZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(WindZone)

void WindZone::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<WindZone>(registry, {182, "WindZone"});
}

ListNode& GetWindZoneList()
{
    static ListNode list;
    // The sentinel is set up on the first call, whoever makes it, so a walk over a list without
    // zones ends at once.
    if (!list.IsInList())
        list.InitSentinel();
    return list;
}

void WindZone::AddToManager()
{
    m_Node.InsertBefore(GetWindZoneList());
}

void WindZone::RemoveFromManager()
{
    m_Node.RemoveFromList();
}

namespace
{
struct ZonePlacement
{
    Vector3f position;
    Vector3f forward;
};

ZonePlacement PlaceZone(const WindZone& zone)
{
    const Transform* transform = zone.GetTransform();
    if (!transform)
        return {Vector3f(0, 0, 0), Vector3f(0, 0, 1)};
    return {transform->GetPosition(), Normalize(transform->TransformDirection(Vector3f(0, 0, 1)))};
}

// The point of a box the wind blows at: its centre raised by half its
// half-height.
Vector3f SamplePoint(const AABB& bounds)
{
    const Vector3f& c = bounds.m_Center;
    const float e = bounds.m_Extent.y;
    return Vector3f(c.x, c.y + ((c.y + e) - (c.y - e)) * 0.25f, c.z);
}

// Falls from 1 at the box to 0 at the radius, with the square of the distance from the zone to the
// box, and is negative beyond. With radius 20 and distance 10 it is 1 - 100/400 = 0.75. A zone
// inside the box has distance 0 and gets 1.
float SphericalWeight(const Vector3f& position, const AABB& bounds, float radius)
{
    const double d2 = SqrDistancePointAABB(position, bounds);
    return static_cast<float>(1.0 - d2 / (static_cast<double>(radius) * radius));
}

// The push direction of a spherical zone; false when the sample point is the
// zone's own position (no direction to push along).
bool SphericalDirection(const Vector3f& position, const AABB& bounds, Vector3f& direction)
{
    const Vector3f offset = SamplePoint(bounds) - position;
    const float length = Magnitude(offset);
    if (length == 0.0f)
        return false;
    direction = offset / length;
    return true;
}
} // namespace

bool WindZone::GetTreeWindForce(const AABB& bounds, Vector4f& force) const
{
    const ZonePlacement place = PlaceZone(*this);
    Vector3f direction = place.forward;
    if (m_Mode != kWindZoneDirectional)
    {
        // Negated rather than written as <= so that NaN is refused too: radius 0 with the zone
        // inside the box gives 0/0.
        if (!(SphericalWeight(place.position, bounds, m_Radius) > 0.0f))
            return false;
        if (!SphericalDirection(place.position, bounds, direction))
            return false;
    }
    force = Vector4f(direction.x, direction.y, direction.z, m_WindMain);
    return true;
}

Vector4f WindZone::ComputeWindForce(const AABB& bounds, float time) const
{
    const ZonePlacement place = PlaceZone(*this);
    const Vector3f& c = bounds.m_Center;
    // The box's x and z shift the phase, so boxes in different places swell at different moments:
    // 10 units along x add 1 to f.
    const float f = static_cast<float>(m_WindPulseFrequency * (time * 3.1415927f)) + c.x * 0.1f + c.z * 0.1f;
    // The scaled sum of three cosines stays within about -1 to 1, so a magnitude of 0.5 keeps the
    // pulse between about 0.5 and 1.5. At f = 0 it is 0.999 * 0.5 + 1 = 1.4995.
    float pulse = static_cast<float>((std::cos(f * 0.05f) + (std::cos(f) + std::cos(f * 0.375f))) * 0.333f) *
                      m_WindPulseMagnitude +
                  1.0f;
    Vector3f direction = place.forward;
    if (m_Mode != kWindZoneDirectional)
    {
        const float weight = SphericalWeight(place.position, bounds, m_Radius);
        if (!(weight > 0.0f) || !SphericalDirection(place.position, bounds, direction))
            return Vector4f();
        pulse = weight * pulse;
    }
    return Vector4f(m_WindMain * direction.x * pulse, m_WindMain * direction.y * pulse,
                    m_WindMain * direction.z * pulse, m_WindTurbulence * pulse);
}

Vector4f ComputeWindAtBounds(const AABB& bounds, float time)
{
    Vector4f sum;
    ListNode& list = GetWindZoneList();
    // The walk must stop at the sentinel, which is a bare ListNode with no zone behind it.
    for (ListNode* node = list.next; node != &list; node = node->next)
    {
        const Vector4f force = static_cast<WindZoneNode*>(node)->zone->ComputeWindForce(bounds, time);
        sum = Vector4f(sum.x + force.x, sum.y + force.y, sum.z + force.z, sum.w + force.w);
    }
    return sum;
}

Vector4f ComputeWindAtBounds(const AABB& bounds)
{
    const TimeManager* time = GetTimeManager();
    return ComputeWindAtBounds(bounds, time ? static_cast<float>(time->GetTimeSinceLevelLoad()) : 0.0f);
}

Vector3f SumTreeWindForces(const AABB& bounds, int mode)
{
    Vector3f sum(0, 0, 0);
    ListNode& list = GetWindZoneList();
    for (ListNode* node = list.next; node != &list; node = node->next)
    {
        const WindZone& zone = *static_cast<WindZoneNode*>(node)->zone;
        Vector4f force;
        // The mode must match exactly, and w carries the zone's main strength, which scales the
        // unit direction here.
        if (zone.GetMode() == mode && zone.GetTreeWindForce(bounds, force))
            sum += Vector3f(force.x * force.w, force.y * force.w, force.z * force.w);
    }
    return sum;
}
