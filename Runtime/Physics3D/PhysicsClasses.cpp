/*
 * Ties rigid bodies and colliders to PhysX actors and shapes, applies forces to them, and
 * registers the module's classes and interface. A Rigidbody owns a dynamic actor and has the
 * colliders on its game object add their shapes to it; a collider without a body makes a static
 * actor of its own. Scale goes into the shape sizes, since actor poses hold just position and
 * rotation. Both sides remember the scene generation they were built under and leave PhysX objects
 * of another generation untouched. Activation builds these objects, while deactivation and
 * destruction tear them down before the base class runs.
 */
#include "Runtime/Physics3D/PhysicsClasses.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Utilities/ModuleInterfaces.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PhysicsReports.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PhysicsReports.h"
#include "Runtime/Physics3D/PhysicsModuleInterface.h"

// Binary search by pointer value, which works only while m_IgnoredColliders stays sorted.
// SetIgnoreCollisionWith keeps that order, so nothing may simply be appended to the list.
bool Collider::IsIgnoringCollisionWith(const Collider* other) const
{
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), other);
}

// Changes this collider's list and not the other's, so the relation is one-sided unless the caller
// makes both calls. Repeating a call has no further effect, and a collider can't be set to ignore
// itself.
void Collider::SetIgnoreCollisionWith(Collider* other, bool ignore)
{
    if (other == this)
        return;
    // One search gives both the membership test and the insertion point that keeps the list sorted
    // and free of duplicates.
    auto it = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), other);
    const bool present = it != m_IgnoredColliders.end() && *it == other;
    if (ignore && !present)
        m_IgnoredColliders.insert(it, other);
    else if (!ignore && present)
        m_IgnoredColliders.erase(it);
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)
SORVI_IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)
SORVI_IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)

