#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics3D/Components/PhysicMaterial.h"
#include "Runtime/Physics3D/PhysicsKit.h"
#include "Runtime/Rendering/Mesh/Mesh.h"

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

class Collider;
class Rigidbody;
class Transform;
struct RootMotionData;
class PxVehicleNoDrive;
struct PxWheelQueryResult;

// The link that keeps a rigidbody in the physics manager's list of its
// hierarchy depth while its actor is in the scene.
struct RigidbodyDepthLink : ListNode
{
    Rigidbody* body = nullptr;
};

// The pose of an interpolated rigidbody before the last fixed step.
struct RigidbodyInterpolation : ListNode
{
    Vector3f previousPosition;
    Quaternionf previousRotation = Quaternionf::Identity();
    Rigidbody* body = nullptr;
    bool skip = true;
};

// A body that moves the colliders of its game object and of its children
// (those without a body of their own) under the simulation: one kit dynamic
// actor while its game object is active. Settings made without an actor are
// kept and applied when the actor is made.
class Rigidbody : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(Rigidbody, Component)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    Rigidbody(MemoryLabel label, ObjectCreationMode mode);
    ~Rigidbody() override;

    static void InitializeClass();

    // Interpolation modes and constraint bits as scripts give them.
    enum Interpolation : uint8_t
    {
        kInterpolateNone = 0,
        kInterpolate = 1,
        kExtrapolate = 2,
    };
    enum Constraints : int32_t
    {
        kFreezePositionX = 2,
        kFreezePositionY = 4,
        kFreezePositionZ = 8,
        kFreezeRotationX = 16,
        kFreezeRotationY = 32,
        kFreezeRotationZ = 64,
        kFreezePosition = 14,
        kFreezeRotation = 112,
    };
    static constexpr float kMinMass = 1e-7f;
    static constexpr float kMaxMass = 1e9f;

    void Reset() override;
    // Raises a mass not above 1e-7 to 1e-7.
    void CheckConsistency() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void Deactivate(DeactivateMode mode) override;
    void BeforeDestroy() override;
    // The report flags of the shapes follow the messages the game object handles.
    void HandledMessagesChanged(uint32_t handledMessages) override;

    // The actor exists and is in the scene when active, out of it otherwise.
    void Create(bool active);
    // Every collider on the actor gives up its shape; with reattach those
    // still active and enabled make it again (on another body when skip is
    // this one).
    void ReleaseActor(bool reattach, const Rigidbody* skip = nullptr);
    PxRigidDynamic* GetActor() const { return m_Actor; }
    bool IsInWorld() const { return m_Actor != nullptr && m_InWorld; }

    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    float GetDrag() const { return m_Drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    bool GetUseGravity() const;
    void SetUseGravity(bool use);
    bool GetIsKinematic() const { return m_IsKinematic; }
    // The concave mesh colliders on this body's actor or waiting for it to turn kinematic.
    ListNode& GetConcaveColliders() { return m_ConcaveColliders; }
    void SetIsKinematic(bool kinematic);
    uint8_t GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(uint8_t mode);
    int32_t GetConstraints() const { return m_Constraints; }
    void SetConstraints(int32_t constraints);
    bool GetFreezeRotation() const { return (m_Constraints & kFreezeRotation) == kFreezeRotation; }
    void SetFreezeRotation(bool freeze);
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(int32_t mode);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);
    // What the shapes were last made with.
    int32_t GetAppliedCollisionDetectionMode() const { return m_AppliedCollisionDetection; }
    bool GetAppliedDetectCollisions() const { return m_AppliedDetectCollisions; }

    Vector3f GetVelocity() const;
    // Frozen position axes are zeroed; wakes the body.
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float value);
    float GetMaxDepenetrationVelocity() const;
    void SetMaxDepenetrationVelocity(float value);
    float GetSleepThreshold() const;
    void SetSleepThreshold(float value);
    int GetSolverIterations() const;
    void SetSolverIterations(int iterations);
    int GetSolverVelocityIterations() const;
    void SetSolverVelocityIterations(int iterations);
    void SetDensity(float density);

    Vector3f GetCenterOfMass() const;
    void SetCenterOfMass(const Vector3f& center);
    Vector3f GetWorldCenterOfMass() const;
    Vector3f GetInertiaTensor() const;
    // Each component must be above 2^-23, else logs and sets nothing.
    void SetInertiaTensor(const Vector3f& inertia);
    Quaternionf GetInertiaTensorRotation() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    void ResetCenterOfMass();
    void ResetInertiaTensor();

    Vector3f GetPosition() const;
    void SetPosition(const Vector3f& position);
    Quaternionf GetRotation() const;
    // Refuses (and logs) a quaternion that is not of unit length.
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    void Sleep();
    bool IsSleeping() const;
    void WakeUp();

    // Force modes as scripts give them: 0 force, 1 impulse, 2 velocity change,
    // 5 acceleration; any other value is force. Zero vectors, kinematic bodies
    // and bodies not in the world receive nothing. Inline for the plain
    // force, which scripts give most often: it goes straight to the kit.
    void AddForce(const Vector3f& force, int mode = 0)
    {
        if (!TakesForce(force))
            return;
        if (mode == 0)
            m_Actor->addForce(PxVec3(force.x, force.y, force.z), PxForceMode::eFORCE);
        else
            AddForceInMode(force, mode);
    }
    // The Animator's root motion of a frame: a kinematic body moves by the
    // delta, a dynamic one takes it as its velocity (its vertical part
    // mixed with the current one by the gravity weight); both turn to the
    // motion's rotation. Marks the motion applied.
    void OnAnimatorMove(RootMotionData& motion);
    void AddRelativeForce(const Vector3f& force, int mode = 0);
    void AddTorque(const Vector3f& torque, int mode = 0);
    void AddRelativeTorque(const Vector3f& torque, int mode = 0);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode = 0);
    void AddExplosionForce(float force, const Vector3f& center, float radius, float upwardsModifier, int mode = 0);
    // The closest point on the shapes' world bounds, with its squared distance.
    Vector3f ClosestPointOnBounds(const Vector3f& point, float* squaredDistance = nullptr) const;
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const;
    Vector3f GetRelativePointVelocity(const Vector3f& point) const;

    // Mass frame and inertia from the shapes (unless set by hand).
    void UpdateMassDistribution();
    // Holds frozen axes against what the step did.
    void ApplyConstraints();
    // Makes or drops the interpolation record as mode and world presence ask.
    void UpdateInterpolationRecord();
    RigidbodyInterpolation* GetInterpolationRecord() const { return m_Interpolation; }
    RigidbodyDepthLink& GetDepthLink() { return m_DepthLink; }
    bool IsPoseSetFromTransform() const { return (m_Flags & kPoseSetFromTransform) != 0; }
    void WakeUpActor();
    // Reacts to the transform being moved (the "OnTransformChanged" handler).
    void TransformChanged(uint32_t changeMask);

    // The vehicle of the body's wheel colliders, its index in the vehicle
    // registry (-1 without a vehicle) and the wheels' query results, which
    // the body owns (one per wheel slot).
    PxVehicleNoDrive* GetVehicle() const { return m_Vehicle; }
    int32_t GetVehicleIndex() const { return m_VehicleIndex; }
    PxWheelQueryResult* GetWheelQueryResults() const { return m_WheelQueryResults; }
    void SetVehicleIndex(int32_t index) { m_VehicleIndex = index; }
    // Takes the results array (freeing the one it had).
    void SetVehicle(PxVehicleNoDrive* vehicle, PxWheelQueryResult* results, int32_t index);
    // The registry freed the vehicle with its scene.
    void ForgetVehicle() { SetVehicle(nullptr, nullptr, -1); }

