#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics2D/Physics2DList.h"

class b2Body;
class b2Joint;
class Collider2D;
class GameObject;
class PhysicsMaterial2D;
struct QueryFilter2D;
struct QueryHit2D;
class TypeRegistry;

// A pose the manager writes to or reads from the transform.
struct Physics2DPose
{
    Vector3f position;
    Quaternionf rotation;
};

// The component that gives its game object a Box2D body in the 2D world
// while the game object is active in the hierarchy. Angles are degrees at
// this interface and radians in Box2D. Main thread only.
class Rigidbody2D : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(Rigidbody2D, Component)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    enum BodyType
    {
        kDynamic = 0,
        kKinematic = 1,
        kStatic = 2
    };
    enum Constraints
    {
        kFreezePositionX = 1,
        kFreezePositionY = 2,
        kFreezeRotation = 4
    };
    enum InterpolationMode
    {
        kInterpolateNone = 0,
        kInterpolate = 1,
        kExtrapolate = 2
    };

    Rigidbody2D(MemoryLabel label, ObjectCreationMode mode);
    ~Rigidbody2D() override;

    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivateMode mode) override;
    void BeforeDestroy() override;

    // The body.
    void CreateBody();
    void DestroyBody(DeactivateMode kind);
    b2Body* GetBody() const { return m_Body; }
    void UpdateConstraints();
    // The module's mass rules; auto-mass stores the computed mass.
    void ResetMassData();
    void SetBodyType(int type, bool force);
    int GetBodyType() const { return m_BodyType; }
    // Destroys and re-creates every joint on the body at the new pose.
    void NotifyAttachedJoints();
    // Every collider owning a fixture of the body, each once, appended;
    // returns how many.
    size_t GetAttachedColliders(std::vector<Collider2D*>& out) const;
    // The enabled attached colliders that own fixtures and are not used by an
    // effector are filtered again and woken (a static body also wakes the
    // bodies it touches); then the body is woken.
    void RefreshAttachedColliders();
    // A dynamic body being dragged acts as a kinematic one (true) until let
    // go (false); the body type stays. Box2D ends the body's contacts on the
    // change, so they are reported as ended by the next report.
    void SetDragBehaviour(bool dragged);

    // Poses for the write-back and interpolation.
    void ResetInterpolationPoses(bool copy);
    void StorePreviousPose();
    void RestoreMoveVelocity();
    void RestoreMoveAngularVelocity();
    void ResetNonFinitePose();
    void SetWritingTransform(bool writing) { m_IsWritingTransform = writing; }
    bool HasPreviousPose() const { return m_HasPreviousPose; }
    Physics2DPose& TransformPose() { return m_TransformPose; }
    Physics2DPose& CurrentPose() { return m_CurrentPose; }
    const Physics2DPose& PreviousPose() const { return m_PreviousPose; }

    // Forces: mode 0 accumulates a force for the next step, 1 is an impulse.
    void AddForce(const Vector2f& force, int mode);
    void AddRelativeForce(const Vector2f& force, int mode);
    void AddForceAtPosition(const Vector2f& force, const Vector2f& position, int mode);
    void AddTorque(float torque, int mode);

    // Script-facing properties.
    Vector2f GetPosition() const;
    void SetPosition(const Vector2f& position);
    float GetRotation() const;
    void SetRotation(float degrees);
    void MovePosition(const Vector2f& target);
    void MoveRotation(float degrees);
    Vector2f GetVelocity() const;
    void SetVelocity(const Vector2f& velocity);
    float GetAngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    bool GetUseAutoMass() const { return m_UseAutoMass; }
    void SetUseAutoMass(bool value);
    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    Vector2f GetCenterOfMass() const;
    void SetCenterOfMass(const Vector2f& center);
    Vector2f GetWorldCenterOfMass() const;
    float GetInertia() const;
    void SetInertia(float inertia);
    float GetDrag() const { return m_LinearDrag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    float GetGravityScale() const { return m_GravityScale; }
    void SetGravityScale(float scale);
    int GetConstraints() const { return m_Constraints; }
    void SetConstraints(int constraints);
    bool GetFreezeRotation() const { return (m_Constraints & kFreezeRotation) != 0; }
    void SetFreezeRotation(bool freeze);
    bool IsSleeping() const;
    bool IsAwake() const { return !IsSleeping(); }
    void Sleep();
    void WakeUp();
    bool GetSimulated() const { return m_Simulated; }
    void SetSimulated(bool simulated);
    int GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int mode);
    int GetSleepMode() const { return m_SleepingMode; }
    void SetSleepMode(int mode);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(int mode);
    bool GetUseFullKinematicContacts() const { return m_UseFullKinematicContacts; }
    // Stores; every attached collider re-creates its shapes and is filtered
    // again.
    void SetUseFullKinematicContacts(bool use);
    Vector2f GetPointVelocity(const Vector2f& worldPoint) const;
    Vector2f GetRelativePointVelocity(const Vector2f& localPoint) const;
    // World to body space and back; zero without a body.
    Vector2f GetPoint(const Vector2f& worldPoint) const;
    Vector2f GetRelativePoint(const Vector2f& localPoint) const;
    Vector2f GetVector(const Vector2f& worldVector) const;
    Vector2f GetRelativeVector(const Vector2f& localVector) const;
    // Whether any attached collider contains the world point.
    bool OverlapPoint(const Vector2f& point) const;
    // Whether any attached collider touches the collider, anything the
    // filter passes, or a collider on one of the layers.
    bool IsTouching(const Collider2D* collider) const;
    bool IsTouching(const Collider2D* collider, const QueryFilter2D& filter) const;
    bool IsTouching(const QueryFilter2D& filter) const;
    bool IsTouchingLayers(int32_t layerMask) const;
    // Casts of every attached collider: with the layer collision mask of each
    // collider's layer, or with the caller's filter. Writes at most capacity
    // hits in order and returns how many.
    size_t Cast(const Vector2f& direction, float distance, QueryHit2D* results, size_t capacity) const;
    size_t Cast(const Vector2f& direction, float distance, const QueryFilter2D& filter, QueryHit2D* results,
                size_t capacity) const;
    const PPtr<PhysicsMaterial2D>& GetSharedMaterial() const { return m_Material; }
    // Stores the material and gives every attached collider its values.
    void SetSharedMaterial(PhysicsMaterial2D* material);

    // The nodes of the manager's lists.
    Physics2DListNode<Rigidbody2D>& DepthListNode() { return m_DepthListNode; }
    Physics2DListNode<Rigidbody2D>& InterpolationListNode() { return m_InterpolationListNode; }
    int GetDepthList() const { return m_DepthList; }
    void SetDepthList(int depth) { m_DepthList = depth; }

    // "OnTransformChanged": a transform moved by a script or an animation
    // moves the body (mask bits: 1 position, 2 rotation, 8 scale, 0x20 moved
    // by animation in the physics step, 0x40 parent changed).
    void OnTransformChanged(uint32_t changeMask);

    static void RegisterClass(TypeRegistry& registry);