namespace
{
// Lower limits for shape sizes. PhysX geometry needs positive dimensions, so a zero scale or size
// would otherwise make shape creation fail.
constexpr float kMinimumBoxHalfExtent = 1.1920929e-7f; // 2^-23
constexpr float kMinimumRoundSize = 0.00001f;

// Without a transform the scale is one on each axis, so sizes stay as authored.
Vector3f LossyScaleOf(const Component& component)
{
    const Transform* transform = component.GetTransform();
    return transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
}

Vector3f WorldPointOf(const Component& component, const Vector3f& local)
{
    const Transform* transform = component.GetTransform();
    return transform != nullptr ? transform->TransformPoint(local) : local;
}

// Axis 0 is x and 1 is y; any other value reads z, so callers keep the index within 0 to 2.
float Component3(const Vector3f& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

PxVec3 ToKit(const Vector3f& v)
{
    return PxVec3(v.x, v.y, v.z);
}

PxQuat ToKit(const Quaternionf& q)
{
    return PxQuat(q.x, q.y, q.z, q.w);
}

// The pose has no room for scale. The ComputeScaled functions of the colliders apply it to the
// shape's dimensions instead.
PxTransform TransformPose(const Transform& transform)
{
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    return PxTransform(ToKit(position), ToKit(rotation));
}

// Fetches the first material PhysX holds, by asking for one entry from index 0. Null means that
// there is no physics object or no material yet, and Collider::Create then makes no shape.
PxMaterial* KitMaterialZero()
{
    PxPhysics* physics = GetPhysicsObject();
    PxMaterial* material = nullptr;
    if (physics == nullptr || physics->getMaterials(&material, 1, 0) != 1)
        return nullptr;
    return material;
}

// Also requires a physics scene, so components woken before the scene exists build nothing at that
// point.
bool IsActiveInScene(const Component& component)
{
    GameObject* gameObject = component.GetGameObject();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy() && GetPhysicsScene() != nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// Rigidbody

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

Rigidbody::~Rigidbody() = default;

void Rigidbody::Reset()
{
    Super::Reset();
    m_Mass = 1.0f;
    m_Drag = 0.0f;
    m_AngularDrag = 0.05f;
    m_UseGravity = true;
    m_IsKinematic = false;
    m_Interpolate = 0;
    m_Constraints = 0;
    m_CollisionDetection = 0;
}

// The negated comparison also catches NaN, which a plain "less than" test would let through. Zero
// and negative masses are raised to the same minimum.
void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    if (!(m_Mass > 1e-7f))
        m_Mass = 1e-7f;
}

template <class TransferFunction> void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The order of the fields below is part of the serialized layout for streams that are read by
    // position.
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // Pads the stream after the flags, so that m_Constraints starts at an aligned offset.
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

void Rigidbody::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // Waking again with an actor in place keeps that actor, so its motion isn't lost.
    if (m_Actor == nullptr && IsActiveInScene(*this))
        Create();
}

void Rigidbody::Deactivate(DeactivateMode mode)
{
    // Released while the component is still whole, before the base class tears down its part.
    ReleaseActor();
    Super::Deactivate(mode);
}

void Rigidbody::BeforeDestroy()
{
    ReleaseActor();
    Super::BeforeDestroy();
}

// Builds the actor in a fixed order: the actor itself, its settings, the colliders' shapes, the
// mass, and last its entry into the scene. Any earlier actor is released first, so the method can
// be called again to rebuild. On an early return the body is left without an actor, and the force
// methods then do nothing.
void Rigidbody::Create()
{
    ReleaseActor();
    PxPhysics* physics = GetPhysicsObject();
    PxScene* scene = GetPhysicsScene();
    const Transform* transform = GetTransform();
    if (physics == nullptr || scene == nullptr || transform == nullptr)
        return;
    m_Actor = physics->createRigidDynamic(TransformPose(*transform));
    if (m_Actor == nullptr)
        return;
    // Recorded so that ReleaseActor can tell whether this actor still belongs to the current scene
    // generation.
    m_SceneGeneration = GetPhysicsSceneGeneration();
    m_Actor->userData = this;
    m_Actor->setLinearDamping(m_Drag);
    m_Actor->setAngularDamping(m_AngularDrag);
    // The PhysX flag disables gravity, hence the negation.
    m_Actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
    m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, m_IsKinematic);
    // Without a manager the actor keeps PhysX's own sleep and solver defaults.
    if (const PhysicsManager* manager = GetPhysicsManager())
    {
        m_Actor->setSleepThreshold(manager->GetSleepThreshold());
        m_Actor->setSolverIterationCounts(manager->GetDefaultSolverIterations(),
                                          manager->GetDefaultSolverVelocityIterations());
    }
    // m_Actor has to be set before this loop, because Collider::Create returns early when its body
    // has no actor. A collider that had a static actor drops it in its own Cleanup and moves over
    // to this body.
    if (GameObject* gameObject = GetGameObject())
        for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
            if (Collider* collider = ObjectCast<Collider>(gameObject->GetComponentAtIndex(i)))
                collider->Create();
    // Runs after the shapes are attached, as the inertia and centre of mass are worked out from
    // them. The clamp also bounds the mass from above, so 5e9 is passed on as 1e9 while m_Mass
    // keeps its value.
    PxRigidBodyExt::setMassAndUpdateInertia(*m_Actor, std::clamp(m_Mass, 1e-7f, 1e9f));
    // Added last, so the scene receives the body with its shapes and mass already in place.
    scene->addActor(*m_Actor);
}

// Safe to call twice: the second call finds no actor and returns.
void Rigidbody::ReleaseActor()
{
    if (m_Actor == nullptr)
        return;
    // The member is cleared first, so code reached from the loop below sees a body without an
    // actor.
    PxRigidDynamic* actor = m_Actor;
    m_Actor = nullptr;
    // The colliders' shapes go with the actor.
    for (Collider* collider : m_AttachedColliders)
        collider->ForgetShape();
    m_AttachedColliders.clear();
    // An actor from another generation is dropped without being touched. The colliders have
    // forgotten their shapes by now in either case.
    if (m_SceneGeneration != GetPhysicsSceneGeneration())
        return;
    // The scene is null for an actor that was never added, and then it only needs releasing.
    if (PxScene* scene = actor->getScene())
        scene->removeActor(*actor);
    actor->release();
}