private:
    enum : uint32_t
    {
        kPoseSetFromTransform = 1,
    };
    bool HasLiveActor() const;
    // AddForce of a body that takes the force, in any mode.
    void AddForceInMode(const Vector3f& force, int mode);
    // In the world, not kinematic and the vector not zero. Inline: it opens
    // every force call from scripts, and reads the actor's kinematic flag
    // from its copy here instead of asking the kit.
    bool TakesForce(const Vector3f& vector) const
    {
        return IsInWorld() && !m_ActorKinematic && !(vector.x == 0.0f && vector.y == 0.0f && vector.z == 0.0f);
    }
    // Sets the actor's kinematic flag and its copy (every change of the flag
    // goes through here).
    void SetActorKinematic(bool kinematic);
    void ApplySettingsToActor();
    void TakePoseFromTransform();
    void SetKitMass(float mass);
    void RecreateShapes();
    void SetPoseFlag(bool set)
    {
        m_Flags = set ? (m_Flags | kPoseSetFromTransform) : (m_Flags & ~kPoseSetFromTransform);
    }
    void EnterDepthList();
    void SetSkipFlag();

    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    // The kinematic flag last given to the actor.
    bool m_ActorKinematic = false;
    uint8_t m_Interpolate = kInterpolateNone;
    int32_t m_Constraints = 0;
    int32_t m_CollisionDetection = 0;
    int32_t m_AppliedCollisionDetection = 0;
    bool m_DetectCollisions = true;
    bool m_AppliedDetectCollisions = true;
    bool m_AutoInertia = true;
    bool m_AutoCenterOfMass = true;
    bool m_InWorld = false;
    uint32_t m_Flags = 0;
    PxRigidDynamic* m_Actor = nullptr;
    uint32_t m_SceneGeneration = 0;
    RigidbodyInterpolation* m_Interpolation = nullptr;
    RigidbodyDepthLink m_DepthLink;
    ListNode m_ConcaveColliders;
    PxVehicleNoDrive* m_Vehicle = nullptr;
    int32_t m_VehicleIndex = -1;
    PxWheelQueryResult* m_WheelQueryResults = nullptr;
    // Tells the vehicle of a new mass or mass frame and of changed shapes.
    void NotifyVehicle();
    void UpdateMassDistributionOfShapes();
};

