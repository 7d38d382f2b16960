/*
 * Binds a wheel component to one slot of the PhysX no-drive vehicle that belongs to the nearest
 * Rigidbody. Create finds that body, then reuses a disabled slot or has GrowVehicle build a larger
 * vehicle, and both ways end in SetupWheel. Afterwards the setters store a value in the component
 * and, if IsAttached holds, push it scaled into the slot and wake the actor. m_WheelIndex and
 * m_Rigidbody hold the attachment and are reset together by Cleanup and ForgetVehicle. Motor
 * torque, brake torque, steering and ground contact have no fields here and are read from the
 * vehicle or from the body's query results.
 */
#include "Runtime/Physics3D/Vehicles/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Transform/TransformTree.h"
#include "Runtime/Physics3D/Components/PhysicsConversions.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(WheelCollider)

namespace
{
constexpr float kPi = 3.14159265f;
// Floor for the scaled radius, the scaled suspension travel and the mass, so none of them reaches
// the kit as zero. SetSteerAngle also treats smaller angles as zero.
constexpr float kSmallest = 0.00001f;

void HandleLayersChanged(Object* receiver, int, MessagePayload&)
{
    static_cast<WheelCollider*>(receiver)->ApplyLayer();
}

void HandleForceRecreate(Object* receiver, int, MessagePayload&)
{
    static_cast<WheelCollider*>(receiver)->CreateIfActive(nullptr);
}

void HandleTransformChanged(Object* receiver, int, MessagePayload& data)
{
    static_cast<WheelCollider*>(receiver)->TransformChanged(static_cast<uint32_t>(data.GetInt()));
}

bool SameSpring(const JointSpring& a, const JointSpring& b)
{
    return a.spring == b.spring && a.damper == b.damper && a.targetPosition == b.targetPosition;
}

// The upper half of word2 carries the vehicle index plus one, so index -1 gives 0 and index 0
// gives 0x00010000. GrowVehicle rewrites the same half when wheels move to a new vehicle, so both
// must use the same encoding.
PxFilterData WheelRayFilter(uint32_t layer, const WheelCollider* wheel, int32_t vehicleIndex)
{
    PxFilterData data{layer, 0, uint32_t(vehicleIndex + 1) << 16, 0};
    WriteColliderToFilterData(data, wheel);
    return data;
}

// A new wheel query result: in the air on an unknown surface.
PxWheelQueryResult FreshResult()
{
    PxWheelQueryResult result;
    result.isInAir = true;
    result.tireSurfaceType = 0xFFFFFFFFu;
    result.localPose = PxTransform();
    return result;
}
} // namespace

WheelCollider::~WheelCollider() = default;

// The handlers cast the receiver to WheelCollider without a check and rely on being registered for
// this type alone. The transform message carries an int, which its handler passes on as the change
// mask.
void WheelCollider::InitializeClass()
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    table.SetMessageHandler(TypeOf<WheelCollider>(), kOnLayersChanged, &HandleLayersChanged, nullptr);
    table.SetMessageHandler(TypeOf<WheelCollider>(), kForceRecreateCollider, &HandleForceRecreate, nullptr);
    table.SetMessageHandler(TypeOf<WheelCollider>(), kOnTransformChanged, &HandleTransformChanged, TypeOf<int>());
}

// The order and the names of these fields are the stored layout, so a change to either affects
// existing data. The slot index and the body are left out because Create works them out again.
template <class TransferFunction> void WheelCollider::Transfer(TransferFunction& transfer)
{
    // The collider's material and trigger flag are not stored for a wheel.
    Component::Transfer(transfer);
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring");
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance");
    transfer.Transfer(m_ForceAppPointDistance, "m_ForceAppPointDistance");
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_WheelDampingRate, "m_WheelDampingRate");
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
    transfer.Transfer(EnabledField(), "m_Enabled");
    transfer.Align();
}

