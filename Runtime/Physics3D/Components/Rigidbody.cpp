/*
 * Ties a body's stored settings to a PxRigidDynamic actor and keeps the two in step.
 * OnCreatedOrLoaded makes the actor or puts it back through Create, pushes settings and the
 * transform's pose, then lets colliders join; Deactivate and BeforeDestroy undo this. Mass, drag
 * and gravity are kept in members even without an actor, while velocities, pose and sleep
 * threshold live on the actor alone, so their getters return defaults when HasLiveActor fails.
 * Changes to mass, centre, inertia or constraints pass through UpdateMassDistribution, which puts
 * frozen axes back afterwards. Edits of the transform arrive as messages and end in
 * TransformChanged.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/RootMotionData.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Transform/TransformTree.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/VehiclesInterface.h"
#include "Runtime/Physics3D/Components/PhysicsConversions.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Physics3D/PhysicsKitVehicles.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

namespace
{
constexpr float kMinInertia = 1.1920929e-7f; // 2^-23
constexpr uint32_t kChangedScaleOrLoad = kTransformScaleChanged;
// When this bit is in the change mask, TransformChanged leaves a kinematic actor where it is and
// moves just its target.
constexpr uint32_t kKeepKinematicPose = 0x20;

float ClampMass(float mass)
{
    // A NaN passes unchanged; the kit refuses it and keeps its mass.
    return mass < Rigidbody::kMinMass ? Rigidbody::kMinMass : (mass > Rigidbody::kMaxMass ? Rigidbody::kMaxMass : mass);
}

uint32_t ClampIterations(int iterations)
{
    // The clamp comes before the cast: -1 becomes 1 rather than a huge unsigned count, and 300
    // becomes 255, the largest count the kit takes.
    return static_cast<uint32_t>(std::clamp(iterations, 1, 255));
}

// Script force modes to the kit's.
PxForceMode::Enum KitForceMode(int mode)
{
    switch (mode)
    {
    case 1:
        return PxForceMode::eIMPULSE;
    case 2:
        return PxForceMode::eVELOCITY_CHANGE;
    case 5:
        return PxForceMode::eACCELERATION;
    // Mode 0 and any number without a case above are treated as a plain force.
    default:
        return PxForceMode::eFORCE;
    }
}

// Velocity change and acceleration reach the kit as impulse and force of the
// vector times the stored mass.
PxForceMode::Enum ForceForKit(Vector3f& force, int mode, float mass)
{
    const PxForceMode::Enum kit = KitForceMode(mode);
    if (kit != PxForceMode::eVELOCITY_CHANGE && kit != PxForceMode::eACCELERATION)
        return kit;
    force = force * mass;
    return kit == PxForceMode::eVELOCITY_CHANGE ? PxForceMode::eIMPULSE : PxForceMode::eFORCE;
}

bool IsUnitQuaternion(const Quaternionf& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    // A length of 1.005 passes and 1.02 fails. A zero quaternion fails too, so callers can
    // normalise an accepted one without dividing by zero.
    return std::fabs(Magnitude(q) - 1.0f) < 0.01f;
}

PxTransform TransformPose(const Transform& transform)
{
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    return PxTransform(ToKit(position), ToKit(rotation));
}

// The colliders whose shapes sit on the actor.
std::vector<Collider*> CollidersOf(const PxRigidActor& actor)
{
    std::vector<PxShape*> shapes(actor.getNbShapes());
    // getShapes returns how many pointers it wrote, and the resize trims the vector to that count.
    shapes.resize(actor.getShapes(shapes.data(), static_cast<uint32_t>(shapes.size())));
    std::vector<Collider*> colliders;
    for (PxShape* shape : shapes)
        if (Collider* collider = static_cast<Collider*>(shape->userData))
            colliders.push_back(collider);
    return colliders;
}

std::vector<PxShape*> ShapesOf(const PxRigidActor& actor)
{
    std::vector<PxShape*> shapes(actor.getNbShapes());
    shapes.resize(actor.getShapes(shapes.data(), static_cast<uint32_t>(shapes.size())));
    return shapes;
}

void HandleTransformChanged(Object* receiver, int, MessagePayload& data)
{
    static_cast<Rigidbody*>(receiver)->TransformChanged(static_cast<uint32_t>(data.GetInt()));
}

// Walks depth first, a parent before its children, and does not look at whether an object is
// active.
void SendToHierarchy(Transform& transform, const ScriptMessageID& message)
{
    if (GameObject* gameObject = transform.GetGameObject())
        gameObject->SendMessage(message);
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        SendToHierarchy(*transform.GetChild(i), message);
}
} // namespace

Rigidbody::Rigidbody(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode)
{
    // The list node carries a pointer back to its body, so a walk over the depth lists can get
    // from node to Rigidbody.
    m_DepthLink.body = this;
    m_ConcaveColliders.InitSentinel();
}

Rigidbody::~Rigidbody()
{
    // The wheel query results are owned by the body, see SetVehicle. The actor is not touched
    // here; BeforeDestroy has to release it first.
    delete[] m_WheelQueryResults;
    m_DepthLink.RemoveFromList();
    // The colliders outlive this list head, so each node is unlinked before the sentinel's memory
    // goes. Otherwise their links would point into a destroyed body.
    while (m_ConcaveColliders.next != &m_ConcaveColliders)
        m_ConcaveColliders.next->RemoveFromList();
    if (m_Interpolation != nullptr)
    {
        m_Interpolation->RemoveFromList();
        delete m_Interpolation;
    }
}

namespace
{
void HandleAnimatorMove(Object* receiver, int, MessagePayload& data)
{
    if (RootMotionData* motion = data.GetPointer<RootMotionData>())
        static_cast<Rigidbody*>(receiver)->OnAnimatorMove(*motion);
}
} // namespace

void Rigidbody::InitializeClass()
{
    GetMessageDispatchTable().SetMessageHandler(TypeOf<Rigidbody>(), kOnTransformChanged, &HandleTransformChanged,
                                                TypeOf<int>());
    GetMessageDispatchTable().SetMessageHandler(TypeOf<Rigidbody>(), kOnAnimatorMoveBuiltin, &HandleAnimatorMove,
                                                TypeOf<RootMotionData>());
}

// Turns an animation step into body motion and sets didApply, so the same motion is not used
// twice. A kinematic body is placed directly. A dynamic one gets the velocity that covers
// deltaPosition in one frame, which leaves collisions to the simulation.
void Rigidbody::OnAnimatorMove(RootMotionData& motion)
{
    if (m_Actor == nullptr || motion.didApply)
        return;
    if (m_IsKinematic)
    {
        SetPosition(GetPosition() + motion.deltaPosition);
        SetRotation(motion.targetRotation);
        motion.didApply = true;
        return;
    }
    const TimeManager* time = GetTimeManager();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // A zero frame time, as in a paused game, gives a zero wanted velocity instead of a division
    // by zero.
    const float inverse = dt != 0.0f ? 1.0f / dt : 0.0f;
    const Quaternionf rotation = GetRotation();
    const Quaternionf toLocal = Conjugate(rotation);
    const Vector3f current = RotateVectorByQuat(toLocal, GetVelocity());
    Vector3f desired = RotateVectorByQuat(toLocal, motion.deltaPosition * inverse);
    const float w = motion.gravityWeight;
    // The blend is done in the body's own frame, on its y axis. With w = 0.25, an animated 4 and a
    // current -8 give 0.75 * 4 + 0.25 * -8 = 1; with w = 1 the body keeps its current fall speed.
    desired.y = (1.0f - w) * desired.y + w * current.y;
    if (GetUseGravity())
        if (const PhysicsManager* manager = GetPhysicsManager())
            AddForce(manager->GetGravity() * -(1.0f - w), 0);
    SetVelocity(RotateVectorByQuat(rotation, desired));
    MoveRotation(motion.targetRotation);
    motion.didApply = true;
}

void Rigidbody::Reset()
{
    Super::Reset();
    m_Mass = 1.0f;
    m_Drag = 0.0f;
    m_AngularDrag = 0.05f;
    const bool gravityWasOff = !m_UseGravity;
    m_UseGravity = true;
    m_IsKinematic = false;
    m_Interpolate = kInterpolateNone;
    m_Constraints = 0;
    m_CollisionDetection = m_AppliedCollisionDetection = 0;
    if (!HasLiveActor())
        return;
    // The kinematic flag goes first, because UpdateMassDistribution reads it from the actor and
    // would set just the mass on a kinematic one.
    SetActorKinematic(false);
    if (m_AutoInertia || m_AutoCenterOfMass)
        UpdateMassDistribution();
    else
        SetKitMass(m_Mass);
    m_Actor->setAngularDamping(m_AngularDrag);
    m_Actor->setLinearDamping(m_Drag);
    m_Actor->wakeUp();
    m_Actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, false);
    if (gravityWasOff)
        m_Actor->wakeUp();
    m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, false);
    UpdateInterpolationRecord();
}

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a negated comparison so that a NaN mass is also replaced by the minimum.
    if (!(m_Mass > kMinMass))
        m_Mass = kMinMass;
}

template <class TransferFunction> void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // The one-byte fields above can end off a word boundary; the 32-bit values that follow start
    // on an aligned offset.
    transfer.Align();
    if (IsTypeTreeReadTransfer<TransferFunction>() && !transfer.IsCurrentVersion())
    {
        // The first version froze all three rotation axes or none.
        bool freezeRotation = false;
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        m_Constraints = freezeRotation ? kFreezeRotation : 0;
    }
    else
    {
        transfer.Transfer(m_Constraints, "m_Constraints", 0x400001);
    }
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

// The actor pointer can outlive its scene, so the generation noted in Create is compared with the
// current one. The test does not read through the pointer, which makes it usable on a stale one.
// Code that touches the actor relies on this check.
bool Rigidbody::HasLiveActor() const
{
    return m_Actor != nullptr && m_SceneGeneration == GetPhysicsSceneGeneration();
}

void Rigidbody::SetActorKinematic(bool kinematic)
{
    // The member mirrors the actor's flag, so changes of the flag should go through here to keep
    // the two equal.
    m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, kinematic);
    m_ActorKinematic = kinematic;
}

void Rigidbody::SetKitMass(float mass)
{
    {
        // The context covers the kit call alone; its scope ends before the vehicle is told.
        PhysicsReportContext context(this);
        m_Actor->setMass(ClampMass(mass));
    }
    NotifyVehicle();
}

// Takes ownership of the results array and frees the previous one. Passing the same array again
// keeps it, so a vehicle or index can be changed without losing the buffer.
void Rigidbody::SetVehicle(PxVehicleNoDrive* vehicle, PxWheelQueryResult* results, int32_t index)
{
    if (results != m_WheelQueryResults)
        delete[] m_WheelQueryResults;
    m_Vehicle = vehicle;
    m_WheelQueryResults = results;
    m_VehicleIndex = index;
}

void Rigidbody::NotifyVehicle()
{
    VehiclesInterface* vehicles = GetVehiclesInterface();
    if (vehicles == nullptr || m_Vehicle == nullptr)
        return;
    // The wheels' sprung masses are shares of the body's mass and go stale when it changes, so
    // mass changes have to end here.
    vehicles->UpdateSprungMasses(*m_Vehicle, m_Mass);
    vehicles->MarkVehicleDirty(m_VehicleIndex);
}

// Brings the actor into the wanted state: a stale pointer is dropped, an existing actor is added
// to or removed from the scene, and a missing one is built from the stored settings. An inactive
// body still gets an actor, just outside the scene.
void Rigidbody::Create(bool active)
{
    if (m_Actor != nullptr && !HasLiveActor())
    {
        // The actor went with an earlier scene.
        m_Actor = nullptr;
        m_InWorld = false;
    }
    PxScene* scene = GetPhysicsScene();
    if (m_Actor != nullptr)
    {
        // m_InWorld follows scene membership, so a repeated call does nothing. Going active
        // without a scene leaves it false, and a later call tries again.
        if (active == m_InWorld)
            return;
        if (active && scene != nullptr)
            scene->addActor(*m_Actor);
        else if (!active && m_Actor->getScene() != nullptr)
            m_Actor->getScene()->removeActor(*m_Actor);
        m_InWorld = active && scene != nullptr;
        // Shapes may have joined, or the object's scripts changed, while the actor was out of the
        // scene, so the contact flags are written afresh.
        if (m_InWorld)
            if (GameObject* gameObject = GetGameObject())
                HandledMessagesChanged(gameObject->GetHandledMessages());
        UpdateInterpolationRecord();
        return;
    }
    PxPhysics* physics = GetPhysicsObject();
    if (physics == nullptr || scene == nullptr)
        return;
    // The actor starts at the origin without rotation; for an active object OnCreatedOrLoaded then
    // gives it the transform's pose.
    PxRigidDynamic* actor = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
    if (actor == nullptr)
        return;
    m_Actor = actor;
    m_SceneGeneration = GetPhysicsSceneGeneration();
    // Lets code that gets an actor from the kit find its Rigidbody.
    actor->userData = this;
    if (const PhysicsManager* manager = GetPhysicsManager())
    {
        actor->setSolverIterationCounts(ClampIterations(manager->GetDefaultSolverIterations()),
                                        ClampIterations(manager->GetDefaultSolverVelocityIterations()));
        actor->setSleepThreshold(manager->GetSleepThreshold());
    }
    // There are no shapes yet to derive inertia from, so the tensor starts at one on each axis.
    // UpdateMassDistribution replaces it once a dynamic body with automatic inertia has solid
    // shapes.
    actor->setMassSpaceInertiaTensor(PxVec3(1, 1, 1));
    SetKitMass(m_Mass);
    actor->setLinearDamping(m_Drag);
    actor->setAngularDamping(m_AngularDrag);
    actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
    SetActorKinematic(m_IsKinematic);
    m_InWorld = active;
    if (active)
    {
        scene->addActor(*actor);
        if (GameObject* gameObject = GetGameObject())
            HandledMessagesChanged(gameObject->GetHandledMessages());
    }
    UpdateInterpolationRecord();
}

// Detaches the colliders and then frees the actor. With reattach, the same colliders are created
// again at the end, and skip is handed to them as the body to leave out. Without it they stay
// without shapes.
void Rigidbody::ReleaseActor(bool reattach, const Rigidbody* skip)
{
    if (m_Actor == nullptr)
        return;
    PxRigidDynamic* actor = m_Actor;
    // Read before m_Actor is cleared, since the answer depends on it. An actor from an earlier
    // scene is already gone, so it is neither asked for shapes nor released.
    const bool live = HasLiveActor();
    std::vector<Collider*> colliders;
    if (live)
        colliders = CollidersOf(*actor);
    // The wheels leave the vehicle (the last one frees it) before its actor goes.
    if (VehiclesInterface* vehicles = GetVehiclesInterface(); vehicles != nullptr && m_Vehicle != nullptr)
    {
        // The wheels are gathered before any is cleaned up, because the last Cleanup frees the
        // vehicle this loop reads.
        std::vector<Collider*> wheels;
        for (uint32_t i = 0; i < m_Vehicle->getNbWheels(); ++i)
            if (Collider* wheel = vehicles->GetWheelCollider(*m_Vehicle, i))
                wheels.push_back(wheel);
        for (Collider* wheel : wheels)
            wheel->Cleanup();
        colliders.insert(colliders.end(), wheels.begin(), wheels.end());
    }
    for (Collider* collider : colliders)
        collider->Cleanup();
    // From here on HasLiveActor is false, so code reached through CreateIfActive sees a body
    // without an actor.
    m_Actor = nullptr;
    if (live)
    {
        // The second argument wakes bodies that were touching this one, so a sleeping stack
        // resting on it starts to fall.
        if (m_InWorld && actor->getScene() != nullptr)
            actor->getScene()->removeActor(*actor, true);
        actor->release();
    }
    m_InWorld = false;
    if (reattach)
        for (Collider* collider : colliders)
            collider->CreateIfActive(skip);
    UpdateInterpolationRecord();
    // The setters for these two modes return early when the new value equals the applied copy, so
    // the copies are brought level with the stored values once the shapes are gone.
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_AppliedDetectCollisions = m_DetectCollisions;
    m_DepthLink.RemoveFromList();
}

// Pushes the stored settings to an actor that may predate them, for instance after a load into an
// existing body. The caller has to make sure the actor is live.
void Rigidbody::ApplySettingsToActor()
{
    SetActorKinematic(m_IsKinematic);
    SetKitMass(m_Mass);
    m_Actor->setLinearDamping(m_Drag);
    m_Actor->setAngularDamping(m_AngularDrag);
    m_Actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
    // Continuous detection is switched on for modes 1 and 2; other modes leave this flag off.
    m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, m_CollisionDetection == 1 || m_CollisionDetection == 2);
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_AppliedDetectCollisions = m_DetectCollisions;
}

void Rigidbody::TakePoseFromTransform()
{
    const Transform* transform = GetTransform();
    if (transform == nullptr || !HasLiveActor())
        return;
    const PxTransform pose = TransformPose(*transform);
    // A pose with a non-finite number or a rotation that is not unit length would be refused by
    // the kit, so the actor keeps its old one.
    if (!pose.isValid())
        return;
    if (m_IsKinematic && m_InWorld)
    {
        // The target is set along with the pose, so the next step has no leftover distance to
        // travel and the body does not pick up a velocity from being placed.
        m_Actor->setKinematicTarget(pose);
        SetPoseFlag(true);
    }
    m_Actor->setGlobalPose(pose, true);
}

// The order matters: the actor must exist before settings and pose can reach it, and it must stand
// at its pose before colliders are told to attach.
void Rigidbody::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    GameObject* gameObject = GetGameObject();
    const bool active = gameObject != nullptr && gameObject->IsActiveInHierarchy();
    Create(active);
    if (HasLiveActor() && (awakeMode & 1) == 0)
        ApplySettingsToActor();
    UpdateInterpolationRecord();
    if (active)
        TakePoseFromTransform();
    if (!m_IsKinematic)
        SetPoseFlag(false);
    // A body that joins colliders made before it (activation, or added to a
    // game object at run time) takes them over.
    const bool loaded = (awakeMode & kAwakeModeLoaded) == kAwakeModeLoaded;
    if (active && ((awakeMode & kAwakeModeActivated) != 0 || !loaded))
        if (Transform* transform = GetTransform())
            SendToHierarchy(*transform, kForceRecreateCollider);
    // Done last, because a body enters the depth list only when it is in the world, which Create
    // has settled by now.
    EnterDepthList();
}

void Rigidbody::EnterDepthList()
{
    PhysicsManager* manager = GetPhysicsManager();
    const Transform* transform = GetTransform();
    if (manager == nullptr || transform == nullptr || !IsInWorld())
        return;
    manager->SetRigidbodyDepth(transform->GetDepth(), m_DepthLink);
}

void Rigidbody::Deactivate(DeactivateMode mode)
{
    // The pairs refer to this body, so they go before its actor leaves the scene or is released.
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->RemoveTriggerPairsOfRigidbody(this);
    // A body taken off its game object hands its colliders on (to a body
    // further up, or to static actors of their own).
    if (mode == 1)
        ReleaseActor(true, this);
    else if (mode != 2)
        Create(false);
    m_DepthLink.RemoveFromList();
    Super::Deactivate(mode);
}

void Rigidbody::BeforeDestroy()
{
    ReleaseActor(false);
    Super::BeforeDestroy();
}

// Writes the contact events the scripts listen for into the filter data of the shapes, where the
// kit's filtering reads them. Without this a script gaining or losing a collision handler would
// have no effect on existing shapes.
void Rigidbody::HandledMessagesChanged(uint32_t handledMessages)
{
    Super::HandledMessagesChanged(handledMessages);
    if (!HasLiveActor())
        return;
    const uint32_t pairFlags = Collider::ContactPairFlagsForMessages(handledMessages);
    if ((handledMessages & kOnTriggerStay.GetMaskBit()) != 0)
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->PromoteTriggerPairsOfRigidbody(this);
    // In batches of eight shapes.
    PxShape* batch[8];
    const uint32_t count = m_Actor->getNbShapes();
    for (uint32_t start = 0; start < count; start += 8)
    {
        // The third argument is the first index to fetch. With 10 shapes the first round gets 8
        // and the second, from index 8, gets 2.
        const uint32_t got = m_Actor->getShapes(batch, 8, start);
        for (uint32_t i = 0; i < got; ++i)
        {
            PxFilterData data = batch[i]->getSimulationFilterData();
            // The low byte holds other data and is kept; the message flags replace the bits above
            // it. With word0 0x1203 and flags 0x45 the result is 0x4503.
            data.word0 = (data.word0 & 0xFF) | (pairFlags << 8);
            batch[i]->setSimulationFilterData(data);
        }
    }
}

void Rigidbody::UpdateMassDistribution()
{
    UpdateMassDistributionOfShapes();
    if (HasLiveActor())
        NotifyVehicle();
}

// Recomputes centre of mass and inertia from the shapes, leaving alone whichever of the two a
// script has set by hand.
void Rigidbody::UpdateMassDistributionOfShapes()
{
    if (!HasLiveActor())
        return;
    if (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC)
    {
        // A kinematic body is not moved by forces, so its mass is enough; centre and tensor are
        // worked out when SetIsKinematic makes it dynamic.
        SetKitMass(m_Mass);
        return;
    }
    if (!m_AutoInertia && !m_AutoCenterOfMass)
        return;
    bool solid = false;
    // Triggers have no substance and do not count. One solid shape is enough to take the computed
    // path below.
    for (PxShape* shape : ShapesOf(*m_Actor))
        solid = solid || (shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) == 0;
    if (solid)
    {
        // Saved first, because the call below overwrites both the mass frame and the tensor. A
        // centre set by hand is passed in, so that the inertia is taken about that point.
        const PxTransform frame = m_Actor->getCMassLocalPose();
        const PxVec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        {
            PhysicsReportContext context(this);
            PxRigidBodyExt::setMassAndUpdateInertia(*m_Actor, ClampMass(m_Mass),
                                                    m_AutoCenterOfMass ? nullptr : &frame.p);
        }
        if (!m_AutoInertia)
        {
            // With inertia set by hand, the tensor and the axes it refers to are restored
            // together; a tensor under another rotation would describe a different body.
            m_Actor->setCMassLocalPose(PxTransform(m_Actor->getCMassLocalPose().p, frame.q));
            m_Actor->setMassSpaceInertiaTensor(inertia);
        }
    }
    else
    {
        // Without solid shapes nothing can be computed, so the automatic parts fall back to the
        // actor's origin and a unit tensor.
        if (m_AutoCenterOfMass)
            m_Actor->setCMassLocalPose(PxTransform(PxVec3(0, 0, 0), m_Actor->getCMassLocalPose().q));
        if (m_AutoInertia)
        {
            SetKitMass(m_Mass);
            m_Actor->setMassSpaceInertiaTensor(PxVec3(1, 1, 1));
        }
    }
    // This runs last, since the recomputed tensor has lost the zeros that hold frozen rotation
    // axes.
    if (m_Constraints != 0)
        ApplyConstraints();
}

// Enforces frozen axes by comparing the actor with the transform, which supplies the position to
// hold. Frozen position axes are set back to it and lose their velocity; frozen rotation axes get
// a zero inertia, which the kit reads as infinite.
void Rigidbody::ApplyConstraints()
{
    const Transform* transform = GetTransform();
    if (!HasLiveActor() || transform == nullptr)
        return;
    const PxTransform frame = m_Actor->getCMassLocalPose();
    const PxTransform previous = TransformPose(*transform);
    // Positions are compared at the centre of mass, not the actor's origin, because a body turns
    // about its centre and its origin may rightly move with that turn.
    const PxVec3 previousCenter = previous.transform(frame.p);
    const PxTransform pose = m_Actor->getGlobalPose();
    PxVec3 center = pose.transform(frame.p);
    const bool kinematic = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    if ((m_Constraints & kFreezePosition) != 0)
    {
        PxVec3 velocity = m_Actor->getLinearVelocity();
        const int bits[3] = {kFreezePositionX, kFreezePositionY, kFreezePositionZ};
        float* centerAxes[3] = {&center.x, &center.y, &center.z};
        float* velocityAxes[3] = {&velocity.x, &velocity.y, &velocity.z};
        const float previousAxes[3] = {previousCenter.x, previousCenter.y, previousCenter.z};
        // With Y frozen, a transform centre at y = 2 and an actor centre at y = 1.9 give a
        // corrected centre at y = 2 and a y velocity of 0, while x and z keep their simulated
        // values.
        for (int axis = 0; axis < 3; ++axis)
            if ((m_Constraints & bits[axis]) != 0)
            {
                *centerAxes[axis] = previousAxes[axis];
                *velocityAxes[axis] = 0.0f;
            }
        // The kit refuses velocities on a kinematic actor. The false keeps a sleeping body asleep.
        if (!kinematic)
            m_Actor->setLinearVelocity(velocity, false);
    }
    if ((m_Constraints & kFreezeRotation) != 0)
    {
        // The tensor is diagonal only in the mass frame, so the angular velocity is turned into
        // that frame, edited per axis there and turned back.
        const PxQuat massFrame = pose.q * frame.q;
        PxVec3 angular = massFrame.rotateInv(m_Actor->getAngularVelocity());
        PxVec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        const int bits[3] = {kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ};
        float* angularAxes[3] = {&angular.x, &angular.y, &angular.z};
        float* inertiaAxes[3] = {&inertia.x, &inertia.y, &inertia.z};
        bool changed = false;
        // An axis whose inertia is already zero is skipped, so a repeated call does not write the
        // tensor or wake the body again.
        for (int axis = 0; axis < 3; ++axis)
            if ((m_Constraints & bits[axis]) != 0 && *inertiaAxes[axis] > 0.0f)
            {
                *angularAxes[axis] = 0.0f;
                *inertiaAxes[axis] = 0.0f;
                changed = true;
            }
        if (changed)
        {
            m_Actor->setMassSpaceInertiaTensor(inertia);
            if (!kinematic)
                m_Actor->setAngularVelocity(massFrame.rotate(angular), true);
        }
    }
    // The rotation stays; the mass frame origin moves onto the corrected centre.
    const PxVec3 position = center - pose.q.rotate(frame.p);
    m_Actor->setGlobalPose(PxTransform(position, pose.q), false);
}

// Makes or deletes the interpolation record so that it exists just while interpolation is on, the
// body is in the world and a manager is there. Call it after a change to any of these. The body
// owns the record, and the manager's list links to it.
void Rigidbody::UpdateInterpolationRecord()
{
    PhysicsManager* manager = GetPhysicsManager();
    const bool wanted = m_Interpolate != kInterpolateNone && IsInWorld() && manager != nullptr;
    if (wanted && m_Interpolation == nullptr)
    {
        m_Interpolation = new RigidbodyInterpolation();
        m_Interpolation->body = this;
        manager->AddInterpolationRecord(*m_Interpolation);
    }
    else if (!wanted && m_Interpolation != nullptr)
    {
        m_Interpolation->RemoveFromList();
        delete m_Interpolation;
        m_Interpolation = nullptr;
    }
}

void Rigidbody::SetSkipFlag()
{
    if (m_Interpolation != nullptr)
        m_Interpolation->skip = true;
}

void Rigidbody::WakeUpActor()
{
    // The kit allows waking only a dynamic actor that is in a scene, so the other cases are
    // filtered out before the call.
    if (HasLiveActor() && m_Actor->getScene() != nullptr &&
        (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0 && m_Actor->isSleeping())
        m_Actor->wakeUp();
}

void Rigidbody::TransformChanged(uint32_t changeMask)
{
    const Transform* transform = GetTransform();
    if (!HasLiveActor() || transform == nullptr)
        return;
    const bool kinematic = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    const PhysicsManager* manager = GetPhysicsManager();
    // An awake dynamic body ignores transform edits while the manager's subscription is off, since
    // the simulation owns its pose then. A kinematic or sleeping body takes them regardless.
    if (!kinematic && manager != nullptr && !manager->GetColliderTransformSubscription() && !m_Actor->isSleeping())
        return;
    // A new parent can change the depth in the hierarchy, so the body is filed again under its
    // current depth.
    if ((changeMask & kTransformParentChanged) != 0)
        EnterDepthList();
    const bool position = (changeMask & kTransformPositionChanged) != 0;
    const bool rotation = (changeMask & kTransformRotationChanged) != 0;
    // A scale change, or position and rotation together, takes the whole transform pose. Otherwise
    // just the changed half is taken, and the actor's simulated other half is kept.
    const bool whole = (position && rotation) || (changeMask & kChangedScaleOrLoad) != 0;
    PxTransform pose = m_Actor->getGlobalPose();
    const PxTransform world = TransformPose(*transform);
    if (whole)
        pose = world;
    else if (rotation)
        pose.q = world.q;
    else if (position)
        pose.p = world.p;
    else
        return;
    if (!pose.isValid())
        return;
    if (kinematic)
    {
        if ((changeMask & kKeepKinematicPose) == 0)
            m_Actor->setGlobalPose(pose, true);
        if (m_InWorld)
        {
            PxTransform target;
            // A target already set for the next step is the starting point, so a position edit
            // keeps a rotation that MoveRotation asked for.
            if (!m_Actor->getKinematicTarget(target))
                target = m_Actor->getGlobalPose();
            if (whole)
                target = pose;
            else if (rotation)
                target.q = pose.q;
            else
                target.p = pose.p;
            m_Actor->setKinematicTarget(target);
        }
        SetPoseFlag(true);
        return;
    }
    m_Actor->setGlobalPose(pose, true);
    SetSkipFlag();
}

// ---- settings -------------------------------------------------------------------

void Rigidbody::SetMass(float mass)
{
    // Stored even without an actor, because Create reads it when it builds one.
    m_Mass = ClampMass(mass);
    if (!HasLiveActor())
        return;
    // Inertia grows with mass, so an automatic tensor has to be recomputed. A tensor set by hand
    // stays as it is.
    if (m_AutoInertia)
        UpdateMassDistribution();
    else
        SetKitMass(m_Mass);
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (HasLiveActor())
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (HasLiveActor())
        m_Actor->setAngularDamping(drag);
}

bool Rigidbody::GetUseGravity() const
{
    if (!HasLiveActor())
        return m_UseGravity;
    return (m_Actor->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY) == 0;
}

void Rigidbody::SetUseGravity(bool use)
{
    m_UseGravity = use;
    if (!HasLiveActor())
        return;
    // The flag is read before it changes: only going from off to on wakes the body, as a sleeping
    // one would otherwise hang in the air.
    if (use && (m_Actor->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY) != 0)
        WakeUpActor();
    m_Actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !use);
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (!HasLiveActor())
        return;
    const bool current = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    // Compared with the actor's flag, not the member, so an actor that already agrees skips the
    // costly rebuild below.
    if (current == kinematic)
        return;
    SetActorKinematic(kinematic);
    UpdateInterpolationRecord();
    // Follows the flag change, since this step takes a different path for a kinematic actor.
    UpdateMassDistribution();
    SetPoseFlag(false);
    // Concave colliders have a shape only on a kinematic body.
    std::vector<MeshCollider*> concave;
    // The links are copied to a vector first, because creating a collider again may change the
    // list being walked.
    for (ListNode* node = m_ConcaveColliders.next; node != &m_ConcaveColliders; node = node->next)
        concave.push_back(static_cast<MeshColliderLink*>(node)->collider);
    for (MeshCollider* collider : concave)
        collider->Create(nullptr);
    const bool nowKinematic = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    if (!nowKinematic && m_Actor->getScene() != nullptr &&
        (m_Actor->getActorFlags() & PxActorFlag::eDISABLE_SIMULATION) == 0 && m_Actor->isSleeping())
        m_Actor->wakeUp();
}

void Rigidbody::SetInterpolation(uint8_t mode)
{
    m_Interpolate = mode;
    UpdateInterpolationRecord();
}

void Rigidbody::SetConstraints(int32_t constraints)
{
    if (constraints == m_Constraints)
        return;
    // True when at least one frozen axis is released: going from bits 6 to bits 2 leaves 4. The
    // body wakes so it can move along that axis; adding a constraint does not need this.
    if (HasLiveActor() && (m_Constraints & ~constraints) != 0)
        WakeUpActor();
    m_Constraints = constraints;
    // Recomputing brings back the automatic inertia of released axes before the remaining
    // constraints are applied.
    UpdateMassDistribution();
}

void Rigidbody::SetFreezeRotation(bool freeze)
{
    SetConstraints(freeze ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation));
}

void Rigidbody::RecreateShapes()
{
    if (!HasLiveActor())
        return;
    // The loop runs over a copied list, so colliders can drop and replace their shapes on the
    // actor meanwhile.
    for (Collider* collider : CollidersOf(*m_Actor))
        collider->Recreate();
}

void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    RecreateShapes();
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (detect == m_AppliedDetectCollisions)
        return;
    m_DetectCollisions = m_AppliedDetectCollisions = detect;
    RecreateShapes();
}

// ---- velocities and kit values --------------------------------------------------

Vector3f Rigidbody::GetVelocity() const
{
    return HasLiveActor() ? FromKit(m_Actor->getLinearVelocity()) : Vector3f();
}

namespace
{
// The components of the frozen axes zeroed; firstBit is the X axis's bit.
Vector3f WithoutFrozenAxes(const Vector3f& v, int32_t constraints, int32_t firstBit)
{
    // Relies on the Y and Z bits following the X bit directly. With just Y frozen, (3, 4, 5)
    // becomes (3, 0, 5).
    return Vector3f((constraints & firstBit) != 0 ? 0.0f : v.x, (constraints & (firstBit << 1)) != 0 ? 0.0f : v.y,
                    (constraints & (firstBit << 2)) != 0 ? 0.0f : v.z);
}
} // namespace

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (HasLiveActor())
        m_Actor->setLinearVelocity(ToKit(WithoutFrozenAxes(velocity, m_Constraints, kFreezePositionX)), true);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return HasLiveActor() ? FromKit(m_Actor->getAngularVelocity()) : Vector3f();
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (HasLiveActor())
        m_Actor->setAngularVelocity(ToKit(WithoutFrozenAxes(velocity, m_Constraints, kFreezeRotationX)), true);
}

float Rigidbody::GetMaxAngularVelocity() const
{
    return HasLiveActor() ? m_Actor->getMaxAngularVelocity() : 0.0f;
}

void Rigidbody::SetMaxAngularVelocity(float value)
{
    if (HasLiveActor())
        m_Actor->setMaxAngularVelocity(value);
}

float Rigidbody::GetMaxDepenetrationVelocity() const
{
    return HasLiveActor() ? m_Actor->getMaxDepenetrationVelocity() : 0.0f;
}

void Rigidbody::SetMaxDepenetrationVelocity(float value)
{
    if (HasLiveActor())
        m_Actor->setMaxDepenetrationVelocity(value);
}

float Rigidbody::GetSleepThreshold() const
{
    return HasLiveActor() ? m_Actor->getSleepThreshold() : 0.0f;
}

void Rigidbody::SetSleepThreshold(float value)
{
    if (HasLiveActor())
        m_Actor->setSleepThreshold(value);
}

int Rigidbody::GetSolverIterations() const
{
    uint32_t position = 0, velocity = 0;
    if (HasLiveActor())
        m_Actor->getSolverIterationCounts(position, velocity);
    return static_cast<int>(position);
}

void Rigidbody::SetSolverIterations(int iterations)
{
    if (!HasLiveActor())
        return;
    uint32_t position = 0, velocity = 0;
    // The kit sets both counts in one call, so the velocity count is read first and handed back
    // unchanged.
    m_Actor->getSolverIterationCounts(position, velocity);
    m_Actor->setSolverIterationCounts(ClampIterations(iterations), velocity);
}

int Rigidbody::GetSolverVelocityIterations() const
{
    uint32_t position = 0, velocity = 0;
    if (HasLiveActor())
        m_Actor->getSolverIterationCounts(position, velocity);
    return static_cast<int>(velocity);
}

void Rigidbody::SetSolverVelocityIterations(int iterations)
{
    if (!HasLiveActor())
        return;
    uint32_t position = 0, velocity = 0;
    m_Actor->getSolverIterationCounts(position, velocity);
    m_Actor->setSolverIterationCounts(position, ClampIterations(iterations));
}

void Rigidbody::SetDensity(float density)
{
    if (!HasLiveActor())
        return;
    {
        PhysicsReportContext context(this);
        // The kit works out mass and inertia from the volumes of the shapes at this density.
        PxRigidBodyExt::updateMassAndInertia(*m_Actor, density);
    }
    NotifyVehicle();
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return HasLiveActor() ? FromKit(m_Actor->getCMassLocalPose().p) : Vector3f();
}

void Rigidbody::SetCenterOfMass(const Vector3f& center)
{
    if (!HasLiveActor())
        return;
    // The centre is written to the actor before the recompute, which reads it back from there and
    // takes the inertia about it.
    m_Actor->setCMassLocalPose(PxTransform(ToKit(center), m_Actor->getCMassLocalPose().q));
    m_AutoCenterOfMass = false;
    UpdateMassDistribution();
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    if (!HasLiveActor())
        return GetTransform() != nullptr ? GetTransform()->GetPosition() : Vector3f();
    return FromKit(m_Actor->getGlobalPose().transform(m_Actor->getCMassLocalPose().p));
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return HasLiveActor() ? FromKit(m_Actor->getMassSpaceInertiaTensor()) : Vector3f();
}

void Rigidbody::SetInertiaTensor(const Vector3f& inertia)
{
    if (!HasLiveActor())
        return;
    m_AutoInertia = false;
    // The negated test also rejects a NaN component, because comparisons with NaN are false.
    if (!(inertia.x > kMinInertia && inertia.y > kMinInertia && inertia.z > kMinInertia))
    {
        ErrorStringObject("Inertia tensor must be larger then zero in all coordinates.", this);
        return;
    }
    m_Actor->setMassSpaceInertiaTensor(ToKit(inertia));
}

Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    return HasLiveActor() ? FromKit(m_Actor->getCMassLocalPose().q) : Quaternionf::Identity();
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    if (!HasLiveActor())
        return;
    m_AutoInertia = false;
    // Just the rotation of the mass frame changes; the centre of mass keeps its place.
    m_Actor->setCMassLocalPose(PxTransform(m_Actor->getCMassLocalPose().p, ToKit(rotation)));
}

void Rigidbody::ResetCenterOfMass()
{
    m_AutoCenterOfMass = true;
    UpdateMassDistribution();
}

void Rigidbody::ResetInertiaTensor()
{
    m_AutoInertia = true;
    UpdateMassDistribution();
}

// ---- position and rotation ------------------------------------------------------

Vector3f Rigidbody::GetPosition() const
{
    return HasLiveActor() ? FromKit(m_Actor->getGlobalPose().p) : Vector3f();
}

Quaternionf Rigidbody::GetRotation() const
{
    return HasLiveActor() ? FromKit(m_Actor->getGlobalPose().q) : Quaternionf::Identity();
}

// Teleports the body: the actor stands at the new position when the call returns. MovePosition
// differs for a kinematic body, where it sets a target for the next step.
void Rigidbody::SetPosition(const Vector3f& position)
{
    if (!HasLiveActor())
        return;
    PxTransform pose = m_Actor->getGlobalPose();
    pose.p = ToKit(position);
    if (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC)
    {
        if (m_InWorld)
        {
            // The target moves with the pose so both agree on the position. A rotation still
            // waiting in the target is kept; without a target the current rotation is used.
            PxTransform target;
            if (!m_Actor->getKinematicTarget(target))
                target.q = pose.q;
            m_Actor->setKinematicTarget(PxTransform(pose.p, target.q));
        }
        SetPoseFlag(false);
    }
    else
    {
        SetSkipFlag();
    }
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (!HasLiveActor())
        return;
    if (!IsUnitQuaternion(rotation))
    {
        ErrorStringObject("Rotation quaternions must be unit length.", this);
        return;
    }
    // Accepted rotations close to unit length reach the kit normalised: it
    // refuses any other pose.
    PxTransform pose = m_Actor->getGlobalPose();
    pose.q = ToKit(Normalize(rotation));
    if (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC)
    {
        PxTransform target;
        if (!m_Actor->getKinematicTarget(target))
            target.p = pose.p;
        m_Actor->setKinematicTarget(PxTransform(target.p, pose.q));
        SetPoseFlag(false);
    }
    else
    {
        SetSkipFlag();
    }
    m_Actor->setGlobalPose(pose, true);
}

// For a kinematic body this sets a target, and the simulation carries it there in the next step
// with a matching velocity, so it can push others. A dynamic body is placed at once, but unlike
// SetPosition this does not flag its interpolation record.
void Rigidbody::MovePosition(const Vector3f& position)
{
    if (!HasLiveActor())
        return;
    if (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC)
    {
        if (m_InWorld)
        {
            PxTransform target;
            if (!m_Actor->getKinematicTarget(target))
                target = m_Actor->getGlobalPose();
            m_Actor->setKinematicTarget(PxTransform(ToKit(position), target.q));
        }
        SetPoseFlag(false);
        return;
    }
    PxTransform pose = m_Actor->getGlobalPose();
    pose.p = ToKit(position);
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!HasLiveActor())
        return;
    if (!IsUnitQuaternion(rotation))
    {
        ErrorStringObject("Rotation quaternions must be unit length.", this);
        return;
    }
    if (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC)
    {
        PxTransform target;
        if (!m_Actor->getKinematicTarget(target))
            target = m_Actor->getGlobalPose();
        m_Actor->setKinematicTarget(PxTransform(target.p, ToKit(Normalize(rotation))));
        SetPoseFlag(false);
        return;
    }
    m_Actor->setGlobalPose(PxTransform(m_Actor->getGlobalPose().p, ToKit(Normalize(rotation))), true);
}

void Rigidbody::Sleep()
{
    // Putting an actor to sleep is allowed only inside a scene.
    if (HasLiveActor() && m_Actor->getScene() != nullptr)
        m_Actor->putToSleep();
}

bool Rigidbody::IsSleeping() const
{
    // A body without a live actor counts as asleep, since nothing moves it.
    return HasLiveActor() ? m_Actor->isSleeping() : true;
}

void Rigidbody::WakeUp()
{
    WakeUpActor();
}

// ---- forces ---------------------------------------------------------------------

void Rigidbody::AddForceInMode(const Vector3f& force, int mode)
{
    // Uses the actor without a check, so the caller must have made sure it is live, as the other
    // force methods do through TakesForce.
    Vector3f scaled = force;
    const PxForceMode::Enum kit = ForceForKit(scaled, mode, m_Mass);
    m_Actor->addForce(ToKit(scaled), kit);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    if (!TakesForce(force))
        return;
    Vector3f scaled = force;
    const PxForceMode::Enum kit = ForceForKit(scaled, mode, m_Mass);
    // The force acts at the centre of mass, so it pushes without turning the body.
    PxRigidBodyExt::addLocalForceAtLocalPos(*m_Actor, ToKit(scaled), m_Actor->getCMassLocalPose().p, kit);
}

// The mode goes to the kit unscaled. For torque the mass-free modes depend on the inertia tensor,
// which the kit applies itself, and multiplying by mass would give a wrong spin.
void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (TakesForce(torque))
        m_Actor->addTorque(ToKit(torque), KitForceMode(mode));
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (TakesForce(torque))
        m_Actor->addTorque(m_Actor->getGlobalPose().q.rotate(ToKit(torque)), KitForceMode(mode));
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode)
{
    if (!TakesForce(force))
        return;
    Vector3f scaled = force;
    const PxForceMode::Enum kit = ForceForKit(scaled, mode, m_Mass);
    PxRigidBodyExt::addForceAtPos(*m_Actor, ToKit(scaled), ToKit(position), kit);
}

// Pushes the body away from the centre, weaker with distance. The strength is measured from the
// real centre, but the direction comes from a point lowered by upwardsModifier, which tilts the
// push upwards.
void Rigidbody::AddExplosionForce(float force, const Vector3f& center, float radius, float upwardsModifier, int mode)
{
    if (!IsInWorld())
        return;
    const Vector3f explosion = center - Vector3f(0.0f, upwardsModifier, 0.0f);
    float squaredDistance = 0.0f;
    ClosestPointOnBounds(center, &squaredDistance);
    const Vector3f application = ClosestPointOnBounds(explosion);
    // With a radius of 10 and the nearest bounds point 4 away, the square root of 16 gives 1 - 0.4
    // = 0.6 of the force. Beyond the radius the factor is 0; a radius near zero means full force
    // at any distance.
    const float falloff = radius <= 1e-5f ? 1.0f : 1.0f - std::clamp(std::sqrt(squaredDistance) / radius, 0.0f, 1.0f);
    Vector3f direction = application - explosion;
    float length = Magnitude(direction);
    if (length > 1e-5f)
    {
        direction = direction / length;
    }
    else
    {
        // The lowered point lies inside the bounds, so the nearest point is the point itself and
        // gives no direction. The push then goes towards the centre of mass, or straight up if
        // that coincides as well.
        direction = GetWorldCenterOfMass() - explosion;
        length = Magnitude(direction);
        direction = length > 1e-5f ? direction / length : Vector3f(0.0f, 1.0f, 0.0f);
    }
    AddForceAtPosition(direction * force * falloff, application, mode);
}

// Clamps the point into each shape's axis-aligned world box and keeps the nearest result. The
// boxes are not the true surfaces, so for a rotated or round shape the answer can lie outside it.
Vector3f Rigidbody::ClosestPointOnBounds(const Vector3f& point, float* squaredDistance) const
{
    std::vector<PxShape*> shapes;
    if (HasLiveActor())
        shapes = ShapesOf(*m_Actor);
    // Covers both a missing actor and an actor without shapes; the centre of mass then stands in
    // for the bounds.
    if (shapes.empty())
    {
        const Vector3f center = GetWorldCenterOfMass();
        if (squaredDistance != nullptr)
            *squaredDistance = SqrMagnitude(point - center);
        return center;
    }
    Vector3f best;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (PxShape* shape : shapes)
    {
        const PxBounds3 bounds = PxShapeExt::getWorldBounds(*shape, *m_Actor, 1.0f);
        // For a box from -1 to 1 on each axis, the point (3, 0, 0.5) gives (1, 0, 0.5) and a
        // squared distance of 4. A point inside the box comes back unchanged with distance 0.
        const Vector3f closest(std::clamp(point.x, bounds.minimum.x, bounds.maximum.x),
                               std::clamp(point.y, bounds.minimum.y, bounds.maximum.y),
                               std::clamp(point.z, bounds.minimum.z, bounds.maximum.z));
        const float distance = SqrMagnitude(point - closest);
        if (distance < bestDistance)
            best = closest, bestDistance = distance;
    }
    if (squaredDistance != nullptr)
        *squaredDistance = bestDistance;
    return best;
}

Vector3f Rigidbody::GetPointVelocity(const Vector3f& worldPoint) const
{
    // Includes the part that comes from the body's spin, so points away from the centre of mass
    // can move even when the body as a whole does not.
    return HasLiveActor() ? FromKit(PxRigidBodyExt::getVelocityAtPos(*m_Actor, ToKit(worldPoint))) : Vector3f();
}

Vector3f Rigidbody::GetRelativePointVelocity(const Vector3f& point) const
{
    return GetPointVelocity(GetPosition() + point);
}
