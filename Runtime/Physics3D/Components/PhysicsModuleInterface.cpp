/*
 * Serves PhysicsInterface calls by passing them to PhysX meshes, Rigidbody components and the
 * PhysicsManager. Meshes are either cooked from a Mesh or loaded from baked bytes, and leave as
 * untyped handles that go back to the release method of the same kind. Rigidbody calls take a
 * plain Component and cast it, so a component of another type gives a default or no effect. The
 * two script-object methods return null here.
 */
#include "Runtime/Physics3D/Components/PhysicsModuleInterface.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics3D/Components/CollisionMeshCooking.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"

// The module's mesh operations: kind 0 is a triangle mesh, kind 1 a convex
// hull, both cooked untransformed for the mesh's shared collision meshes.
namespace
{
constexpr int kTriangleMeshKind = 0;
constexpr int kConvexMeshKind = 1;
} // namespace

PhysicsMeshHandle PhysicsModuleInterface::CreatePhysicsMesh(Mesh& mesh, int kind)
{
    // An unknown kind is turned away before any cooking starts.
    if (kind != kTriangleMeshKind && kind != kConvexMeshKind)
        return nullptr;
    Matrix4x4f identity;
    identity.SetIdentity();
    return CreatePhysXMesh(mesh, kind == kConvexMeshKind, false, identity, 0, 0);
}

PhysicsMeshHandle PhysicsModuleInterface::CreatePhysicsMeshFromBaked(int kind, const void* data, size_t size)
{
    PxPhysics* physics = GetPhysicsObject();
    // The stream counts in 32 bits, so a larger size has to be refused: 4294967312 bytes would
    // otherwise be cut to 16.
    if (physics == nullptr || data == nullptr || size == 0 || size > UINT32_MAX)
        return nullptr;
    // The const_cast only suits the stream's constructor; creating a mesh reads from the stream.
    CookingMemoryStream stream(static_cast<uint8_t*>(const_cast<void*>(data)), uint32_t(size));
    // The caller's bytes are the stream's written data.
    stream.MarkWritten(uint32_t(size));
    if (kind == kConvexMeshKind)
        return physics->createConvexMesh(stream);
    if (kind == kTriangleMeshKind)
        return physics->createTriangleMesh(stream);
    return nullptr;
}

// The handle carries no type, so the caller must pick the release that matches the kind it was
// created with.
void PhysicsModuleInterface::ReleasePhysicsMeshKind0(PhysicsMeshHandle handle)
{
    if (handle != nullptr)
        static_cast<PxTriangleMesh*>(handle)->release();
}

void PhysicsModuleInterface::ReleasePhysicsMeshKind1(PhysicsMeshHandle handle)
{
    if (handle != nullptr)
        static_cast<PxConvexMesh*>(handle)->release();
}

ScriptingObjectPtr PhysicsModuleInterface::CreateControllerColliderHit(const ControllerColliderHitRecord&)
{
    return nullptr;
}

ScriptingObjectPtr PhysicsModuleInterface::ConvertCollisionToScripting(const Collision&)
{
    return nullptr;
}

Vector3f PhysicsModuleInterface::GetRigidbodyVelocity(Component& rigidbody)
{
    const Rigidbody* body = ObjectCast<Rigidbody>(&rigidbody);
    return body != nullptr ? body->GetVelocity() : Vector3f();
}

bool PhysicsModuleInterface::GetRigidbodyState(Component& rigidbody, RigidbodyState& out)
{
    const Rigidbody* body = ObjectCast<Rigidbody>(&rigidbody);
    if (body == nullptr)
        return false;
    // Values are matched by place, so this order must follow the fields of RigidbodyState.
    out = {body->GetPosition(), body->GetRotation(), body->GetVelocity(), body->GetAngularVelocity()};
    return true;
}

void PhysicsModuleInterface::SetRigidbodyState(Component& rigidbody, const RigidbodyState& state)
{
    Rigidbody* body = ObjectCast<Rigidbody>(&rigidbody);
    if (body == nullptr)
        return;
    body->SetPosition(state.position);
    body->SetRotation(state.rotation);
    body->SetVelocity(state.velocity);
    body->SetAngularVelocity(state.angularVelocity);
}

Component* PhysicsModuleInterface::FindRigidbodyInParents(GameObject& gameObject, bool& kinematic)
{
    // Cleared first, so the flag is defined even when no body is found.
    kinematic = false;
    // The walk starts at the object itself, so its own body wins over a parent's.
    for (Transform* t = gameObject.GetTransform(); t != nullptr; t = t->GetParent())
    {
        GameObject* owner = t->GetGameObject();
        Rigidbody* body = owner != nullptr ? owner->FindComponent<Rigidbody>() : nullptr;
        if (body != nullptr)
        {
            kinematic = body->GetIsKinematic();
            return body;
        }
    }
    return nullptr;
}

Vector3f PhysicsModuleInterface::GetGravity()
{
    // Without a manager the fixed default of -9.81 along Y stands in.
    const PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
}