// Writes the fields only and leaves the vehicle's slot alone. The same numbers stand in PostReset
// and in the member initialisers of the class, so a changed default has to be changed in all
// three.
void WheelCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_Radius = 0.5f;
    m_SuspensionSpring = {35000.0f, 4500.0f, 0.5f};
    m_SuspensionDistance = 0.3f;
    m_ForceAppPointDistance = 0.0f;
    m_Mass = 20.0f;
    m_WheelDampingRate = 0.25f;
    m_ForwardFriction = {0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    m_SidewaysFriction = {0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
}

void WheelCollider::PostReset()
{
    Super::PostReset();
    SetCenter(Vector3f(0, 0, 0));
    SetRadius(0.5f);
    SetSuspensionSpring({35000.0f, 4500.0f, 0.5f});
    SetSuspensionDistance(0.3f);
    SetForceAppPointDistance(0.0f);
    SetMass(20.0f);
    SetWheelDampingRate(0.25f);
    SetForwardFriction({0.4f, 1.0f, 0.8f, 0.5f, 1.0f});
    SetSidewaysFriction({0.2f, 1.0f, 0.5f, 0.75f, 1.0f});
}

void WheelCollider::CheckConsistency()
{
    Object::CheckConsistency();
    m_SuspensionSpring.targetPosition = std::clamp(m_SuspensionSpring.targetPosition, 0.0f, 1.0f);
}

void WheelCollider::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    // Applies only to a wheel that already holds a slot when its values are loaded again.
    if (m_WheelIndex != -1)
    {
        // Every stored value reaches the slot again through its setter.
        const Vector3f center = m_Center;
        const float radius = m_Radius, distance = m_SuspensionDistance, forcePoint = m_ForceAppPointDistance;
        const JointSpring spring = m_SuspensionSpring;
        const float mass = m_Mass, damping = m_WheelDampingRate;
        const WheelFrictionCurve forward = m_ForwardFriction, sideways = m_SidewaysFriction;
        // The setters return early when the new value equals the field, so the field is first
        // moved off its value to make the setter run.
        m_Center = center + Vector3f(1, 1, 1);
        SetCenter(center);
        m_Radius = -1;
        SetRadius(radius);
        m_SuspensionSpring.spring = -1;
        SetSuspensionSpring(spring);
        m_SuspensionDistance = -1;
        SetSuspensionDistance(distance);
        // This distance may have either sign, so the field is set relative to the loaded value and
        // not to a fixed -1, which could be the loaded value itself.
        m_ForceAppPointDistance = forcePoint - 1;
        SetForceAppPointDistance(forcePoint);
        // Going through the setters also applies their lower limits: a loaded mass of 0 becomes
        // 0.00001 and a loaded damping rate of 0 becomes 0.001.
        m_Mass = -1;
        SetMass(mass);
        m_WheelDampingRate = -1;
        SetWheelDampingRate(damping);
        SetForwardFriction(forward);
        SetSidewaysFriction(sideways);
    }
    Collider::OnCreatedOrLoaded(awakeMode);
}

// The slot is given up before the base class tears down, because the vehicle holds a pointer to
// this object as the wheel's user data and another to its friction curve.
void WheelCollider::BeforeDestroy()
{
    Cleanup();
    Collider::BeforeDestroy();
}

void WheelCollider::Deactivate(DeactivateMode mode)
{
    Collider::Deactivate(mode);
    Cleanup();
}

// ---- attachment ------------------------------------------------------------------

