/*
 * Stateless answers to the physics interface: commands have empty bodies, and queries report
 * false, null or a fixed vector. Nothing is kept between calls, so a rigidbody state that is set
 * cannot be read back and calls may come in any order.
 */
#pragma once

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"

// A physics module with nothing in it: no bodies, no physics meshes, no
// script objects and the default gravity. Test modules derive from it and
// override what they observe.
class IdlePhysicsInterface : public PhysicsInterface
{
public:
    bool DescribeColliderShape(Component&, ColliderShapeDescription&) override { return false; }
    void OverlapBoxColliders(const Vector3f&, const Vector3f&, const Quaternionf&, uint32_t, int32_t,
                             std::vector<Component*>& out) override
    {
        // Emptied because a caller may reuse one vector, whose earlier colliders would otherwise
        // read as hits.
        out.clear();
    }
    void SetCapsuleColliderHeight(Component&, float) override {}
    PhysicsMeshHandle CreatePhysicsMesh(Mesh&, int) override { return nullptr; }
    PhysicsMeshHandle CreatePhysicsMeshFromBaked(int, const void*, size_t) override { return nullptr; }
    void ReleasePhysicsMeshKind0(PhysicsMeshHandle) override {}
    void ReleasePhysicsMeshKind1(PhysicsMeshHandle) override {}
    ScriptingObjectPtr ConvertCollisionToScripting(const Collision&) override { return nullptr; }
    ScriptingObjectPtr CreateControllerColliderHit(const ControllerColliderHitRecord&) override { return nullptr; }
    Vector3f GetRigidbodyVelocity(Component&) override { return Vector3f(0.0f, 0.0f, 0.0f); }
    Component* FindRigidbodyInParents(GameObject&, bool& kinematic) override
    {
        // Written even though no body is found, so the caller's flag never keeps an old value.
        kinematic = false;
        return nullptr;
    }
    Vector3f GetGravity() override { return Vector3f(0.0f, -9.81f, 0.0f); }
    // False leaves the state argument untouched, so its fields mean nothing after this call.
    bool GetRigidbodyState(Component&, RigidbodyState&) override { return false; }
    void SetRigidbodyState(Component&, const RigidbodyState&) override {}
};