namespace
{
bool IsZero(const Vector3f& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Values 0 to 3 are passed on as PhysX modes with the same number. Anything else falls back to
// eFORCE, so -1 and 4 both act as a plain force.
PxForceMode::Enum KitForceMode(int mode)
{
    return mode >= 0 && mode <= 3 ? static_cast<PxForceMode::Enum>(mode) : PxForceMode::eFORCE;
}
} // namespace

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    // PhysX accepts forces only for non-kinematic actors that are in a scene. A zero vector
    // returns before PhysX is called, so an idle ConstantForce can't keep its body from sleeping.
    // The three methods below use the same guard.
    if (m_Actor == nullptr || m_Actor->getScene() == nullptr || m_IsKinematic || IsZero(force))
        return;
    m_Actor->addForce(ToKit(force), KitForceMode(mode));
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    if (m_Actor == nullptr || m_Actor->getScene() == nullptr || m_IsKinematic || IsZero(force))
        return;
    // Turns the vector from the body's axes to world axes with the actor's current rotation. With
    // the body turned 90 degrees about y, a force along local x is applied along world -z.
    m_Actor->addForce(m_Actor->getGlobalPose().q.rotate(ToKit(force)), KitForceMode(mode));
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (m_Actor == nullptr || m_Actor->getScene() == nullptr || m_IsKinematic || IsZero(torque))
        return;
    m_Actor->addTorque(ToKit(torque), KitForceMode(mode));
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (m_Actor == nullptr || m_Actor->getScene() == nullptr || m_IsKinematic || IsZero(torque))
        return;
    // The rotation comes from the actor rather than the Transform, which follows only when
    // WritePoseToTransform is called.
    m_Actor->addTorque(m_Actor->getGlobalPose().q.rotate(ToKit(torque)), KitForceMode(mode));
}

// ---------------------------------------------------------------------------
// ConstantForce

SORVI_IMPLEMENT_OBJECT_SERIALIZE(ConstantForce)

void ConstantForce::Reset()
{
    Super::Reset();
    // With all four vectors at zero, a fresh component passes nothing on to PhysX.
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
    // If the manager has already gone, the node unlinks itself so that it doesn't remain in a
    // list.
    if (BehaviourManager* manager = GetFixedBehaviourManager())
        manager->RemoveBehaviour(m_FixedNode);
    else
        m_FixedNode.Unlink();
}

// Looks the body up on every call instead of keeping a pointer, so a replaced Rigidbody is picked
// up and a removed one leaves nothing dangling. Without a body the error is logged on each call.
void ConstantForce::FixedUpdate()
{
    GameObject* gameObject = GetGameObject();
    Rigidbody* body =
        gameObject != nullptr ? static_cast<Rigidbody*>(gameObject->FindComponentOfType(TypeOf<Rigidbody>())) : nullptr;
    if (body == nullptr)
    {
        ErrorStringObject("ConstantForce requires a Rigidbody component, but non is present.", this);
        return;
    }
    body->AddForce(m_Force);
    body->AddRelativeForce(m_RelativeForce);
    body->AddTorque(m_Torque);
    body->AddRelativeTorque(m_RelativeTorque);
}

// Keeps the list free of duplicates, so ReleaseActor visits each collider once. The list holds
// plain pointers, and Collider::Cleanup takes the collider out again.
void Rigidbody::AttachCollider(Collider* collider)
{
    if (std::find(m_AttachedColliders.begin(), m_AttachedColliders.end(), collider) == m_AttachedColliders.end())
        m_AttachedColliders.push_back(collider);
}

// Does nothing for a collider that is not in the list.
void Rigidbody::DetachCollider(Collider* collider)
{
    m_AttachedColliders.erase(std::remove(m_AttachedColliders.begin(), m_AttachedColliders.end(), collider),
                              m_AttachedColliders.end());
}

// The reverse of TransformPose: copies the simulated position and rotation to the Transform and
// passes no scale. Does nothing while the body has no actor.
void Rigidbody::WritePoseToTransform()
{
    Transform* transform = GetTransform();
    if (m_Actor == nullptr || transform == nullptr)
        return;
    const PxTransform pose = m_Actor->getGlobalPose();
    transform->SetPositionAndRotation(Vector3f(pose.p.x, pose.p.y, pose.p.z),
                                      Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w));
}

// ---------------------------------------------------------------------------
// Collider

void Collider::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // A collider that its Rigidbody has already attached has a shape by now and is not built a
    // second time.
    if (m_Shape == nullptr && IsActiveInScene(*this))
        Create();
}

void Collider::Deactivate(DeactivateMode mode)
{
    // Must come before the base class, so the shape leaves PhysX while the collider can still be
    // reached.
    Cleanup();
    Super::Deactivate(mode);
}

