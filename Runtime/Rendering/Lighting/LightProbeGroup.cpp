/*
 * Links light probe groups into one process-wide intrusive list while they are registered, and
 * separately computes barycentric weights for a point in a triangle. The list node lives inside
 * the group, so linking allocates nothing, but the group must unlink itself before its memory
 * goes.
 */
#include "Runtime/Rendering/Lighting/LightProbeGroup.h"

#include <cmath>

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/TypeRegistry.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(LightProbeGroup)

LightProbeGroup::LightProbeGroup(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // Lets code that walks the list get from a node back to its group.
    m_Node.owner = this;
}

LightProbeGroup::~LightProbeGroup()
{
    m_Node.RemoveFromList();
}

ListNode& LightProbeGroup::GetGroups()
{
    static ListNode s_Groups;
    // The static's initialiser runs InitSentinel exactly once, before the first caller sees the
    // list.
    [[maybe_unused]] static const bool s_Ready = (s_Groups.InitSentinel(), true);
    return s_Groups;
}

void LightProbeGroup::AddToManager()
{
    // Unlinking first keeps a repeated call from linking the node twice; inserting before the
    // sentinel's successor then puts the group at the front.
    m_Node.RemoveFromList();
    m_Node.InsertBefore(*GetGroups().next);
}

void LightProbeGroup::RemoveFromManager()
{
    m_Node.RemoveFromList();
}

void LightProbeGroup::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<LightProbeGroup>(registry, {220, "LightProbeGroup"});
}

void ComputeBarycentricCoordinates(const Vector3f triangle[3], const Vector3f& point, float weights[3])
{
    const Vector3f& p0 = triangle[0];
    const Vector3f& p1 = triangle[1];
    const Vector3f& p2 = triangle[2];
    const Vector3f e1(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
    const Vector3f e2(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z);
    const Vector3f n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // The two kept coordinates of a point, and the matching normal component.
    int u = 0, v = 1;
    float area = n.z;
    if (ax >= ay && ax >= az)
    {
        u = 1, v = 2;
        area = n.x;
    }
    else if (ay >= az)
    {
        u = 0, v = 2;
        // Taking (x, z) as the axes reverses the orientation, so the sign flips to match what
        // cross yields.
        area = -n.y;
    }
    const auto at = [](const Vector3f& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); };
    const auto cross = [&](const Vector3f& a, const Vector3f& b, const Vector3f& c)
    { return (at(b, u) - at(a, u)) * (at(c, v) - at(a, v)) - (at(c, u) - at(a, u)) * (at(b, v) - at(a, v)); };
    // Each weight is the signed area opposite its vertex over the whole area, so the triangle must
    // not be degenerate. For (0,0,0), (1,0,0), (0,1,0) and the point (0.25, 0.25, 0) the weights
    // are 0.5, 0.25 and 0.25.
    weights[0] = cross(point, p1, p2) / area;
    weights[1] = cross(point, p2, p0) / area;
    weights[2] = 1.0f - weights[0] - weights[1];
}