Rigidbody* WheelCollider::FindWheelRigidbody(const Rigidbody* skip) const
{
    const GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return nullptr;
    if (Rigidbody* own = gameObject->FindComponent<Rigidbody>(); own != nullptr && own != skip)
        return own;
    const Transform* transform = gameObject->GetTransform();
    for (const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
        if (const GameObject* ancestor = parent->GetGameObject())
            if (Rigidbody* body = ancestor->FindComponent<Rigidbody>(); body != nullptr && body != skip)
                return body;
    return nullptr;
}

PxVehicleNoDrive* WheelCollider::Vehicle() const
{
    return m_Rigidbody != nullptr ? m_Rigidbody->GetVehicle() : nullptr;
}

// The precondition of ApplySuspension, ApplyForcePoints and ApplyRadius, which use Vehicle() and
// the slot index unchecked. The index alone is not enough, since the body may have lost its actor
// or its vehicle.
bool WheelCollider::IsAttached() const
{
    return m_WheelIndex != -1 && m_Rigidbody != nullptr && m_Rigidbody->GetActor() != nullptr &&
           m_Rigidbody->GetVehicle() != nullptr;
}

// A sleeping body would not react to a changed setting. PhysX allows wakeUp only on an actor that
// is in a scene, hence the second condition.
void WheelCollider::Wake() const
{
    if (IsAttached() && m_Rigidbody->GetActor()->getScene() != nullptr)
        m_Rigidbody->GetActor()->wakeUp();
}

// Only the y scale counts, and its sign is dropped for radius and travel. With radius 0.5,
// distance 0.3 and a y scale of -2 the result is radius 1.0 and distance 0.6. The force point
// distance keeps its own sign, and the target is a fraction and so is not scaled.
WheelCollider::Scaled WheelCollider::ComputeScaled() const
{
    const Transform* transform = GetTransform();
    const float sy = transform != nullptr ? std::fabs(transform->GetLossyScale().y) : 1.0f;
    return {std::max(std::fabs(m_Radius * sy), kSmallest), std::max(std::fabs(m_SuspensionDistance * sy), kSmallest),
            m_ForceAppPointDistance * sy, m_SuspensionSpring.targetPosition};
}

void WheelCollider::CreateIfNeeded()
{
    GameObject* gameObject = GetGameObject();
    if (m_WheelIndex == -1 && gameObject != nullptr && gameObject->IsActiveInHierarchy() && GetEnabled())
        Create(nullptr);
}

// Calling this on an attached wheel detaches it first, so it also serves to move a wheel to
// another body. On each failure the wheel ends up detached, with index -1 and no body.
void WheelCollider::Create(const Rigidbody* skip)
{
    if (m_WheelIndex != -1)
        Cleanup();
    Rigidbody* body = FindWheelRigidbody(skip);
    if (body == nullptr)
    {
        WarningStringObject("WheelCollider requires an attached Rigidbody to function.", this);
        return;
    }
    body->Create(true);
    // Without an actor the wheel keeps no body: nothing would detach it
    // from one that goes away meanwhile.
    if (body->GetActor() == nullptr)
    {
        ErrorStringObject(
            "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?", this);
        return;
    }
    // Set before the vehicle work because Vehicle() and PlaceWheel reach the vehicle through this
    // member and not through the local variable.
    m_Rigidbody = body;
    // A slot left disabled by Cleanup is taken before the vehicle is enlarged. With four slots of
    // which slot 1 is disabled, the wheel becomes wheel 1 and the other wheels keep their indices
    // and their vehicle.
    if (PxVehicleNoDrive* vehicle = body->GetVehicle())
        for (uint32_t slot = 0; slot < vehicle->getNbWheels(); ++slot)
            if (vehicle->mWheelsSimData.getIsWheelDisabled(slot))
            {
                SetupWheel(*body, *vehicle, slot);
                GetVehicleRegistry().MarkVehicleDirty(body->GetVehicleIndex());
                return;
            }
    if (!GrowVehicle(*body))
        m_Rigidbody = nullptr;
}

// A kit vehicle has a fixed wheel count, so one more wheel means allocating a vehicle with n + 1
// slots, copying the old wheels across and freeing the old vehicle. The existing wheels keep their
// slots and the new one takes slot n. Both failure returns come before the body or this wheel is
// changed, so the old vehicle then stays in use.
bool WheelCollider::GrowVehicle(Rigidbody& body)
{
    PxVehicleNoDrive* old = body.GetVehicle();
    const uint32_t n = old != nullptr ? old->getNbWheels() : 0;
    if (n == kMaxWheels)
    {
        ErrorStringObject("Could not create wheel collider.  Maximum number of wheels per actor is 20.", this);
        return false;
    }
    PxVehicleNoDrive* vehicle = PxVehicleNoDrive::allocate(n + 1);
    if (vehicle == nullptr)
        return false;
    // The results run parallel to the slots. The old ones must be copied while the body still
    // points at the old array, which SetVehicle replaces below.
    PxWheelQueryResult* results = new PxWheelQueryResult[n + 1];
    for (uint32_t i = 0; i <= n; ++i)
        results[i] = i < n ? body.GetWheelQueryResults()[i] : FreshResult();
    // Read before SetVehicle overwrites the body's index; it is needed at the end to unregister
    // the old vehicle. Until then both vehicles are registered.
    const int32_t oldIndex = body.GetVehicleIndex();
    VehicleRegistry& registry = GetVehicleRegistry();
    const int32_t index = registry.RegisterVehicle(*vehicle, results, n + 1);
    // Must come before SetupWheel, which takes the vehicle index for its ray filter from the body
    // and places the wheel in whatever vehicle the body returns.
    body.SetVehicle(vehicle, results, index);
    m_WheelIndex = int32_t(n);

    PxVehicleWheelsSimData& data = vehicle->mWheelsSimData;
    data.setMinLongSlipDenominator(4.0f);
    if (old != nullptr)
    {
        float filter[4];
        std::copy(old->mWheelsSimData.getTireLoadFilterData(), old->mWheelsSimData.getTireLoadFilterData() + 4, filter);
        data.setTireLoadFilterData(filter);
        for (uint32_t i = 0; i < n; ++i)
        {
            // The copied simulation data does not replace the per-wheel user data, so the pointer
            // back to each wheel component is carried over separately.
            data.copy(old->mWheelsSimData, i, i);
            vehicle->mWheelsDynData.setUserData(i, old->mWheelsDynData.getUserData(i));
            // The copied words still name the old vehicle. Only the upper half of word2 changes:
            // for new index 2 it becomes 3, while the lower half is kept. Words whose word1 and
            // word3 are both zero are passed on as they are.
            PxFilterData words = old->mWheelsSimData.getSceneQueryFilterData(i);
            if (words.word1 != 0 || words.word3 != 0)
                words.word2 = (words.word2 & 0xFFFFu) | (uint32_t(index + 1) << 16);
            data.setSceneQueryFilterData(i, words);
        }
    }
    // The vehicle's dynamic data (and so its wheel table) exists from here on.
    SetupWheel(body, *vehicle, n);
    vehicle->setup(*GetPhysicsObject(), *body.GetActor(), data);
    vehicle->setToRestState();
    // Comes after setToRestState, which clears the wheels' rotation, so that the wheels already
    // there keep spinning from the same speed and angle. For a first wheel n is 0 and the null old
    // pointer is not touched.
    for (uint32_t i = 0; i < n; ++i)
    {
        vehicle->mWheelsDynData.setWheelRotationSpeed(i, old->mWheelsDynData.getWheelRotationSpeed(i));
        vehicle->mWheelsDynData.setWheelRotationAngle(i, old->mWheelsDynData.getWheelRotationAngle(i));
        vehicle->mWheelsDynData.setTireForceShaderData(i, old->mWheelsDynData.getTireForceShaderData(i));
    }
    vehicle->mWheelsDynData.setTireForceShaderData(n, &m_ForwardFriction);
    vehicle->mWheelsDynData.setTireForceShaderFunction(&WheelTireForce);
    // The old vehicle is freed last because the loops above read from it, and it leaves the
    // registry before its memory goes.
    if (old != nullptr)
    {
        // The old vehicle's index may have moved the new one.
        registry.UnregisterVehicle(*old, oldIndex);
        old->free();
    }
    return true;
}

// Fills one slot, whether freshly allocated or reused, from the component's fields. The body must
// already hold this vehicle and its index, as PlaceWheel and the ray filter read both from it.
void WheelCollider::SetupWheel(Rigidbody& body, PxVehicleNoDrive& vehicle, uint32_t slot)
{
    PxVehicleWheelsSimData& data = vehicle.mWheelsSimData;
    data.enableWheel(slot);
    data.setSubStepCount(5.0f, 5, 1);
    const Scaled s = ComputeScaled();
    PxVehicleSuspensionData suspension;
    suspension.mSpringStrength = m_SuspensionSpring.spring;
    suspension.mSpringDamperRate = m_SuspensionSpring.damper;
    // With distance 0.3 and target 0.5 the wheel can move 0.15 up and 0.15 down from its rest
    // position; the two always add up to the full travel.
    suspension.mMaxCompression = (1 - s.target) * s.distance;
    suspension.mMaxDroop = s.target * s.distance;
    // Only a starting value: UpdateSprungMasses below is called with the body's mass for the
    // vehicle as a whole.
    suspension.mSprungMass = body.GetMass();
    data.setSuspensionData(slot, suspension);
    PxVehicleWheelData wheel;
    wheel.mRadius = s.radius;
    wheel.mWidth = 0.1f;
    wheel.mMass = std::max(m_Mass, kSmallest);
    // Moment of inertia of a solid disc about its axle, half the mass times the radius squared.
    // For mass 20 and radius 0.5 that is 2.5. ApplyRadius and SetMass repeat the formula and have
    // to stay in step with it.
    wheel.mMOI = wheel.mMass * 0.5f * s.radius * s.radius;
    wheel.mDampingRate = 0.25f;
    wheel.mMaxBrakeTorque = 1500;
    data.setWheelData(slot, wheel);
    data.setTireData(slot, PxVehicleTireData());
    // Straight down in the body's space. PlaceWheel reads this direction back, so it must be set
    // before that call.
    data.setSuspTravelDirection(slot, PxVec3(0, -1, 0));
    // PlaceWheel returns without doing anything unless the index and the body are set.
    m_WheelIndex = int32_t(slot);
    m_Rigidbody = &body;
    PlaceWheel();
    vehicle.mWheelsDynData.setUserData(slot, this);
    // In PhysX -1 means that no shape of the actor belongs to this wheel, so the kit has no shape
    // to move along with it.
    data.setWheelShapeMapping(slot, -1);
    const GameObject* gameObject = GetGameObject();
    data.setSceneQueryFilterData(
        slot, WheelRayFilter(gameObject != nullptr ? gameObject->GetLayer() : 0, this, body.GetVehicleIndex()));
    // Follows PlaceWheel here and in TransformChanged, so the wheel offsets are up to date when
    // the masses are worked out.
    GetVehicleRegistry().UpdateSprungMasses(vehicle, body.GetMass());
    vehicle.mWheelsDynData.setTireForceShaderData(slot, &m_ForwardFriction);
}

// Turns the wheel's world position into an offset from the body's centre of mass, in the body's
// rotated axes, and stores it with the points where suspension and tyre forces act. Does nothing
// while the wheel, the body, its actor or its vehicle is missing.
void WheelCollider::PlaceWheel()
{
    PxVehicleNoDrive* vehicle = Vehicle();
    const Transform* wheelTransform = GetTransform();
    const Transform* bodyTransform = m_Rigidbody != nullptr ? m_Rigidbody->GetTransform() : nullptr;
    if (vehicle == nullptr || m_WheelIndex < 0 || wheelTransform == nullptr || bodyTransform == nullptr ||
        m_Rigidbody->GetActor() == nullptr)
        return;
    const uint32_t slot = uint32_t(m_WheelIndex);
    const Vector3f cm = FromKit(m_Rigidbody->GetActor()->getCMassLocalPose().p);
    const Quaternionf bodyRotation = bodyTransform->GetRotation();
    const Vector3f cmWorld = bodyTransform->GetPosition() + RotateVectorByQuat(bodyRotation, cm);
    const Vector3f wheelWorld = wheelTransform->TransformPoint(m_Center);
    // The inverse body rotation takes the world difference into body axes. The body's scale is not
    // removed, so the offset stays in world units.
    const Vector3f offset = RotateVectorByQuat(Conjugate(bodyRotation), wheelWorld - cmWorld);
    PxVehicleWheelsSimData& data = vehicle->mWheelsSimData;
    const Vector3f dir = FromKit(data.getSuspTravelDirection(slot));
    const Scaled s = ComputeScaled();
    // m_Center marks the fully compressed position, and the stored centre is the rest position
    // below it. With distance 0.3 and target 0.5 the rest centre lies 0.15 further along the
    // travel direction.
    const Vector3f centre = offset + dir * ((1 - s.target) * s.distance);
    // Starts at the bottom of the wheel and goes up by the force point distance. With radius 0.5
    // and distance 0.1 the forces act 0.4 below the rest centre.
    const Vector3f forcePoint = centre + dir * (s.radius - s.forcePoint);
    data.setWheelCentreOffset(slot, ToKit(centre));
    data.setSuspForceAppPointOffset(slot, ToKit(forcePoint));
    data.setTireForceAppPointOffset(slot, ToKit(forcePoint));
}

// Disables the slot but does not remove it, so the other wheels' indices stay valid and a later
// Create can take it again. The vehicle itself goes with its last enabled wheel. A second call
// finds index -1 and changes nothing.
void WheelCollider::Cleanup()
{
    if (PxVehicleNoDrive* vehicle = Vehicle(); vehicle != nullptr && m_WheelIndex != -1)
    {
        const uint32_t slot = uint32_t(m_WheelIndex);
        // Clears the back pointer and the filter words, so that the unused slot no longer refers
        // to this component.
        vehicle->mWheelsDynData.setUserData(slot, nullptr);
        vehicle->mWheelsSimData.disableWheel(slot);
        vehicle->mWheelsSimData.setSceneQueryFilterData(slot, PxFilterData{0, 0, 0, 0});
        bool anyEnabled = false;
        for (uint32_t i = 0; i < vehicle->getNbWheels(); ++i)
            anyEnabled = anyEnabled || !vehicle->mWheelsSimData.getIsWheelDisabled(i);
        if (!anyEnabled)
        {
            // The registry and the body both refer to the vehicle. It is unregistered before it is
            // freed, and the body's pointer, results and index are reset together right after.
            GetVehicleRegistry().UnregisterVehicle(*vehicle, m_Rigidbody->GetVehicleIndex());
            vehicle->free();
            m_Rigidbody->SetVehicle(nullptr, nullptr, -1);
        }
    }
    m_WheelIndex = -1;
    m_Rigidbody = nullptr;
}

// Unlike Cleanup this must not touch the vehicle, which is already gone or going, so only the
// wheel's own two members are reset.
void WheelCollider::ForgetVehicle()
{
    m_WheelIndex = -1;
    m_Rigidbody = nullptr;
}

// After a parent change the body is searched again, and Create runs only if a different one is
// found and the wheel is active and enabled. Other changes move the wheel within its vehicle.
void WheelCollider::TransformChanged(uint32_t changeMask)
{
    if ((changeMask & kTransformParentChanged) != 0)
    {
        GameObject* gameObject = GetGameObject();
        if (m_Rigidbody != FindWheelRigidbody(nullptr) && gameObject != nullptr && gameObject->IsActiveInHierarchy() &&
            GetEnabled())
            Create(nullptr);
        return;
    }
    if (m_WheelIndex == -1 || m_Rigidbody == nullptr || Vehicle() == nullptr)
        return;
    PlaceWheel();
    GetVehicleRegistry().UpdateSprungMasses(*Vehicle(), m_Rigidbody->GetMass());
    // Scale also alters the radius, the inertia and the travel limits. The force points need no
    // extra call, because PlaceWheel has already computed them with the new scale.
    if ((changeMask & kTransformScaleChanged) != 0)
    {
        ApplyRadius();
        ApplySuspension();
    }
    Wake();
}

void WheelCollider::ApplyLayer()
{
    if (!IsAttached())
        return;
    PxVehicleWheelsSimData& data = Vehicle()->mWheelsSimData;
    PxFilterData words = data.getSceneQueryFilterData(uint32_t(m_WheelIndex));
    const GameObject* gameObject = GetGameObject();
    // Only word0 holds the layer. The words are read and written back so that the wheel's identity
    // and vehicle index in the others survive.
    words.word0 = gameObject != nullptr ? gameObject->GetLayer() : 0;
    data.setSceneQueryFilterData(uint32_t(m_WheelIndex), words);
}

// ---- settings --------------------------------------------------------------------

void WheelCollider::ApplySuspension()
{
    PxVehicleWheelsSimData& data = Vehicle()->mWheelsSimData;
    const uint32_t slot = uint32_t(m_WheelIndex);
    const Scaled s = ComputeScaled();
    // Starts from the slot's present data so that the sprung mass, which is not a field of the
    // component, is kept.
    PxVehicleSuspensionData suspension = data.getSuspensionData(slot);
    suspension.mSpringStrength = m_SuspensionSpring.spring;
    suspension.mSpringDamperRate = m_SuspensionSpring.damper;
    suspension.mMaxCompression = (1 - s.target) * s.distance;
    suspension.mMaxDroop = s.target * s.distance;
    data.setSuspensionData(slot, suspension);
}

// Same formula as in PlaceWheel, but built on the stored wheel centre. That is enough for the
// radius and the force point distance, since neither of them moves the centre.
void WheelCollider::ApplyForcePoints()
{
    PxVehicleWheelsSimData& data = Vehicle()->mWheelsSimData;
    const uint32_t slot = uint32_t(m_WheelIndex);
    const Scaled s = ComputeScaled();
    const PxVec3 point =
        data.getWheelCentreOffset(slot) + data.getSuspTravelDirection(slot) * (s.radius - s.forcePoint);
    data.setSuspForceAppPointOffset(slot, point);
    data.setTireForceAppPointOffset(slot, point);
}

void WheelCollider::ApplyRadius()
{
    PxVehicleWheelsSimData& data = Vehicle()->mWheelsSimData;
    const uint32_t slot = uint32_t(m_WheelIndex);
    const Scaled s = ComputeScaled();
    // Read first so that mass, damping and brake limit stay as they are; only the radius and the
    // inertia that follows from it change.
    PxVehicleWheelData wheel = data.getWheelData(slot);
    wheel.mRadius = s.radius;
    wheel.mMOI = wheel.mMass * 0.5f * s.radius * s.radius;
    data.setWheelData(slot, wheel);
}

void WheelCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    if (!IsAttached())
        return;
    TransformChanged(3);
    Wake();
}