// A message a collider has for the log at the next fixed step.
struct ColliderMessageRecord : ListNode
{
    const char* message = nullptr;
    Collider* context = nullptr;
    bool warning = true;
};

// The base of the colliders: at most one kit shape, on the actor of the
// rigidbody found on the game object or up the hierarchy, or on a static
// actor of its own; the shape's flags, filter words, material and offsets;
// and the sorted set of colliders it does not collide with
// (Physics.IgnoreCollision). Derived classes supply the geometry.
class Collider : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(Collider, Component)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    Collider(MemoryLabel label, ObjectCreationMode mode);
    ~Collider() override;

    static void InitializeClass();

    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void BeforeDestroy() override;
    // A static collider's report flags follow its game object's messages.
    void HandledMessagesChanged(uint32_t handledMessages) override;
    // Ends the trigger pairs, then drops the shape.
    void Deactivate(DeactivateMode mode) override;
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsTrigger() const { return true; }
    // A trigger shape reports overlaps instead of colliding.
    virtual void SetIsTrigger(bool trigger);
    virtual bool GetIsTrigger() const { return m_IsTrigger; }
    // The body the shape sits on; null without a shape or on a static actor.
    virtual Rigidbody* GetAttachedRigidbody() const;
    virtual AABB GetBounds() const;
    // Builds the geometry and the shape (never on skip).
    virtual void Create(const Rigidbody* skip) { (void)skip; }
    // Rebuilds the geometry of the shape for the current scale.
    virtual void ScaleChanged() {}
    virtual void Cleanup();
    virtual void Recreate();
    virtual void CreateIfNeeded();
    // The shape's world pose without scale (the collider's transform's
    // position and rotation; colliders with a centre and capsules move and
    // turn it).
    virtual PxTransform GetShapeWorldPose(const Transform& transform) const;
    Matrix4x4f GetShapeWorldMatrix(const Transform& transform) const;
    // The base reacts to a parent change only (the shape may move to
    // another body).
    virtual void TransformChanged(uint32_t changeMask);
    // Moves a static actor to the shape's world pose.
    virtual void UpdateStaticPose();

    PxShape* GetShape() const { return HasLiveShape() ? m_Shape : nullptr; }
    PhysicMaterial* GetSharedMaterial() const;
    // Logs for a collider kind without material support and goes on.
    void SetMaterial(PhysicMaterial* material);
    // The collider's own copy (made once), set as its material.
    PhysicMaterial* GetMaterial();
    float GetContactOffset() const { return m_ContactOffset; }
    // Only with a shape; a value not above 0 logs and changes nothing.
    void SetContactOffset(float offset);
    Vector3f ClosestPointOnBounds(const Vector3f& point, float* squaredDistance = nullptr) const;
    // The closest point of the collider where its transform places it.
    Vector3f ClosestPoint(const Vector3f& point);
    // Against this collider alone; a ray starting inside hits nothing.
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, RaycastHit& hit) const;

    // The rigidbody of the game object or the nearest ancestor, active and
    // not skip; null when none (the collider is static).
    Rigidbody* FindNewAttachedRigidbody(const Rigidbody* skip) const;
    void CreateIfActive(const Rigidbody* skip);
    // The layer's byte of filter word 0 follows the game object.
    void OnLayersChanged();

    bool IsIgnoringCollisionWith(const Collider* other) const;
    // Nothing for the collider itself; a shape is refiltered.
    void SetIgnoreCollisionWith(Collider* other, bool ignore);
    size_t GetIgnoredColliderCount() const { return m_IgnoredColliders.size(); }

    // 540 when the mask holds "OnCollisionStay", 532 with "OnCollisionEnter"
    // or "OnCollisionExit", else 0.
    static uint32_t ContactPairFlagsForMessages(uint32_t handledMessages);
    // World bounds of a shape (the actor's pose times the shape's).
    static AABB GetShapeWorldBounds(const PxShape& shape);
    // The shape's pose relative to the body's transform; false (logged) when
    // not finite.
    bool ComputeShapeLocalMatrix(const Transform& bodyTransform, PxTransform& local) const;