void Collider::BeforeDestroy()
{
    Cleanup();
    Super::BeforeDestroy();
}

void Collider::SetIsTrigger(bool trigger)
{
    // Stored before the early return, so without a live shape the setting is applied by the next
    // Create.
    m_IsTrigger = trigger;
    if (m_Shape == nullptr || m_SceneGeneration != GetPhysicsSceneGeneration())
        return;
    m_Shape->setFlag(PxShapeFlag::eSIMULATION_SHAPE, !trigger);
    m_Shape->setFlag(PxShapeFlag::eTRIGGER_SHAPE, trigger);
}

void Collider::HandledMessagesChanged(uint32_t handledMessages)
{
    Super::HandledMessagesChanged(handledMessages);
    if (m_Shape == nullptr || m_SceneGeneration != GetPhysicsSceneGeneration())
        return;
    PxFilterData data = m_Shape->getSimulationFilterData();
    // Replaces the report flags above bit 8 and keeps the layer in the low byte. With layer 5 and
    // report flags 3 the word is 5 | (3 << 8), which is 773. The other filter words are written
    // back as they were read.
    data.word0 = (data.word0 & 0xFF) | (CollisionReportFlagsFor(handledMessages) << 8);
    m_Shape->setSimulationFilterData(data);
}

// Places the shape on the body's actor if the game object has a Rigidbody, otherwise on a new
// static actor. Rigidbody::Create calls it for each collider on the object, so it may run on a
// collider that already has a shape; Cleanup takes that one away first.
void Collider::Create()
{
    Cleanup();
    GameObject* gameObject = GetGameObject();
    const Transform* transform = GetTransform();
    PxMaterial* material = KitMaterialZero();
    PxPhysics* physics = GetPhysicsObject();
    PxScene* scene = GetPhysicsScene();
    // The physics pointer needs no test of its own, because KitMaterialZero returns null without a
    // physics object.
    if (gameObject == nullptr || transform == nullptr || material == nullptr || scene == nullptr)
        return;
    Rigidbody* body = static_cast<Rigidbody*>(gameObject->FindComponentOfType(TypeOf<Rigidbody>()));
    // A body still being made attaches this collider itself.
    if (body != nullptr && body->GetActor() == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    // TransformPoint applies scale, rotation and position to the centre. The shape's own rotation
    // comes first and the object's after it, so the order of the product matters.
    const PxTransform world(ToKit(transform->TransformPoint(GetLocalCenter())),
                            ToKit(rotation) * ToKit(GetShapeRotation()));
    PxRigidActor* actor = body != nullptr ? static_cast<PxRigidActor*>(body->GetActor()) : nullptr;
    PxTransform local;
    if (actor != nullptr)
    {
        // Expresses the world pose in the actor's frame. For an unrotated actor at (0, 2, 0) and a
        // shape centre at (0, 3, 0) this gives (0, 1, 0).
        local = actor->getGlobalPose().getInverse() * world;
    }
    else
    {
        m_StaticActor = physics->createRigidStatic(world);
        actor = m_StaticActor;
    }
    if (actor == nullptr)
        return;
    m_SceneGeneration = GetPhysicsSceneGeneration();
    m_Shape = CreatePrimitiveShape(*actor, *material, local);
    // A shape on a body is entered in the body's list, so ReleaseActor can tell this collider when
    // the shape goes. A static shape has no such owner, and m_Body stays null.
    if (m_Shape != nullptr && m_StaticActor == nullptr)
    {
        m_Body = body;
        body->AttachCollider(this);
    }
    if (m_Shape != nullptr)
    {
        if (m_IsTrigger)
        {
            // PhysX does not allow a shape to be both simulated and a trigger, so the simulation
            // flag is cleared before the trigger flag is set.
            m_Shape->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
            m_Shape->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
        }
        // Leads from a PhysX shape back to its collider.
        m_Shape->userData = this;
        PxFilterData data;
        // Must keep the layout that HandledMessagesChanged relies on: layer in the low 8 bits,
        // report flags above them.
        data.word0 = (gameObject->GetLayer() & 0xFF) | (CollisionReportFlagsFor(gameObject->GetHandledMessages()) << 8);
        WriteColliderToFilterData(data, this);
        // Tells shapes on a body (2) from static ones (1).
        data.word2 = body != nullptr ? 2u : 1u;
        m_Shape->setSimulationFilterData(data);
        if (const PhysicsManager* manager = GetPhysicsManager())
            m_Shape->setContactOffset(manager->GetDefaultContactOffset());
    }
    // The static actor enters the scene after its shape is set up. A body's actor is added by
    // Rigidbody::Create instead.
    if (m_StaticActor != nullptr)
        scene->addActor(*m_StaticActor);
}

// Undoes Create from whatever state it reached, and does nothing much on a collider that has no
// shape.
void Collider::Cleanup()
{
    // The members are moved to locals and cleared before any call goes out, so code reached from
    // here finds a collider without a shape.
    PxShape* shape = m_Shape;
    PxRigidActor* staticActor = m_StaticActor;
    Rigidbody* body = m_Body;
    m_Shape = nullptr;
    m_StaticActor = nullptr;
    m_Body = nullptr;
    if (body != nullptr)
        body->DetachCollider(this);
    // Trigger pairs are dropped even when the generation has changed, since they are kept by the
    // manager and refer to this collider.
    if (shape != nullptr)
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->RemoveTriggerPairsOfCollider(this);
    // From here on PhysX objects are used, which is allowed only if they belong to the current
    // generation.
    if (m_SceneGeneration != GetPhysicsSceneGeneration())
        return;
    if (staticActor != nullptr)
    {
        if (PxScene* scene = staticActor->getScene())
            scene->removeActor(*staticActor);
        // The shape was created on this actor and goes with it, so there is no separate detach.
        staticActor->release();
        return;
    }
    // A shape on a body that is still alive leaves it.
    if (shape != nullptr)
        if (PxRigidActor* actor = shape->getActor())
            actor->detachShape(*shape);
}

// ---------------------------------------------------------------------------
// Primitive colliders

PxShape* BoxCollider::CreatePrimitiveShape(PxRigidActor& actor, const PxMaterial& material, const PxTransform& pose)
{
    // The factor of one on each axis leaves the transform's scale as the only scaling.
    return actor.createShape(PxBoxGeometry(ToKit(ComputeScaledHalfExtents(Vector3f(1, 1, 1)))), material, pose);
}

PxShape* SphereCollider::CreatePrimitiveShape(PxRigidActor& actor, const PxMaterial& material, const PxTransform& pose)
{
    return actor.createShape(PxSphereGeometry(ComputeScaledRadius(Vector3f(1, 1, 1))), material, pose);
}

PxShape* CapsuleCollider::CreatePrimitiveShape(PxRigidActor& actor, const PxMaterial& material, const PxTransform& pose)
{
    const RadiusAndLength size = ComputeScaledRadiusAndLength(Vector3f(1, 1, 1));
    // PhysX wants half the length of the straight part, without the round caps.
    return actor.createShape(PxCapsuleGeometry(size.radius, size.length * 0.5f), material, pose);
}

void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
}