void WheelCollider::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = radius;
    if (!IsAttached())
        return;
    ApplyForcePoints();
    ApplyRadius();
    Wake();
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    if (SameSpring(spring, m_SuspensionSpring))
        return;
    m_SuspensionSpring = spring;
    if (!IsAttached())
        return;
    // The rest centre depends on the target position and on the distance, so a change to the
    // spring or the distance has to move the wheel as well as update its limits.
    PlaceWheel();
    ApplySuspension();
    Wake();
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    if (distance == m_SuspensionDistance)
        return;
    m_SuspensionDistance = distance;
    if (!IsAttached())
        return;
    PlaceWheel();
    ApplySuspension();
    Wake();
}

void WheelCollider::SetForceAppPointDistance(float distance)
{
    if (distance == m_ForceAppPointDistance)
        return;
    m_ForceAppPointDistance = distance;
    if (!IsAttached())
        return;
    ApplyForcePoints();
    Wake();
}

void WheelCollider::SetMass(float mass)
{
    if (mass == m_Mass)
        return;
    m_Mass = mass < kSmallest ? kSmallest : mass;
    if (!IsAttached())
        return;
    PxVehicleWheelsSimData& data = Vehicle()->mWheelsSimData;
    PxVehicleWheelData wheel = data.getWheelData(uint32_t(m_WheelIndex));
    wheel.mMass = m_Mass;
    // Uses the radius in the slot, which is already scaled, and not m_Radius.
    wheel.mMOI = m_Mass * 0.5f * wheel.mRadius * wheel.mRadius;
    data.setWheelData(uint32_t(m_WheelIndex), wheel);
    Wake();
}

