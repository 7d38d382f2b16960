#pragma once

#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Objects/Behaviour.h"

#include "Runtime/Foundation/Math/Vector3.h"

class LightProbeGroup;
class TypeRegistry;

// The barycentric weights of the point in the triangle (p0, p1, p2), from the
// areas in the coordinate plane most perpendicular to the triangle's normal;
// not clamped (points outside get negative weights).
void ComputeBarycentricCoordinates(const Vector3f triangle[3], const Vector3f& point, float weights[3]);

struct LightProbeGroupNode : ListNode
{
    LightProbeGroup* owner = nullptr;
};

// A group of light probe positions (registered as "LightProbeGroup", 220):
// the baked probes live in the LightProbes asset, so the group keeps no
// positions of its own; while active and enabled it is linked into the
// process-wide list of groups, newest first.
class LightProbeGroup : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(LightProbeGroup, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    LightProbeGroup(MemoryLabel label, ObjectCreationMode mode);
    ~LightProbeGroup() override;

    void AddToManager() override;
    void RemoveFromManager() override;
    bool IsLinked() const { return m_Node.IsInList(); }

    static void RegisterClass(TypeRegistry& registry);
    // The process-wide list's sentinel.
    static ListNode& GetGroups();

    // The behaviour part, stored under "Base".
    template <class TransferFunction> void TransferBehaviourPart(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

private:
    LightProbeGroupNode m_Node;
};

// The node the behaviour part of a group is stored in.
struct LightProbeGroupBase
{
    LightProbeGroup* group;

    static const char* GetTypeString() { return "Behaviour"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        group->TransferBehaviourPart(transfer);
    }
};

template <class TransferFunction> void LightProbeGroup::Transfer(TransferFunction& transfer)
{
    LightProbeGroupBase base{this};
    transfer.Transfer(base, "Base");
}