template <class TransferFunction> void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Extents start from the current size, so if the transfer leaves them alone the size comes out
    // unchanged. A stored half size of 0.5 becomes a size of 1.
    if (IsTypeTreeReadTransfer<TransferFunction>() && !transfer.IsCurrentVersion())
    {
        // Older data stores half sizes.
        Vector3f extents = m_Size * 0.5f;
        transfer.Transfer(extents, "m_Extents");
        m_Size = extents * 2.0f;
    }
    else
    {
        transfer.Transfer(m_Size, "m_Size");
    }
    transfer.Transfer(m_Center, "m_Center");
}

Vector3f BoxCollider::ComputeScaledHalfExtents(const Vector3f& factor) const
{
    const Vector3f s = LossyScaleOf(*this);
    // With scale (2, 1, -1) and size (1, 1, 1) the raw values are 1, 0.5 and -0.5. Taking absolute
    // values in the loop turns the last into 0.5, so mirrored objects keep a valid box.
    Vector3f h((s.x * factor.x) * m_Size.x * 0.5f, (s.y * factor.y) * m_Size.y * 0.5f,
               (s.z * factor.z) * m_Size.z * 0.5f);
    for (float* c : {&h.x, &h.y, &h.z})
    {
        *c = std::fabs(*c);
        // Written as a negated comparison so that NaN is replaced by the minimum as well as zero.
        if (!(*c > kMinimumBoxHalfExtent))
            *c = kMinimumBoxHalfExtent;
    }
    return h;
}