void WheelCollider::SetWheelDampingRate(float rate)
{
    if (rate == m_WheelDampingRate)
        return;
    m_WheelDampingRate = rate < 0.001f ? 0.001f : rate;
    if (!IsAttached())
        return;
    PxVehicleWheelsSimData& data = Vehicle()->mWheelsSimData;
    PxVehicleWheelData wheel = data.getWheelData(uint32_t(m_WheelIndex));
    wheel.mDampingRate = m_WheelDampingRate;
    data.setWheelData(uint32_t(m_WheelIndex), wheel);
    Wake();
}

// Nothing is pushed to the vehicle: the slot holds the address of m_ForwardFriction, so the tyre
// function sees the new curve on its next run. The curves must therefore be changed in place and
// never moved to other storage. The same goes for the sideways curve.
void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    if (curve == m_ForwardFriction)
        return;
    m_ForwardFriction = curve;
    Wake();
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    if (curve == m_SidewaysFriction)
        return;
    m_SidewaysFriction = curve;
    Wake();
}

float WheelCollider::GetMotorTorque() const
{
    return IsAttached() ? Vehicle()->getDriveTorque(uint32_t(m_WheelIndex)) : 0.0f;
}

// The torque lives in the vehicle alone. On a detached wheel the call is dropped and the getter
// returns 0; brake torque and steering work the same way.
void WheelCollider::SetMotorTorque(float torque)
{
    if (!IsAttached())
        return;
    Vehicle()->setDriveTorque(uint32_t(m_WheelIndex), torque);
    Wake();
}