protected:
    // The common second half of every Create: the actor (a body's or a static
    // one), the shape, its local pose and the body's mass.
    void FinalizeCreate(const PxGeometry& geometry, const Rigidbody* skip);
    static void SetShapeLocalPose(PxShape& shape, PxRigidActor& actor, const PxTransform& pose);
    // The static actor at the transform's point of the local centre.
    void SetStaticPoseAt(const Vector3f& localCenter);
    // The geometry of an existing shape was replaced: refresh the body's mass.
    void UpdateBodyMass();
    // A collider with a centre: the parent check, a scale change, then the
    // shape's pose (or the static actor's) and the body's mass.
    void TransformChangedWithCenter(uint32_t changeMask);
    // A size setter: stores the value and refreshes an existing shape's
    // geometry and the body's mass.
    template <class T> void ApplySize(T& field, const T& value)
    {
        if (!(field == value))
            field = value;
        if (GetShape() == nullptr)
            return;
        ScaleChanged();
        UpdateBodyMass();
    }
    // A shape the kit made on its own actor (a character controller's).
    void AdoptKitShape(PxShape* shape);
    // The stored enabled flag, for classes that store it in a place of their own.
    bool& EnabledField() { return m_Enabled; }
    // A centre setter: stores it and moves an existing shape.
    void ApplyCenter(Vector3f& field, const Vector3f& value);
    // Queues the record for the next fixed step (moved to the end when listed).
    void QueueMessage(ColliderMessageRecord& record, const char* message);
    // The local bounds a collider fits when added: its game object's
    // renderer's, else (no renderer, or one whose bounds are still empty) its
    // mesh filter's mesh's; false when neither has extents.
    bool GetFittingBounds(AABB& bounds) const;

private:
    bool HasLiveShape() const;
    void SetupShape(const PxGeometry& geometry, PxRigidActor& actor, int32_t collisionDetection,
                    bool disableCollisions);
    PxShapeFlags ShapeFlagsFor(PxShapeFlags current, PxGeometryType::Enum type, const PxRigidActor& actor) const;
    void RefilterShape();

    PPtr<PhysicMaterial> m_Material;
    PxShape* m_Shape = nullptr;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
    std::vector<Collider*> m_IgnoredColliders;
    float m_ContactOffset = 0.0f;
    uint32_t m_SceneGeneration = 0;
};
#include "Runtime/Physics3D/Components/Joints.h"

class Mesh;
class MeshCollider;
// A concave mesh collider's place in its rigidbody's list: the body
// re-creates it when its kinematic flag changes.
struct MeshColliderLink : ListNode
{
    MeshCollider* collider = nullptr;
};

// A collision shape from a Mesh: its convex hull (convex) or its triangles
// (concave, only static or on a kinematic body, never a trigger). The kit
// mesh is the mesh's shared one where the kit can apply the scale itself,
// else one cooked for this collider with the scale baked in.
class MeshCollider : public Collider
{
    SORVI_DECLARE_OBJECT_CLASS(MeshCollider, Collider)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    MeshCollider(MemoryLabel label, ObjectCreationMode mode);
    ~MeshCollider() override;

    static void InitializeClass();

    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void CheckConsistency() override;
    // Takes the MeshFilter's mesh when none is set; convex off, skin 0.01.
    void Reset() override;

    Mesh* GetSharedMesh() const;
    // The same mesh again (not modified since) does nothing; otherwise the
    // shape is rebuilt.
    void SetSharedMesh(int32_t meshInstanceID);
    bool GetConvex() const { return m_Convex; }
    // A trigger cannot become concave (logged).
    void SetConvex(bool convex);
    bool GetInflateMesh() const { return m_InflateMesh; }
    void SetInflateMesh(bool inflate);
    float GetSkinWidth() const { return m_SkinWidth; }
    // Kept in [1e-20, the float below the largest]; a NaN is kept.
    void SetSkinWidth(float width);
    // A concave collider cannot become a trigger (logged).
    void SetIsTrigger(bool trigger) override;

