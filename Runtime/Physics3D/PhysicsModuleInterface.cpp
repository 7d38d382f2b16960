#include "Runtime/Physics3D/PhysicsModuleInterface.h"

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