float WheelCollider::GetBrakeTorque() const
{
    return IsAttached() ? Vehicle()->getBrakeTorque(uint32_t(m_WheelIndex)) : 0.0f;
}

void WheelCollider::SetBrakeTorque(float torque)
{
    if (!IsAttached())
        return;
    Vehicle()->setBrakeTorque(uint32_t(m_WheelIndex), torque);
    Wake();
}

float WheelCollider::GetSteerAngle() const
{
    return IsAttached() ? Vehicle()->getSteerAngle(uint32_t(m_WheelIndex)) * 180.0f / kPi : 0.0f;
}

void WheelCollider::SetSteerAngle(float degrees)
{
    if (!IsAttached())
        return;
    // Limits the angle to one full turn each way. Infinite and NaN input becomes 0, tested on the
    // original value because the clamp would turn infinity into 360.
    float value = std::clamp(degrees, -360.0f, 360.0f);
    if (!std::isfinite(degrees) || std::fabs(value) < kSmallest)
        value = 0.0f;
    // The kit takes radians: 90 degrees is passed as about 1.571.
    Vehicle()->setSteerAngle(uint32_t(m_WheelIndex), value * kPi / 180.0f);
    Wake();
}

// Gives the entry of this wheel's slot in the body's result array, or null when detached or
// without results. GrowVehicle hands the body a new array, so the pointer must not be kept.
const PxWheelQueryResult* WheelCollider::QueryResult() const
{
    if (!IsAttached() || m_Rigidbody->GetWheelQueryResults() == nullptr)
        return nullptr;
    return &m_Rigidbody->GetWheelQueryResults()[m_WheelIndex];
}

