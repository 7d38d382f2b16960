#pragma once

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"

// The 3D physics module's object of PhysicsInterface (declared with the
// module interfaces, reached through GetPhysicsInterface, null while the
// module is not initialised). The script objects are left to the physics
// script module, whose object derives from this one: here they are null.
class PhysicsModuleInterface : public PhysicsInterface
{
public:
    bool DescribeColliderShape(Component& collider, ColliderShapeDescription& out) override;
    void OverlapBoxColliders(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation,
                             uint32_t layerMask, int32_t triggerInteraction, std::vector<Component*>& out) override;
    void SetCapsuleColliderHeight(Component& collider, float height) override;
    PhysicsMeshHandle CreatePhysicsMesh(Mesh& mesh, int kind) override;
    PhysicsMeshHandle CreatePhysicsMeshFromBaked(int kind, const void* data, size_t size) override;
    void ReleasePhysicsMeshKind0(PhysicsMeshHandle handle) override;
    void ReleasePhysicsMeshKind1(PhysicsMeshHandle handle) override;
    ScriptingObjectPtr ConvertCollisionToScripting(const Collision& collision) override;
    ScriptingObjectPtr CreateControllerColliderHit(const ControllerColliderHitRecord& hit) override;
    Vector3f GetRigidbodyVelocity(Component& rigidbody) override;
    Component* FindRigidbodyInParents(GameObject& gameObject, bool& kinematic) override;
    Vector3f GetGravity() override;
    bool GetRigidbodyState(Component& rigidbody, RigidbodyState& out) override;
    void SetRigidbodyState(Component& rigidbody, const RigidbodyState& state) override;
};

// The module's initialise and cleanup steps: install and remove its
// interface object (the physics script module puts its own in its place,
// which also builds the script's Collision).
void InstallPhysicsInterface();
void RemovePhysicsInterface();