Vector3f BoxCollider::GetWorldCenter() const
{
    return WorldPointOf(*this, m_Center);
}

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

template <class TransferFunction> void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Center, "m_Center");
}

// A sphere can't stretch, so the largest absolute axis scale counts. Radius 0.5 under scale (1, 3,
// 2) gives 1.5.
float SphereCollider::ComputeScaledRadius(const Vector3f& factor) const
{
    const Vector3f s = LossyScaleOf(*this);
    const float m = std::max({std::fabs(s.x * factor.x), std::fabs(s.y * factor.y), std::fabs(s.z * factor.z)});
    const float r = std::fabs(m_Radius * m);
    return r < kMinimumRoundSize ? kMinimumRoundSize : r;
}

Vector3f SphereCollider::GetWorldCenter() const
{
    return WorldPointOf(*this, m_Center);
}

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

template <class TransferFunction> void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}

// Scales the height along the capsule's axis and the radius by the larger of the other two axes.
// For axis y, scale (1, 2, 3), radius 0.5 and height 2, the height is 4 and the radius 1.5, which
// leaves a straight part of 4 - 3 = 1.
CapsuleCollider::RadiusAndLength CapsuleCollider::ComputeScaledRadiusAndLength(const Vector3f& factor) const
{
    const Vector3f s = LossyScaleOf(*this);
    const Vector3f v(s.x * factor.x, s.y * factor.y, s.z * factor.z);
    const int d = AxisIndex();
    float height = std::fabs(Component3(v, d) * m_Height);
    if (height < kMinimumRoundSize)
        height = kMinimumRoundSize;
    // Keeps its sign: a negative radius clamps below rather than flipping.
    const float radius =
        m_Radius * std::max(std::fabs(Component3(v, (d + 1) % 3)), std::fabs(Component3(v, (d + 2) % 3)));
    // The height includes both caps, so two radii come off. The default radius 0.5 and height 1
    // leave zero, which is raised to the minimum below and gives nearly a sphere.
    const float length = height - 2.0f * radius;
    return {radius < kMinimumRoundSize ? kMinimumRoundSize : radius,
            length < kMinimumRoundSize ? kMinimumRoundSize : length};
}

// PhysX capsules lie along x, so the other axes need a quarter turn: about z for y, and about y
// for z. The sign of the turn makes no difference, as a capsule looks the same from both ends.
Quaternionf CapsuleCollider::GetAxisRotation() const
{
    const float half = 0.70710678f; // sin and cos of 45 degrees
    switch (AxisIndex())
    {
    case 1:
        return Quaternionf(0.0f, 0.0f, -half, half);
    case 2:
        return Quaternionf(0.0f, half, 0.0f, half);
    default:
        return Quaternionf::Identity();
    }
}

Vector3f CapsuleCollider::GetWorldCenter() const
{
    return WorldPointOf(*this, m_Center);
}

void PhysicsInterface::SetCapsuleColliderHeight(Component& collider, float height)
{
    // A component of another type is ignored without an error.
    if (CapsuleCollider* capsule = ObjectCast<CapsuleCollider>(&collider))
        capsule->SetHeight(height);
}

namespace
{
// A single static object, so the pointer handed out by InstallPhysicsInterface stays valid while
// the program runs.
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
    // Clears the pointer only if it is still this module's own, so an interface set by someone
    // else in the meantime stays in place.
    if (GetPhysicsInterface() == &s_PhysicsInterface)
        SetPhysicsInterface(nullptr);
}

// Registers each class with its id and name, leaving other settings at their defaults. Collider
// and Joint are marked abstract and come before the concrete colliders and joints.
void RegisterPhysicsModuleClasses(TypeRegistry& registry)
{
    // Gives the bare bool in the entries below a readable name. The empty string before it is
    // there to reach the fourth member.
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
    // Install and remove are registered as a pair, so the interface set at initialization is taken
    // back at cleanup.
    AddModuleInitializeStep(&InstallPhysicsInterfaceCallback);
    GetModuleCallbacks().cleanup.Register(&RemovePhysicsInterfaceCallback);
}