bool WheelCollider::IsGrounded() const
{
    const PxWheelQueryResult* result = QueryResult();
    return result != nullptr && !result->isInAir;
}

float WheelCollider::GetSprungMass() const
{
    return IsAttached() ? Vehicle()->mWheelsSimData.getSuspensionData(uint32_t(m_WheelIndex)).mSprungMass : 0.0f;
}

// Converts radians per second into turns per minute: 10.47 / 6.283 * 60 is about 100.
float WheelCollider::GetRpm() const
{
    return IsAttached() ? Vehicle()->mWheelsDynData.getWheelRotationSpeed(uint32_t(m_WheelIndex)) / (2 * kPi) * 60
                        : 0.0f;
}

// Returns false and leaves hit untouched when there is no result or the ray met no shape. The
// collider is taken from the shape's user data.
bool WheelCollider::GetGroundHit(WheelHit& hit) const
{
    const PxWheelQueryResult* result = QueryResult();
    if (result == nullptr || result->tireContactShape == nullptr)
        return false;
    hit.point = FromKit(result->tireContactPoint);
    hit.normal = FromKit(result->tireContactNormal);
    hit.forwardDir = FromKit(result->tireLongitudinalDir);
    hit.sidewaysDir = FromKit(result->tireLateralDir);
    hit.force = result->suspSpringForce;
    hit.forwardSlip = result->longitudinalSlip;
    hit.sidewaysSlip = result->lateralSlip;
    hit.collider = static_cast<Collider*>(result->tireContactShape->userData);
    return true;
}