private:
    static void InitializeClass();
    template <class TransferFunction> void TransferOldData(TransferFunction& transfer);
    void ApplySettingsToBody(AwakeMode awakeMode);
    bool IsBodyTypeStatic(const char* operation) const;
    void DestroyConstraintJoints();

    int32_t m_BodyType = kDynamic;
    bool m_Simulated = true;
    bool m_UseFullKinematicContacts = false;
    bool m_UseAutoMass = false;
    float m_Mass = 1.0f;
    float m_LinearDrag = 0.0f;
    float m_AngularDrag = 0.05f;
    float m_GravityScale = 1.0f;
    PPtr<PhysicsMaterial2D> m_Material;
    int32_t m_Interpolate = kInterpolateNone;
    int32_t m_SleepingMode = 1;
    int32_t m_CollisionDetection = 0;
    int32_t m_Constraints = 0;

    bool m_UseCustomCenterOfMass = false;
    bool m_UseCustomInertia = false;
    Vector2f m_CustomCenterOfMass;
    float m_CustomInertia = 1.0f;
    b2Body* m_Body = nullptr;
    b2Joint* m_FreezeXJoint = nullptr;
    b2Joint* m_FreezeYJoint = nullptr;
    Physics2DListNode<Rigidbody2D> m_DepthListNode{this};
    Physics2DListNode<Rigidbody2D> m_InterpolationListNode{this};
    int m_DepthList = -1;
    Physics2DPose m_PreviousPose;
    Physics2DPose m_TransformPose;
    Physics2DPose m_CurrentPose;
    Vector2f m_SavedVelocity;
    float m_SavedAngularVelocity = 0.0f;
    bool m_IsWritingTransform = false;
    bool m_HasPreviousPose = false;
    bool m_MovePositionPending = false;
    bool m_MoveRotationPending = false;
};

// The Rigidbody2D of the game object, else of its nearest ancestor, that is
// not the excluded one and whose game object is active in the hierarchy.
Rigidbody2D* FindAttachedRigidbody2D(GameObject* gameObject, const Rigidbody2D* excluded);
// The z angle of a rotation in radians: 2·atan2(z, w) with w made non-negative.
float ZAngleOfRotation(const Quaternionf& rotation);