    void Create(const Rigidbody* skip) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(uint32_t changeMask) override;
    // The kit mesh for the current mesh and scale, with the geometry scale.
    void* SelectPhysXMesh(Vector3f& scale);
    void CreateMeshShape(void* mesh, const Rigidbody* skip, const Vector3f& scale);

    bool UsesSharedPhysXMesh() const { return m_UsesSharedPhysXMesh; }
    bool IsMeshDirty() const { return m_MeshDirty; }
    void MarkMeshDirty() { m_MeshDirty = true; }
    const ColliderMessageRecord& GetPendingMessage() const { return m_PendingMessage; }

private:
    // Gives back the kit mesh cooked for this collider, when there is one.
    void ReleasePrivateMesh();
    bool IsActiveInHierarchy() const;

    bool m_Convex = false;
    bool m_InflateMesh = false;
    float m_SkinWidth = 0.01f;
    PPtr<Mesh> m_Mesh;

    bool m_UsesSharedPhysXMesh = false;
    int32_t m_MeshInUse = 0;
    MeshUserNode m_MeshUser;
    MeshColliderLink m_ConcaveBodyLink;
    ColliderMessageRecord m_PendingMessage;
    bool m_MeshDirty = true;
    bool m_InflateInUse = false;
    float m_SkinWidthInUse = 0;
    // The kit mesh cooked for this collider (which of the two kinds) while
    // its shape may use it.
    void* m_PrivateMesh = nullptr;
    bool m_PrivateMeshConvex = false;
};

// The primitive colliders: a centre and a size in the collider's local space,
// turned into kit geometry by the transform's lossy world scale (times a
// per-axis factor that other users pass; the colliders pass (1, 1, 1)).
// Setters refresh an existing shape's geometry, pose and the body's mass.

// A box of full edge lengths m_Size. A negative size or scale is made
// positive, and (with a shape) a warning is queued for the next step.
class BoxCollider : public Collider
{
    SORVI_DECLARE_OBJECT_CLASS(BoxCollider, Collider)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    BoxCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
    ~BoxCollider() override;

    // Centre (0, 0, 0), size (1, 1, 1).
    void Reset() override;
    // Fits the renderer's local bounds (a statically batched renderer's are
    // not the mesh's: a warning is queued).
    void PostReset() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void BeforeDestroy() override;

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetSize() const { return m_Size; }
    void SetCenter(const Vector3f& center);
    void SetSize(const Vector3f& size);
    // Half the scaled size per axis, made positive and at least 2^-23.
    Vector3f ComputeScaledHalfExtents(const Vector3f& factor);
    Vector3f GetWorldCenter() const;
    const ColliderMessageRecord& GetNegativeSizeRecord() const { return m_NegativeSizeMessage; }

    void Create(const Rigidbody* skip) override;
    void ScaleChanged() override;
    void Cleanup() override;
    PxTransform GetShapeWorldPose(const Transform& transform) const override;
    void TransformChanged(uint32_t changeMask) override;

private:
    Vector3f m_Center;
    Vector3f m_Size{1.0f, 1.0f, 1.0f};
    ColliderMessageRecord m_NegativeSizeMessage;
    ColliderMessageRecord m_StaticBatchMessage;
};

// A sphere; non-uniform scale takes the largest axis.
class SphereCollider : public Collider
{
    SORVI_DECLARE_OBJECT_CLASS(SphereCollider, Collider)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    SphereCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    // Radius 0.5, centred.
    void Reset() override;
    // Fits the renderer's local bounds: the largest extent as radius.
    void PostReset() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;

