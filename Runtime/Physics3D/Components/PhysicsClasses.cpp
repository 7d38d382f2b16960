/*
 * Applies a component's four stored vectors to its rigidbody on each fixed step, and lets code
 * outside the physics module set a capsule's height through an interface slot. List membership
 * decides whether a ConstantForce runs: its node is linked by AddToManager and unlinked by
 * RemoveFromManager. The interface object is a file-local static, reachable through the slot
 * between install and remove.
 */
#include "Runtime/Physics3D/Components/PhysicsClasses.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Physics3D/Components/PhysicsReports.h"
#include "Runtime/Physics3D/Components/PhysicsModuleInterface.h"
#include "Runtime/Physics3D/Components/TerrainCollider.h"

// ---------------------------------------------------------------------------
// ConstantForce

SORVI_IMPLEMENT_OBJECT_SERIALIZE(ConstantForce)

void ConstantForce::Reset()
{
    Super::Reset();
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f(0.0f, 0.0f, 0.0f);
}

template <class TransferFunction> void ConstantForce::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
}

void ConstantForce::AddToManager()
{
    if (BehaviourManager* manager = GetFixedBehaviourManager())
        manager->AddBehaviour(m_FixedNode, -1);
}

void ConstantForce::RemoveFromManager()
{
    // The node is a member of this component, so it must leave the list even when the manager is
    // already gone; otherwise the list would keep a link into freed memory.
    if (BehaviourManager* manager = GetFixedBehaviourManager())
        manager->RemoveBehaviour(m_FixedNode);
    else
        m_FixedNode.Unlink();
}

void ConstantForce::FixedUpdate()
{
    // The body is looked up on every step rather than cached, so a Rigidbody added or removed
    // later is noticed at the next step.
    GameObject* gameObject = GetGameObject();
    Rigidbody* body =
        gameObject != nullptr ? static_cast<Rigidbody*>(gameObject->FindComponentOfType(TypeOf<Rigidbody>())) : nullptr;
    if (body == nullptr)
    {
        ErrorStringObject("ConstantForce requires a Rigidbody component, but non is present.", this);
        return;
    }
    // No zero checks are needed here: with the default mode 0, a force of (0, 0, 0) fails
    // TakesForce and returns before reaching the kit.
    body->AddForce(m_Force);
    body->AddRelativeForce(m_RelativeForce);
    body->AddTorque(m_Torque);
    body->AddRelativeTorque(m_RelativeTorque);
}

void PhysicsModuleInterface::SetCapsuleColliderHeight(Component& collider, float height)
{
    // A component that is not a CapsuleCollider is silently left unchanged.
    if (CapsuleCollider* capsule = ObjectCast<CapsuleCollider>(&collider))
        capsule->SetHeight(height);
}

namespace
{
PhysicsModuleInterface s_PhysicsInterface;
} // namespace

void InstallPhysicsInterface()
{
    SetPhysicsInterface(&s_PhysicsInterface);
}

void RemovePhysicsInterface()
{
    // Clears the slot only while it still holds this object, so an interface installed by someone
    // else stays.
    if (GetPhysicsInterface() == &s_PhysicsInterface)
        SetPhysicsInterface(nullptr);
}
