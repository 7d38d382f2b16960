#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Physics3D/PhysicsKit.h"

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

// STAND-IN: the joints, MeshCollider and CharacterController below: no fields or simulation; registered classes only

class Collider;

// A body that moves its game object's colliders under the simulation: one kit
// dynamic actor while its game object is active.
// STAND-IN: Rigidbody: mass, gravity, kinematic state and damping only; no constraints, interpolation, forces or script
// API; children's colliders do not attach
class Rigidbody : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(Rigidbody, Component)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    Rigidbody(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    ~Rigidbody() override;

    void Reset() override;
    // Raises a mass not above 1e-7 to 1e-7.
    void CheckConsistency() override;
    // Creates the actor when the game object is active.
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void Deactivate(DeactivateMode mode) override;
    void BeforeDestroy() override;

    float GetMass() const { return m_Mass; }
    bool GetUseGravity() const { return m_UseGravity; }
    bool GetIsKinematic() const { return m_IsKinematic; }
    PxRigidDynamic* GetActor() const { return m_Actor; }

    // Builds the actor with the colliders of its game object.
    void Create();
    void ReleaseActor();
    // Writes the actor's pose into the transform (after a step).
    void WritePoseToTransform();
    // Forces of the kit's modes (0 force, 1 impulse, 2 velocity change, 3
    // acceleration); zero vectors, kinematic bodies and bodies not in the
    // world receive nothing. The relative ones act along the body's axes.
    void AddForce(const Vector3f& force, int mode = 0);
    void AddRelativeForce(const Vector3f& force, int mode = 0);
    void AddTorque(const Vector3f& torque, int mode = 0);
    void AddRelativeTorque(const Vector3f& torque, int mode = 0);

    // The colliders whose shapes sit on the actor.
    void AttachCollider(Collider* collider);
    void DetachCollider(Collider* collider);

private:
    std::vector<Collider*> m_AttachedColliders;
    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    uint8_t m_Interpolate = 0;
    int32_t m_Constraints = 0;
    int32_t m_CollisionDetection = 0;
    PxRigidDynamic* m_Actor = nullptr;
    uint32_t m_SceneGeneration = 0;
};

// The base of the colliders: the sorted set of colliders it does not collide
// with (Physics.IgnoreCollision).
// STAND-IN: Collider: no serialized fields, material or enabled state; shapes of primitives on their own game object's
// body or a static actor
class Collider : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(Collider, Component)
    Collider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    // Builds the shape: on the rigidbody's actor of the game object, or on a
    // static actor of its own.
    void Create();
    void Cleanup();
    // The body's actor went away with this collider's shape on it.
    void ForgetShape() { m_Shape = nullptr, m_Body = nullptr; }
    // The report flags of filter word 0 follow the messages the game object handles.
    void HandledMessagesChanged(uint32_t handledMessages) override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void Deactivate(DeactivateMode mode) override;
    void BeforeDestroy() override;
    PxShape* GetShape() const { return m_Shape; }
    Rigidbody* GetAttachedRigidbody() const { return m_Body; }
    bool GetIsTrigger() const { return m_IsTrigger; }
    // A trigger shape reports overlaps instead of colliding.
    void SetIsTrigger(bool trigger);

    bool IsIgnoringCollisionWith(const Collider* other) const;
    // Nothing for the collider itself.
    void SetIgnoreCollisionWith(Collider* other, bool ignore);
    size_t GetIgnoredColliderCount() const { return m_IgnoredColliders.size(); }

protected:
    // The primitive's geometry on the actor at the local pose (with the kit's
    // material 0); the local pose of a capsule includes its axis rotation.
    virtual PxShape* CreatePrimitiveShape(PxRigidActor& actor, const PxMaterial& material, const PxTransform& pose)
    {
        (void)actor, (void)material, (void)pose;
        return nullptr;
    }
    virtual Vector3f GetLocalCenter() const { return Vector3f(); }
    virtual Quaternionf GetShapeRotation() const { return Quaternionf::Identity(); }

private:
    std::vector<const Collider*> m_IgnoredColliders;
    PxShape* m_Shape = nullptr;
    PxRigidActor* m_StaticActor = nullptr;
    Rigidbody* m_Body = nullptr;
    uint32_t m_SceneGeneration = 0;
    bool m_IsTrigger = false;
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

protected:
    PxShape* CreatePrimitiveShape(PxRigidActor& actor, const PxMaterial& material, const PxTransform& pose) override;
    Vector3f GetLocalCenter() const override { return m_Center; }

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

protected:
    PxShape* CreatePrimitiveShape(PxRigidActor& actor, const PxMaterial& material, const PxTransform& pose) override;
    Vector3f GetLocalCenter() const override { return m_Center; }

private:
    float m_Radius = 0.5f;
    Vector3f m_Center;
};

// Pushes its game object's rigidbody with four constant vectors on every
// fixed step (from the fixed behaviour list, before the physics step).
class ConstantForce : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(ConstantForce, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    ConstantForce(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_FixedNode(this) {}

    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Logs every step while the game object has no rigidbody.
    void FixedUpdate() override;

    const Vector3f& GetForce() const { return m_Force; }
    const Vector3f& GetRelativeForce() const { return m_RelativeForce; }
    const Vector3f& GetTorque() const { return m_Torque; }
    const Vector3f& GetRelativeTorque() const { return m_RelativeTorque; }
    void SetForce(const Vector3f& value) { m_Force = value; }
    void SetRelativeForce(const Vector3f& value) { m_RelativeForce = value; }
    void SetTorque(const Vector3f& value) { m_Torque = value; }
    void SetRelativeTorque(const Vector3f& value) { m_RelativeTorque = value; }
    bool IsInFixedList() const { return m_FixedNode.IsLinked(); }

private:
    BehaviourListNode m_FixedNode;
    Vector3f m_Force;
    Vector3f m_RelativeForce;
    Vector3f m_Torque;
    Vector3f m_RelativeTorque;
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

protected:
    PxShape* CreatePrimitiveShape(PxRigidActor& actor, const PxMaterial& material, const PxTransform& pose) override;
    Vector3f GetLocalCenter() const override { return m_Center; }
    Quaternionf GetShapeRotation() const override { return GetAxisRotation(); }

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
