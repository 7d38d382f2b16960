#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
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
SORVI_PHYSICS_CLASS(CharacterController, Collider)

// The primitive colliders: a centre and a size in the collider's local space,
// turned into kit geometry by the transform's lossy world scale (times a
// per-axis factor that other users pass; the colliders pass (1, 1, 1)).
// STAND-IN: BoxCollider, SphereCollider, CapsuleCollider: no kit shape is built from the sizes; no negative-size
// warning is queued (it is queued only for a collider with a shape)

// A box of full edge lengths m_Size.
class BoxCollider : public Collider
{
    SORVI_DECLARE_OBJECT_CLASS(BoxCollider, Collider)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    BoxCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    // Centre (0, 0, 0), size (1, 1, 1).
    void Reset() override;

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetSize() const { return m_Size; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    void SetSize(const Vector3f& size) { m_Size = size; }
    // Half the scaled size per axis, made positive and at least 2^-23.
    Vector3f ComputeScaledHalfExtents(const Vector3f& factor) const;
    Vector3f GetWorldCenter() const;

private:
    Vector3f m_Center;
    Vector3f m_Size{1.0f, 1.0f, 1.0f};
};

// A sphere; non-uniform scale takes the largest axis.
class SphereCollider : public Collider
{
    SORVI_DECLARE_OBJECT_CLASS(SphereCollider, Collider)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    SphereCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    // Radius 0.5, centred.
    void Reset() override;

    float GetRadius() const { return m_Radius; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius) { m_Radius = radius; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    // |radius x the largest absolute scale|, at least 0.00001.
    float ComputeScaledRadius(const Vector3f& factor) const;
    Vector3f GetWorldCenter() const;

private:
    float m_Radius = 0.5f;
    Vector3f m_Center;
};

// The constant-force behaviour of a rigidbody.
// STAND-IN: ConstantForce: no force is applied; registered class only
class ConstantForce : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(ConstantForce, Behaviour)
    ConstantForce(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// A capsule along one local axis (0 X, 1 Y, 2 Z). A direction outside 0 to 2
// is stored as given and taken as X everywhere it is used.
class CapsuleCollider : public Collider
{
    SORVI_DECLARE_OBJECT_CLASS(CapsuleCollider, Collider)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    CapsuleCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    // Radius 0.5, height 1, the Y axis, centred.
    void Reset() override;

    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    int32_t GetDirection() const { return m_Direction; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius) { m_Radius = radius; }
    // Stores the full height, both caps included.
    void SetHeight(float height) { m_Height = height; }
    void SetDirection(int32_t direction) { m_Direction = direction; }
    void SetCenter(const Vector3f& center) { m_Center = center; }

    // The scaled radius and the length of the cylinder between the cap
    // centres, each at least 0.00001 (the kit's half height is half the length).
    struct RadiusAndLength
    {
        float radius;
        float length;
    };
    RadiusAndLength ComputeScaledRadiusAndLength(const Vector3f& factor) const;
    // Turns the kit's X-aligned capsule onto the collider's axis.
    Quaternionf GetAxisRotation() const;
    Vector3f GetWorldCenter() const;

private:
    // The axis the sizes use: X for a direction outside 0 to 2.
    int AxisIndex() const { return m_Direction >= 0 && m_Direction <= 2 ? m_Direction : 0; }

    float m_Radius = 0.5f;
    float m_Height = 1.0f;
    int32_t m_Direction = 1;
    Vector3f m_Center;
};

// Registers the module's classes in the module's order.
void RegisterPhysicsModuleClasses(TypeRegistry& registry);
// The module's registration: its classes, then its lifecycle steps.
void RegisterPhysicsModule(TypeRegistry& registry);
