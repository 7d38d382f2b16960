#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/Component.h"

class TypeRegistry;

// The 3D physics component classes as the engine's component rules and
// primitives know them: registered with their ids, bases and abstract flags;
// their simulation comes with the physics module.

// A class with the creation constructor and nothing of its own.
#define SORVI_PHYSICS_CLASS(ClassName, BaseName)                                                                       \
    class ClassName : public BaseName                                                                                  \
    {                                                                                                                  \
        SORVI_DECLARE_OBJECT_CLASS(ClassName, BaseName)                                                                \
        ClassName(MemoryLabel label, ObjectCreationMode mode) : BaseName(label, mode) {}                               \
    };

// STAND-IN: Rigidbody, the joints and colliders below: no fields or simulation; registered classes only
SORVI_PHYSICS_CLASS(Rigidbody, Component)

// The base of the colliders: the sorted set of colliders it does not collide
// with (Physics.IgnoreCollision).
// STAND-IN: Collider: no kit shape, filter data or serialized fields; only the ignore set
class Collider : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(Collider, Component)
    Collider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    bool IsIgnoringCollisionWith(const Collider* other) const;
    // Nothing for the collider itself.
    void SetIgnoreCollisionWith(Collider* other, bool ignore);
    size_t GetIgnoredColliderCount() const { return m_IgnoredColliders.size(); }

private:
    std::vector<const Collider*> m_IgnoredColliders;
};
SORVI_PHYSICS_CLASS(Joint, Component) // abstract
SORVI_PHYSICS_CLASS(HingeJoint, Joint)
SORVI_PHYSICS_CLASS(FixedJoint, Joint)
SORVI_PHYSICS_CLASS(CharacterJoint, Joint)
SORVI_PHYSICS_CLASS(SpringJoint, Joint)
SORVI_PHYSICS_CLASS(ConfigurableJoint, Joint)
SORVI_PHYSICS_CLASS(MeshCollider, Collider)
SORVI_PHYSICS_CLASS(BoxCollider, Collider)
SORVI_PHYSICS_CLASS(SphereCollider, Collider)
SORVI_PHYSICS_CLASS(CharacterController, Collider)

// The constant-force behaviour of a rigidbody.
// STAND-IN: ConstantForce: no force is applied; registered class only
class ConstantForce : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(ConstantForce, Behaviour)
    ConstantForce(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// A capsule along one local axis (0 X, 1 Y, 2 Z).
// STAND-IN: CapsuleCollider: no physics shape or serialization; only the capsule settings
class CapsuleCollider : public Collider
{
    SORVI_DECLARE_OBJECT_CLASS(CapsuleCollider, Collider)
    CapsuleCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    // Radius 0.5, height 1, the Y axis, centred.
    void Reset() override;

    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    int32_t GetDirection() const { return m_Direction; }
    // Stores the full height, both caps included.
    void SetHeight(float height) { m_Height = height; }

private:
    float m_Radius = 0.5f;
    float m_Height = 1.0f;
    int32_t m_Direction = 1;
    float m_Center[3] = {0.0f, 0.0f, 0.0f};
};

// Registers the module's classes in the module's order.
void RegisterPhysicsModuleClasses(TypeRegistry& registry);
// The module's registration: its classes, then its lifecycle steps.
void RegisterPhysicsModule(TypeRegistry& registry);