    float GetRadius() const { return m_Radius; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    void SetCenter(const Vector3f& center);
    // |radius x the largest absolute scale|, at least 0.00001.
    float ComputeScaledRadius(const Vector3f& factor) const;
    Vector3f GetWorldCenter() const;

    AABB GetBounds() const override;
    void Create(const Rigidbody* skip) override;
    void ScaleChanged() override;
    PxTransform GetShapeWorldPose(const Transform& transform) const override;
    void TransformChanged(uint32_t changeMask) override;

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
    // Fits the renderer's local bounds along Y.
    void PostReset() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;

    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    int32_t GetDirection() const { return m_Direction; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    // Stores the full height, both caps included.
    void SetHeight(float height);
    // Turns the shape; radius and length keep the old axis until the scale
    // changes or the shape is made again.
    void SetDirection(int32_t direction);
    void SetCenter(const Vector3f& center);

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
    Matrix4x4f GetWorldPoseMatrix() const;

    AABB GetBounds() const override;
    void Create(const Rigidbody* skip) override;
    void ScaleChanged() override;
    PxTransform GetShapeWorldPose(const Transform& transform) const override;
    void TransformChanged(uint32_t changeMask) override;

private:
    // The axis the sizes use: X for a direction outside 0 to 2.
    int AxisIndex() const { return m_Direction >= 0 && m_Direction <= 2 ? m_Direction : 0; }

    float m_Radius = 0.5f;
    float m_Height = 1.0f;
    int32_t m_Direction = 1;
    Vector3f m_Center;
};

class PxController;
class PxCapsuleController;
struct RootMotionData;

// The collider of a walking character: an upright capsule of the kit's
// controller manager, moved only by Move and SimpleMove (sweeps that slide,
// climb steps and refuse steep slopes), never simulated.
class CharacterController : public Collider
{
    SORVI_DECLARE_OBJECT_CLASS(CharacterController, Collider)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    CharacterController(MemoryLabel label, ObjectCreationMode mode);
    ~CharacterController() override;

    static void InitializeClass();

    void Reset() override;
    // Fits the local bounds of the renderer or the mesh (GetFittingBounds):
    // radius from x or z, height from y.
    void PostReset() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;

    // Always false; asking for true logs.
    void SetIsTrigger(bool trigger) override;
    AABB GetBounds() const override;
    void Create(const Rigidbody* skip) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(uint32_t changeMask) override;

    // The collision flags of the move (1 sides, 2 above, 4 below).
    uint32_t Move(const Vector3f& motion);
    // Moves with the speed's x and z (kept while airborne) and gravity; true
    // when grounded after.
    bool SimpleMove(const Vector3f& speed);
    // The animator's root motion: its horizontal part, gravity by the weight,
    // and its rotation; marks the motion applied.
    void OnAnimatorMove(RootMotionData& motion);
    bool IsGrounded() const { return (m_CollisionFlags & 4u) != 0; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    uint32_t GetCollisionFlags() const { return m_CollisionFlags; }
    float GetFallSpeed() const { return m_FallSpeed; }

    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    const Vector3f& GetCenter() const { return m_Center; }
    float GetSlopeLimit() const { return m_SlopeLimit; }
    float GetStepOffset() const { return m_StepOffset; }
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    bool GetEnableOverlapRecovery() const { return m_EnableOverlapRecovery; }
    // Resize an existing controller in place, or make the one a former size
    // refused.
    void SetRadius(float radius);
    void SetHeight(float height);
    void SetCenter(const Vector3f& center);
    // Recreates an existing controller (the limit is fixed at creation).
    void SetSlopeLimit(float degrees);
    // Clamped to 0 and the height, with an error each.
    void SetStepOffset(float offset);
    // A negative width logs and becomes 0.
    void SetSkinWidth(float width);
    void SetMinMoveDistance(float distance) { m_MinMoveDistance = distance < 0.0f ? 0.0f : distance; }
    void SetDetectCollisions(bool detect);
    // The manager's switch: it changes every controller.
    void SetEnableOverlapRecovery(bool enabled);

    PxController* GetController() const;

    // The kit radius and cylinder height of the scaled capsule.
    struct ScaledCapsule
    {
        float scaledHeight;
        float scaledRadius;
        float radius;
        float height;
    };
    ScaledCapsule ComputeScaledCapsule() const;

private:
    Vector3f WorldCenter() const;
    // After a refused creation: the messages for the values; false when one failed.
    bool CheckValues() const;
    void ApplySizeToController();
    void WriteDetectCollisions();

    float m_Height = 2.0f;
    float m_Radius = 0.3f;
    float m_SlopeLimit = 45.0f;
    float m_StepOffset = 0.3f;
    float m_SkinWidth = 0.08f;
    float m_MinMoveDistance = 0.001f;
    Vector3f m_Center;

    PxCapsuleController* m_Controller = nullptr;
    uint32_t m_ControllerGeneration = 0;
    struct QueryFilter;
    QueryFilter* m_QueryFilter;
    Vector3f m_Velocity;
    float m_FallSpeed = 0.0f;
    Vector3f m_GroundedSpeed;
    uint32_t m_CollisionFlags = 0;
    double m_LastMoveTime = 0.0;
    bool m_DetectCollisions = true;
    bool m_EnableOverlapRecovery = true;
};