// Without a body both outputs stay unchanged; with a body but no query result they receive the
// body's pose.
void WheelCollider::GetWorldPose(Vector3f& position, Quaternionf& rotation) const
{
    const Transform* bodyTransform = m_Rigidbody != nullptr ? m_Rigidbody->GetTransform() : nullptr;
    if (bodyTransform == nullptr)
        return;
    position = bodyTransform->GetPosition();
    rotation = bodyTransform->GetRotation();
    const PxWheelQueryResult* result = QueryResult();
    if (result == nullptr)
        return;
    const PxVehicleWheelsSimData& data = Vehicle()->mWheelsSimData;
    const uint32_t slot = uint32_t(m_WheelIndex);
    const Vector3f cm = FromKit(m_Rigidbody->GetActor()->getCMassLocalPose().p);
    // The centre offset is relative to the centre of mass, so that is added to get back to the
    // body's origin. Jounce counts compression and is taken off along the downward direction: a
    // jounce of 0.1 lifts the wheel by 0.1.
    const Vector3f local =
        cm + FromKit(data.getWheelCentreOffset(slot)) - FromKit(data.getSuspTravelDirection(slot)) * result->suspJounce;
    auto axisAngle = [](const Vector3f& axis, float angle)
    {
        const float s = std::sin(angle * 0.5f);
        return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
    };
    // The roll about the x axle is applied first and the steering about y second. In the reverse
    // order the axle would not turn with the steering.
    const Quaternionf localRotation =
        axisAngle(Vector3f(0, 1, 0), result->steerAngle) *
        axisAngle(Vector3f(1, 0, 0), Vehicle()->mWheelsDynData.getWheelRotationAngle(slot));
    position = bodyTransform->GetPosition() + RotateVectorByQuat(rotation, local);
    rotation = rotation * localRotation;
}

// The setting belongs to the vehicle and not to this slot, so all wheels of a body share the
// values written last.
void WheelCollider::ConfigureVehicleSubsteps(float speedThreshold, int stepsBelow, int stepsAbove)
{
    if (!IsAttached())
        return;
    // Written as a negated comparison so that NaN is rejected along with zero and negative speeds.
    if (!(speedThreshold > 0) || stepsBelow <= 0 || stepsAbove <= 0)
    {
        ErrorStringObject("Invalid configuration of vehicle substeps.", this);
        return;
    }
    Vehicle()->mWheelsSimData.setSubStepCount(speedThreshold, uint32_t(stepsBelow), uint32_t(stepsAbove));
}

// The pointer leads into the vehicle's own data and does not outlive the vehicle, which is
// replaced when a wheel is added and freed with its last wheel. GetKitWheel follows the same rule.
const PxVehicleSuspensionData* WheelCollider::GetKitSuspension() const
{
    return IsAttached() ? &Vehicle()->mWheelsSimData.getSuspensionData(uint32_t(m_WheelIndex)) : nullptr;
}

const PxVehicleWheelData* WheelCollider::GetKitWheel() const
{
    return IsAttached() ? &Vehicle()->mWheelsSimData.getWheelData(uint32_t(m_WheelIndex)) : nullptr;
}
