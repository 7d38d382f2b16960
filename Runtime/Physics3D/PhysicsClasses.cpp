#include "Runtime/Physics3D/PhysicsClasses.h"

#include <algorithm>

#include "Runtime/Foundation/Utilities/ModuleInterfaces.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PhysicsModuleInterface.h"

bool Collider::IsIgnoringCollisionWith(const Collider* other) const
{
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), other);
}

void Collider::SetIgnoreCollisionWith(Collider* other, bool ignore)
{
    if (other == this)
        return;
    auto it = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), other);
    const bool present = it != m_IgnoredColliders.end() && *it == other;
    if (ignore && !present)
        m_IgnoredColliders.insert(it, other);
    else if (!ignore && present)
        m_IgnoredColliders.erase(it);
}

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center[0] = m_Center[1] = m_Center[2] = 0.0f;
}

void PhysicsInterface::SetCapsuleColliderHeight(Component& collider, float height)
{
    if (CapsuleCollider* capsule = ObjectCast<CapsuleCollider>(&collider))
        capsule->SetHeight(height);
}

namespace
{
PhysicsInterface s_PhysicsInterface;

void InstallPhysicsInterfaceCallback()
{
    InstallPhysicsInterface();
}

void RemovePhysicsInterfaceCallback()
{
    RemovePhysicsInterface();
}
} // namespace

void InstallPhysicsInterface()
{
    SetPhysicsInterface(&s_PhysicsInterface);
}

void RemovePhysicsInterface()
{
    if (GetPhysicsInterface() == &s_PhysicsInterface)
        SetPhysicsInterface(nullptr);
}

void RegisterPhysicsModuleClasses(TypeRegistry& registry)
{
    constexpr bool kAbstract = true;
    RegisterObjectClass<Rigidbody>(registry, {54, "Rigidbody"});
    PhysicsManager::RegisterClass(registry);
    RegisterObjectClass<Collider>(registry, {56, "Collider", "", kAbstract});
    RegisterObjectClass<Joint>(registry, {57, "Joint", "", kAbstract});
    RegisterObjectClass<HingeJoint>(registry, {59, "HingeJoint"});
    RegisterObjectClass<MeshCollider>(registry, {64, "MeshCollider"});
    RegisterObjectClass<BoxCollider>(registry, {65, "BoxCollider"});
    RegisterObjectClass<ConstantForce>(registry, {75, "ConstantForce"});
    PhysicMaterial::RegisterClass(registry);
    RegisterObjectClass<SphereCollider>(registry, {135, "SphereCollider"});
    RegisterObjectClass<CapsuleCollider>(registry, {136, "CapsuleCollider"});
    RegisterObjectClass<FixedJoint>(registry, {138, "FixedJoint"});
    RegisterObjectClass<CharacterController>(registry, {143, "CharacterController"});
    RegisterObjectClass<CharacterJoint>(registry, {144, "CharacterJoint"});
    RegisterObjectClass<SpringJoint>(registry, {145, "SpringJoint"});
    RegisterObjectClass<ConfigurableJoint>(registry, {153, "ConfigurableJoint"});
}

// The module's registration: its classes, then its lifecycle steps.
void RegisterPhysicsModule(TypeRegistry& registry)
{
    RegisterPhysicsModuleClasses(registry);
    AddModuleInitializeStep(&InstallPhysicsInterfaceCallback);
    GetModuleCallbacks().cleanup.Register(&RemovePhysicsInterfaceCallback);
}
