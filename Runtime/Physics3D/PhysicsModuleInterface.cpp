#include "Runtime/Physics3D/PhysicsModuleInterface.h"

#include "Runtime/Physics3D/PhysicsClasses.h"

// The module's mesh operations. This build links no physics kit to cook
// meshes with, so no physics mesh is made and there is none to release.
PhysicsMeshHandle PhysicsInterface::CreatePhysicsMesh(Mesh&, int)
{
    return nullptr;
}

PhysicsMeshHandle PhysicsInterface::CreatePhysicsMeshFromBaked(int, const void*, size_t)
{
    return nullptr;
}

void PhysicsInterface::ReleasePhysicsMeshKind0(PhysicsMeshHandle) {}

void PhysicsInterface::ReleasePhysicsMeshKind1(PhysicsMeshHandle) {}

ScriptingObjectPtr PhysicsInterface::ConvertCollisionToScripting(const Collision&)
{
    return nullptr;
}

Vector3f PhysicsInterface::GetRigidbodyVelocity(Component& rigidbody)
{
    const Rigidbody* body = ObjectCast<Rigidbody>(&rigidbody);
    return body != nullptr ? body->GetVelocity() : Vector3f();
}
