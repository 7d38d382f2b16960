#pragma once

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"

// The base of 2D components that act on their Rigidbody2D once per fixed
// step before the world steps: a member of the fixed behaviour list with
// sort key -1 while active and enabled.
class PhysicsUpdateBehaviour2D : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(PhysicsUpdateBehaviour2D, Behaviour)

    PhysicsUpdateBehaviour2D(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_FixedNode(this) {}

    void AddToManager() override;
    void RemoveFromManager() override;
    bool IsInFixedList() const { return m_FixedNode.IsLinked(); }

private:
    BehaviourListNode m_FixedNode;
};

// Adds a world-space force, a body-space force and a torque (degrees, applied
// in radians) to its Rigidbody2D every fixed step.
class ConstantForce2D : public PhysicsUpdateBehaviour2D
{
    SORVI_DECLARE_OBJECT_CLASS(ConstantForce2D, PhysicsUpdateBehaviour2D)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    ConstantForce2D(MemoryLabel label, ObjectCreationMode mode) : PhysicsUpdateBehaviour2D(label, mode) {}

    void Reset() override;
    void CheckConsistency() override;
    void FixedUpdate() override;

    const Vector2f& GetForce() const { return m_Force; }
    const Vector2f& GetRelativeForce() const { return m_RelativeForce; }
    float GetTorque() const { return m_Torque; }
    // Values that are not finite keep the stored value and warn.
    void SetForce(const Vector2f& force);
    void SetRelativeForce(const Vector2f& force);
    void SetTorque(float torque);

private:
    Vector2f m_Force;
    Vector2f m_RelativeForce;
    float m_Torque = 0.0f;
};
