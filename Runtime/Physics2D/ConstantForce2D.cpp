/*
 * Applies a constant force, a body-relative force and a torque to the Rigidbody2D on the same game
 * object in each fixed update. PhysicsUpdateBehaviour2D links the component into the fixed
 * behaviour list through m_FixedNode, and that list drives FixedUpdate. Loaded values that are not
 * finite become zero, while setters refuse them and keep the old value.
 */
#include "Runtime/Physics2D/ConstantForce2D.h"

#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
constexpr int kFixedSortKey = -1;

bool Finite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}
} // namespace

void PhysicsUpdateBehaviour2D::AddToManager()
{
    if (BehaviourManager* manager = GetFixedBehaviourManager())
        manager->AddBehaviour(m_FixedNode, kFixedSortKey);
}

void PhysicsUpdateBehaviour2D::RemoveFromManager()
{
    // Without a manager the node unlinks itself, so no list keeps pointing at a component that is
    // going away.
    if (BehaviourManager* manager = GetFixedBehaviourManager())
        manager->RemoveBehaviour(m_FixedNode);
    else
        m_FixedNode.Unlink();
}

void ConstantForce2D::Reset()
{
    Super::Reset();
    m_Force = Vector2f();
    m_RelativeForce = Vector2f();
    m_Torque = 0.0f;
}

void ConstantForce2D::CheckConsistency()
{
    Super::CheckConsistency();
    if (!Finite(m_Force))
        m_Force = Vector2f();
    if (!Finite(m_RelativeForce))
        m_RelativeForce = Vector2f();
    if (!std::isfinite(m_Torque))
        m_Torque = 0.0f;
}

template <class TransferFunction> void ConstantForce2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Force, "m_Force");
        transfer.Transfer(m_RelativeForce, "m_RelativeForce");
        transfer.Transfer(m_Torque, "m_Torque");
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(ConstantForce2D)

void ConstantForce2D::FixedUpdate()
{
    GameObject* gameObject = GetGameObject();
    // The body is looked up on each step, so one added or removed later is handled; without a body
    // nothing happens.
    Rigidbody2D* rigidbody = gameObject != nullptr ? gameObject->FindComponent<Rigidbody2D>() : nullptr;
    if (rigidbody == nullptr)
        return;
    rigidbody->AddForce(m_Force, 0);
    rigidbody->AddRelativeForce(m_RelativeForce, 0);
    // Converts degrees to radians: a torque of 90 is applied as about 1.5708.
    rigidbody->AddTorque(m_Torque * 0.01745329238474369f, 0);
}

void ConstantForce2D::SetForce(const Vector2f& force)
{
    if (Finite(force))
        m_Force = force;
    else
        WarningStringObject("ConstantForce2D.force must be finite; the value is unchanged.", this);
}

void ConstantForce2D::SetRelativeForce(const Vector2f& force)
{
    if (Finite(force))
        m_RelativeForce = force;
    else
        WarningStringObject("ConstantForce2D.relativeForce must be finite; the value is unchanged.", this);
}

void ConstantForce2D::SetTorque(float torque)
{
    if (std::isfinite(torque))
        m_Torque = torque;
    else
        WarningStringObject("ConstantForce2D.torque must be finite; the value is unchanged.", this);
}
