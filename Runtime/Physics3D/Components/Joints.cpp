/*
 * Keeps joint settings in component fields and mirrors them into a PhysX joint, the kit joint,
 * which ties the component's own body to another body or to the world. Create builds or refreshes
 * that kit joint, applies the stored settings and goes through FinalizeCreate for break values,
 * actors and frames. Most setters store the value and touch the kit joint only while IsLive holds,
 * so a value set earlier waits for the next Create. Frames come from CalculateGlobalFrame and
 * CalculateConnectedAnchor, and SetupFrames writes them as local poses. Breaks take two steps:
 * RecordJointBreak collects instance ids, and DeliverJointBreaks later sends the messages and
 * destroys the joints.
 */
#include "Runtime/Physics3D/Components/Joints.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/PhysicsConversions.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Shell/Objects/DestroyObjects.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Joint)
SORVI_IMPLEMENT_OBJECT_SERIALIZE(HingeJoint)
SORVI_IMPLEMENT_OBJECT_SERIALIZE(FixedJoint)
SORVI_IMPLEMENT_OBJECT_SERIALIZE(SpringJoint)
SORVI_IMPLEMENT_OBJECT_SERIALIZE(CharacterJoint)

namespace
{
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;
// Widest angle in degrees, to either side, that is handed to the kit for hinge, twist and swing
// limits; it stays short of a half turn.
constexpr float kHingeLimitDegrees = 177.0f;

// Rejects NaN and infinity in any component. The axis and anchor setters use it to keep their old
// value, since one bad number would spoil the whole joint frame.
bool IsFiniteVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The rotation whose columns are x, y and x cross y.
Quaternionf RotationFromColumns(const Vector3f& x, const Vector3f& y)
{
    // Expects x and y to be unit length and perpendicular; z then completes a right-handed frame.
    // With x = (1,0,0) and y = (0,1,0), z is (0,0,1) and the result is the identity rotation.
    const Vector3f z = Cross(x, y);
    Matrix3x3f m;
    const Vector3f columns[3] = {x, y, z};
    for (int c = 0; c < 3; ++c)
    {
        m.Get(0, c) = columns[c].x;
        m.Get(1, c) = columns[c].y;
        m.Get(2, c) = columns[c].z;
    }
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return Normalize(q);
}

// Takes a world direction or offset into the transform's rotated space. Position and scale play no
// part, so lengths stay as they are.
Vector3f InverseRotate(const Transform& t, const Vector3f& v)
{
    return RotateVectorByQuat(Conjugate(t.GetRotation()), v);
}

PxQuat KitRotation(const PxRigidActor* actor)
{
    return actor != nullptr ? actor->getGlobalPose().q : PxQuat();
}

// Infinity stands for a joint that can't break. The kit spells that as its largest finite float,
// so infinity is translated and other values pass unchanged.
float KitBreakValue(float value)
{
    return value == __builtin_inff() ? PX_MAX_F32 : value;
}

// The joints the last step broke, by instance id.
std::vector<int32_t> s_BrokenJoints;
} // namespace

// Negative input becomes 0 and anything above kJointLargestValue, infinity included, becomes that
// value.
float ClampJointNonNegative(float value)
{
    return std::clamp(value, 0.0f, kJointLargestValue);
}

float ClampJointSigned(float value)
{
    return std::clamp(value, -kJointLargestValue, kJointLargestValue);
}

// Takes degrees and returns radians. A bouncy limit gets a tiny distance, so that contact starts
// practically at the limit itself. Otherwise the result is at least 0.2: 20 degrees gives about
// 0.349, while 5 degrees would give 0.087 and is raised to 0.2.
float JointLimitContactDistance(float contactDistanceDegrees, float bounciness)
{
    if (bounciness > 0)
        return 1e-5f;
    // Written as a negated test so that NaN takes the default as well as zero and negative values.
    if (!(contactDistanceDegrees > 0))
        return 0.2f;
    return std::max(0.2f, contactDistanceDegrees * kDegToRad);
}

// ---- Joint ---------------------------------------------------------------------

Joint::~Joint() = default;

// Carries none of the shared joint fields. Each joint type places them itself through TransferHead
// and TransferTail, because its own fields lie between the two.
template <class TransferFunction> void Joint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// Writes the fields that come before a joint type's own ones. The order of the calls is the order
// in the binary stream, so moving one changes the layout. SpringJoint passes false for withAxis
// because its data holds no axis.
template <class TransferFunction> void Joint::TransferHead(TransferFunction& transfer, bool withAxis)
{
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody");
    transfer.Transfer(m_Anchor, "m_Anchor");
    if (withAxis)
        transfer.Transfer(m_Axis, "m_Axis");
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor");
    // Pads after the single bool, so the vector that follows starts on an aligned offset.
    transfer.Align();
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
}

// Writes the fields that follow a joint type's own ones. The two bools are packed together and
// padded once at the end.
template <class TransferFunction> void Joint::TransferTail(TransferFunction& transfer)
{
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
    transfer.Transfer(m_EnableCollision, "m_EnableCollision");
    transfer.Transfer(m_EnablePreprocessing, "m_EnablePreprocessing");
    transfer.Align();
}

// Puts the anchor at the top of the renderer's local bounds, on the object's own Y axis: a centre
// y of 0 and an extent of 0.5 give (0, 0.5, 0). Without a game object or renderer the anchor stays
// at the origin.
void Joint::Reset()
{
    Super::Reset();
    m_Anchor = Vector3f(0, 0, 0);
    if (GameObject* gameObject = GetGameObject())
        if (Renderer* renderer = gameObject->FindComponent<Renderer>())
        {
            const AABB bounds = renderer->GetLocalAABB();
            m_Anchor = Vector3f(0, bounds.m_Center.y + bounds.m_Extent.y, 0);
        }
    m_ConnectedAnchor = Vector3f(0, 0, 0);
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1, 0, 0);
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    // Loaded data could name the joint's own body as the connected one. That link is cleared here,
    // which turns the joint into one with the world; SetConnectedBody refuses the same case at run
    // time.
    if (Rigidbody* connected = m_ConnectedBody)
        if (connected == OwnBody())
            m_ConnectedBody = PPtr<Rigidbody>();
}

bool Joint::IsActive() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

// Stamps the scene generation at the moment of creation. Each new kit joint has to pass through
// here, or DropStaleKitJoint would judge it by an older stamp and forget it. A null joint passes
// through as null.
PxJoint* Joint::Adopt(PxJoint* joint)
{
    m_KitGeneration = GetPhysicsSceneGeneration();
    return joint;
}

// Forgets the pointer without releasing it when the scene generation has moved on. Code that reads
// m_KitJoint after a possible scene change calls this first, since the pointer can't be relied on
// any more. It is const so that getters can use it too.
void Joint::DropStaleKitJoint() const
{
    // A kit joint made under another scene stays with the kit until it goes.
    if (m_KitJoint != nullptr && m_KitGeneration != GetPhysicsSceneGeneration())
        m_KitJoint = nullptr;
}

// First step of Create for the fixed, spring and character joints. It returns the own actor, or
// null when no joint can be made, and in that case a leftover kit joint is already released. If a
// kit joint remains afterwards, it is unbroken and may be reused.
PxRigidActor* Joint::PrepareCreate()
{
    DropStaleKitJoint();
    // The kit can't mend a broken constraint, so it is released here and the caller makes a new
    // one.
    if (m_KitJoint != nullptr && (m_KitJoint->getConstraint()->getFlags() & PxConstraintFlag::eBROKEN) != 0)
        ReleaseKitJoint();
    PxRigidActor* own = GetPhysicsObject() != nullptr ? OwnActor() : nullptr;
    if (own == nullptr && m_KitJoint != nullptr)
        ReleaseKitJoint();
    return own;
}

// Gate for the setters: active object, kit joint of the current scene, not broken. When it is
// false the setters just keep the value in the field, and the next Create applies it.
bool Joint::IsLive() const
{
    DropStaleKitJoint();
    return IsActive() && m_KitJoint != nullptr &&
           (m_KitJoint->getConstraint()->getFlags() & PxConstraintFlag::eBROKEN) == 0;
}

Rigidbody* Joint::OwnBody() const
{
    const GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? gameObject->FindComponent<Rigidbody>() : nullptr;
}

// Asks the body to create its actor before reading it, so the joint doesn't depend on the body
// having been woken first. Null means that there is no Rigidbody on the object or that it has no
// actor.
PxRigidActor* Joint::OwnActor() const
{
    Rigidbody* body = OwnBody();
    if (body == nullptr)
        return nullptr;
    body->Create(IsActive());
    return body->GetActor();
}

// Null is a valid answer here: the kit takes a null actor as the fixed world. That covers a joint
// with no connected body and one whose connected body is on an inactive object.
PxRigidActor* Joint::ConnectedActor() const
{
    Rigidbody* body = m_ConnectedBody;
    if (body == nullptr || body->GetGameObject() == nullptr || !body->GetGameObject()->IsActiveInHierarchy())
        return nullptr;
    body->Create(true);
    return body->GetActor();
}

Rigidbody* Joint::GetConnectedBody() const
{
    return m_ConnectedBody;
}

// A sleeping body would not react to a changed limit, drive or released joint, so both sides are
// woken after such changes.
void Joint::WakeBodies() const
{
    if (Rigidbody* connected = m_ConnectedBody)
        connected->WakeUpActor();
    if (Rigidbody* own = OwnBody())
        own->WakeUpActor();
}

// Runs after creation and after loading, so Create has to cope with a kit joint that already
// exists. An inactive object gives its kit joint up.
void Joint::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    if (IsActive())
        Create();
    else
        ReleaseKitJoint();
}

void Joint::BeforeDestroy()
{
    // Goes before the base class step because releasing still looks up the game object and both
    // bodies in order to wake them.
    ReleaseKitJoint();
    Super::BeforeDestroy();
}

void Joint::Deactivate(DeactivateMode mode)
{
    ReleaseKitJoint();
    Super::Deactivate(mode);
}

// Changes only the rotation part of the frames; the positions in the kit joint are kept. A vector
// that isn't finite is ignored.
void Joint::SetAxis(const Vector3f& axis)
{
    if (!IsFiniteVector(axis))
        return;
    m_Axis = axis;
    UpdateFramesIfLive(kRotations);
}

// Moves the position part of the frames. With auto configuration on, the connected anchor is
// worked out again from the new anchor, so both sides still meet at one point.
void Joint::SetAnchor(const Vector3f& anchor)
{
    if (!IsFiniteVector(anchor))
        return;
    m_Anchor = anchor;
    UpdateFramesIfLive(kPositions);
}

// Holds only with auto configuration off. With it on and the joint live, SetupFrames replaces the
// stored anchor at once with the computed one.
void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    if (!IsFiniteVector(anchor))
        return;
    m_ConnectedAnchor = anchor;
    UpdateFramesIfLive(kPositions);
}

// Switching it on for a live joint overwrites m_ConnectedAnchor with a computed value; switching
// it off again leaves that value in place.
void Joint::SetAutoConfigureConnectedAnchor(bool value)
{
    m_AutoConfigureConnectedAnchor = value;
    UpdateFramesIfLive(kPositionsAndRotations);
}

void Joint::SetEnableCollision(bool value)
{
    m_EnableCollision = value;
    if (IsLive())
        m_KitJoint->getConstraint()->setFlag(PxConstraintFlag::eCOLLISION_ENABLED, value);
}

void Joint::UpdateFramesIfLive(int flags)
{
    if (IsLive())
        SetupFrames(flags);
}

// Null is accepted and ties the joint to the world. The joint's own body is refused with an error
// and the old link stays. Create then runs either way on an active object, and FinalizeCreate
// notices a changed actor and rebuilds the frames.
void Joint::SetConnectedBody(Rigidbody* body)
{
    const PPtr<Rigidbody> value(body);
    if (!(value == m_ConnectedBody) && body != nullptr && body == OwnBody())
        ErrorString("A joint can't connect the body to itself.");
    else
        m_ConnectedBody = value;
    if (IsActive())
        Create();
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    // The kit takes force and torque in a single call, so the unchanged torque is passed along
    // again.
    if (IsLive())
        m_KitJoint->getConstraint()->setBreakForce(KitBreakValue(m_BreakForce), KitBreakValue(m_BreakTorque));
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (IsLive())
        m_KitJoint->getConstraint()->setBreakForce(KitBreakValue(m_BreakForce), KitBreakValue(m_BreakTorque));
}

// Needs a kit joint; callers check that first. The kit's flag is the reverse of the field: it
// disables preprocessing.
void Joint::ApplyPreprocessing()
{
    PxConstraint* constraint = m_KitJoint->getConstraint();
    constraint->setFlag(PxConstraintFlag::eDISABLE_PREPROCESSING, !m_EnablePreprocessing);
    // With preprocessing off, a small threshold makes the solver skip constraint rows that hardly
    // respond, which could otherwise produce huge impulses.
    constraint->setMinResponseThreshold(m_EnablePreprocessing ? 0.0f : 1e-8f);
}

void Joint::SetEnablePreprocessing(bool value)
{
    m_EnablePreprocessing = value;
    if (IsLive())
        ApplyPreprocessing();
}

// Zeroes both results first, so a joint without a kit joint reports no load. It doesn't ask
// IsLive, because DeliverJointBreaks needs the forces of a joint that has already broken.
void Joint::GetCurrentForces(Vector3f& force, Vector3f& torque) const
{
    force = torque = Vector3f(0, 0, 0);
    DropStaleKitJoint();
    if (m_KitJoint == nullptr)
        return;
    PxVec3 linear, angular;
    m_KitJoint->getConstraint()->getForce(linear, angular);
    force = FromKit(linear);
    torque = FromKit(angular);
}

// Gives the joint frame in world space. Directions are only rotated, so they stay perpendicular
// and of unit length whatever the object's scale. CharacterJoint has its own version, which takes
// the second direction from its swing axis.
void Joint::CalculateGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    // An axis shorter than about 0.003 has no usable direction and falls back to X.
    Vector3f x = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    // Perpendicular to both the axis and the line from the anchor to the object's origin. Anchor
    // (0,1,0) with axis (1,0,0) gives (0,0,1). An anchor at the origin or along the axis gives
    // zero, and OrthoNormalize is left to supply the second direction.
    Vector3f y = Cross(-m_Anchor, x);
    OrthoNormalize(x, y);
    const Transform* t = GetTransform();
    anchor = t->TransformPoint(m_Anchor);
    axis = RotateVectorByQuat(t->GetRotation(), x);
    normal = RotateVectorByQuat(t->GetRotation(), y);
}

// Returns the connected anchor in world space. With autoConfigure it also stores a new
// m_ConnectedAnchor that matches the own anchor: for a world anchor of (2,3,0) and an unrotated,
// unscaled body at (2,0,0), it stores (0,3,0). With no connected body the stored value is itself a
// world position.
Vector3f Joint::CalculateConnectedAnchor(bool autoConfigure)
{
    Rigidbody* connected = m_ConnectedBody;
    const Transform* k = connected != nullptr ? connected->GetTransform() : nullptr;
    if (autoConfigure)
    {
        const Vector3f world = GetTransform()->TransformPoint(m_Anchor);
        if (k == nullptr)
        {
            m_ConnectedAnchor = world;
            return world;
        }
        m_ConnectedAnchor = k->InverseTransformPoint(world);
    }
    return k != nullptr ? k->TransformPoint(m_ConnectedAnchor) : m_ConnectedAnchor;
}

// Writes the local poses of both actors, and only the parts named in flags. The same world
// directions go into both sides, so a full setup makes the current relative pose the joint's zero.
void Joint::SetupFrames(int flags)
{
    if (m_KitJoint == nullptr)
        return;
    Vector3f a, x, y;
    CalculateGlobalFrame(a, x, y);
    const Vector3f b = CalculateConnectedAnchor(m_AutoConfigureConnectedAnchor);
    // Both poses are read back first so that the part not named in flags survives the write.
    PxTransform pose0 = m_KitJoint->getLocalPose(PxJointActorIndex::eACTOR0);
    PxTransform pose1 = m_KitJoint->getLocalPose(PxJointActorIndex::eACTOR1);
    const Transform& t = *GetTransform();
    // The offset is unrotated but not unscaled. Kit actors know no scale, so any scale that
    // TransformPoint put into the world anchor has to remain in the local position.
    if (flags & kPositions)
        pose0.p = ToKit(InverseRotate(t, a - t.GetPosition()));
    if (flags & kRotations)
        pose0.q = ToKit(RotationFromColumns(InverseRotate(t, x), InverseRotate(t, y)));
    m_KitJoint->setLocalPose(PxJointActorIndex::eACTOR0, pose0);
    Rigidbody* connected = m_ConnectedBody;
    const Transform* k = connected != nullptr ? connected->GetTransform() : nullptr;
    if (k != nullptr)
    {
        if (flags & kPositions)
            pose1.p = ToKit(InverseRotate(*k, b - k->GetPosition()));
        if (flags & kRotations)
            pose1.q = ToKit(RotationFromColumns(InverseRotate(*k, x), InverseRotate(*k, y)));
    }
    else
    {
        // The world side has no transform to undo, so the world anchor and directions are its
        // local pose.
        if (flags & kPositions)
            pose1.p = ToKit(b);
        if (flags & kRotations)
            pose1.q = ToKit(RotationFromColumns(x, y));
    }
    m_KitJoint->setLocalPose(PxJointActorIndex::eACTOR1, pose1);
}

// Last common step of Create: applies break values, flags, actors and frames. It returns true if
// the frames were computed, and does nothing for a missing or broken kit joint, so callers needn't
// check for null. With swapBodies the connected actor takes the first slot.
bool Joint::FinalizeCreate(bool swapBodies)
{
    if (m_KitJoint == nullptr || (m_KitJoint->getConstraint()->getFlags() & PxConstraintFlag::eBROKEN) != 0)
        return false;
    PxConstraint* constraint = m_KitJoint->getConstraint();
    constraint->setBreakForce(KitBreakValue(m_BreakForce), KitBreakValue(m_BreakTorque));
    // RecordJointBreak finds the component through this pointer; without it a break would go
    // unreported.
    m_KitJoint->userData = this;
    ApplyPreprocessing();
    constraint->setFlag(PxConstraintFlag::eCOLLISION_ENABLED, m_EnableCollision);
    constraint->setFlag(PxConstraintFlag::eVISUALIZATION, true);
    PxRigidActor* own = OwnActor();
    PxRigidActor* connected = ConnectedActor();
    PxRigidActor* wanted0 = swapBodies ? connected : own;
    PxRigidActor* wanted1 = swapBodies ? own : connected;
    PxRigidActor *held0 = nullptr, *held1 = nullptr;
    m_KitJoint->getActors(held0, held1);
    bool computed = false;
    // Local poses are relative to the actors, so a change of actor makes the old frames
    // meaningless and both parts are computed again. An unchanged pair keeps its frames, even if
    // the bodies have moved apart since.
    if (held0 != wanted0 || held1 != wanted1)
    {
        m_KitJoint->setActors(wanted0, wanted1);
        SetupFrames(kPositionsAndRotations);
        computed = true;
    }
    // Set when a kit joint was released, or when SwitchKind built one for other actors. Clearing
    // it keeps later Create calls from redefining the rest pose.
    if (m_FramesDirty)
    {
        SetupFrames(kPositionsAndRotations);
        m_FramesDirty = false;
        computed = true;
    }
    return computed;
}

// Drops a stale pointer first, so only a joint of the current scene is released here. The dirty
// mark makes the next Create compute fresh frames from the bodies' poses at that time, and the
// bodies are woken so that they move freely at once.
void Joint::ReleaseKitJoint()
{
    DropStaleKitJoint();
    if (m_KitJoint != nullptr)
    {
        m_KitJoint->release();
        m_KitJoint = nullptr;
    }
    m_FramesDirty = true;
    WakeBodies();
}

// ---- HingeJoint ----------------------------------------------------------------

template <class TransferFunction> void HingeJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    TransferHead(transfer, true);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    // A bool stands before each of the three structs, and each is padded so the struct starts
    // aligned.
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits");
    TransferTail(transfer);
}

namespace
{
// Velocity keeps its sign because the sign is the direction of turning; force is a limit and can't
// be negative.
JointMotor ClampedMotor(JointMotor motor)
{
    motor.targetVelocity = ClampJointSigned(motor.targetVelocity);
    motor.force = ClampJointNonNegative(motor.force);
    return motor;
}

JointLimits ClampedLimits(JointLimits limits)
{
    limits.min = ClampJointSigned(limits.min);
    limits.max = ClampJointSigned(limits.max);
    // Crossed limits are swapped rather than refused: min 90 and max -30 become -30 and 90.
    // ApplyLimitValues relies on min not exceeding max. The cut to 177 degrees happens there, not
    // in the stored values.
    if (limits.min > limits.max)
        std::swap(limits.min, limits.max);
    limits.bounciness = ClampJointNonNegative(limits.bounciness);
    limits.bounceMinVelocity = ClampJointNonNegative(limits.bounceMinVelocity);
    limits.contactDistance = ClampJointNonNegative(limits.contactDistance);
    return limits;
}

JointSpring ClampedSpring(JointSpring spring)
{
    spring.spring = ClampJointNonNegative(spring.spring);
    spring.damper = ClampJointNonNegative(spring.damper);
    spring.targetPosition = std::clamp(spring.targetPosition, -180.0f, 180.0f);
    return spring;
}
} // namespace

// Runs loaded values through the same clamps as the setters, so the Apply methods can count on the
// same ranges either way.
void HingeJoint::CheckConsistency()
{
    Super::CheckConsistency();
    m_Motor = ClampedMotor(m_Motor);
    m_Limits = ClampedLimits(m_Limits);
    m_Spring = ClampedSpring(m_Spring);
}

// The hinge is backed by one of two kit joint types. This and D6 ask the kit joint for its type
// and return null for the other one, so callers can branch on the result before using
// type-specific calls.
PxRevoluteJoint* HingeJoint::Revolute() const
{
    return m_KitJoint != nullptr && m_KitJoint->getType() == PxJointType::eREVOLUTE
               ? static_cast<PxRevoluteJoint*>(m_KitJoint)
               : nullptr;
}

PxD6Joint* HingeJoint::D6() const
{
    return m_KitJoint != nullptr && m_KitJoint->getType() == PxJointType::eD6 ? static_cast<PxD6Joint*>(m_KitJoint)
                                                                              : nullptr;
}

void HingeJoint::ApplyLimitValues()
{
    const float lower = std::clamp(-m_Limits.max, -kHingeLimitDegrees, kHingeLimitDegrees) * kDegToRad;
    const float upper = std::clamp(-m_Limits.min, -kHingeLimitDegrees, kHingeLimitDegrees) * kDegToRad;
    const float range = upper - lower;
    // The contact distance is in degrees: held to the range in degrees too.
    const float contact = std::clamp(m_Limits.contactDistance, 0.0f, range / kDegToRad);
    PxJointAngularLimitPair pair(lower, upper, JointLimitContactDistance(contact, m_Limits.bounciness));
    pair.restitution = m_Limits.bounciness;
    pair.bounceThreshold = m_Limits.bounceMinVelocity;
    if (PxD6Joint* d6 = D6())
    {
        // A range of zero width is expressed as a locked axis instead of a limit with equal ends.
        // This can also come from the clamp: limits of 200 and 250 both end up at -177.
        d6->setMotion(PxD6Axis::eTWIST, lower != upper ? PxD6Motion::eLIMITED : PxD6Motion::eLOCKED);
        d6->setTwistLimit(pair);
    }
    else if (PxRevoluteJoint* revolute = Revolute())
        revolute->setLimit(pair);
    WakeBodies();
}

// Only the revolute kind has a motor; for the D6 kind this just wakes the bodies. The sign turns
// as it does for the limits, so 90 degrees per second becomes about -1.571 radians per second.
void HingeJoint::ApplyMotor()
{
    if (PxRevoluteJoint* revolute = Revolute())
    {
        revolute->setDriveVelocity(-m_Motor.targetVelocity * kDegToRad);
        revolute->setDriveForceLimit(m_Motor.force);
        // With free spin the motor drives up to its speed but doesn't brake a body that already
        // turns faster.
        revolute->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_FREESPIN, m_Motor.freeSpin != 0);
    }
    WakeBodies();
}

// Turns the limits on or off without changing the stored values. The revolute joint has a flag for
// it; the D6 joint has none, so the motion of its twist axis takes that role.
void HingeJoint::ApplyLimitSwitch()
{
    if (PxRevoluteJoint* revolute = Revolute())
        revolute->setRevoluteJointFlag(PxRevoluteJointFlag::eLIMIT_ENABLED, m_UseLimits);
    else if (PxD6Joint* d6 = D6())
    {
        if (m_UseLimits)
        {
            // Uses the same clamp as ApplyLimitValues, so both agree on when the axis is locked.
            const float lower = std::clamp(-m_Limits.max, -kHingeLimitDegrees, kHingeLimitDegrees);
            const float upper = std::clamp(-m_Limits.min, -kHingeLimitDegrees, kHingeLimitDegrees);
            d6->setMotion(PxD6Axis::eTWIST, lower != upper ? PxD6Motion::eLIMITED : PxD6Motion::eLOCKED);
        }
        else
            d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eFREE);
    }
    WakeBodies();
}

// Only the D6 kind can pull towards an angle. The drive gets no effective force limit and works as
// a force, so heavier bodies respond more slowly.
void HingeJoint::ApplySpring()
{
    if (PxD6Joint* d6 = D6())
    {
        if (m_UseD6)
        {
            d6->setDrive(PxD6Drive::eTWIST, PxD6JointDrive(m_Spring.spring, m_Spring.damper, PX_MAX_F32, false));
            // A rotation about X by an angle holds the sine and cosine of half of it. The sign
            // turns as for limits and motor: a target of 90 degrees gives a half angle of -0.785
            // and the quaternion (-0.707, 0, 0, 0.707).
            const float half = -m_Spring.targetPosition * kDegToRad * 0.5f;
            d6->setDrivePosition(PxTransform(PxVec3(0, 0, 0), PxQuat(std::sin(half), 0, 0, std::cos(half))));
        }
        else
            d6->setDrive(PxD6Drive::eTWIST, PxD6JointDrive(0, 0, PX_MAX_F32, false));
    }
    WakeBodies();
}

// Reads the rotations from the actors the kit joint really holds, not from the component's fields.
// Needs a kit joint; GetAngle, GetVelocity and Create check that before calling.
void HingeJoint::ActorRotations(Quaternionf& own, Quaternionf& connected) const
{
    PxRigidActor *actor0 = nullptr, *actor1 = nullptr;
    m_KitJoint->getActors(actor0, actor1);
    own = FromKit(KitRotation(actor0));
    connected = FromKit(KitRotation(actor1));
}

void HingeJoint::Create()
{
    // A spring needs the D6 kind, a motor the revolute kind. If both are switched on, the motor
    // wins and the spring is ignored.
    m_UseD6 = m_UseSpring && !m_UseMotor;
    PxRigidActor* own = OwnActor();
    PxPhysics* physics = GetPhysicsObject();
    if (own == nullptr || physics == nullptr)
    {
        // Without a body of its own there is nothing to hinge.
        if (m_KitJoint != nullptr)
            ReleaseKitJoint();
        return;
    }
    // Builds a new kit joint on every Create, even if the kind stays the same; frames are carried
    // over when the actors are unchanged.
    SwitchKind();
    if (m_KitJoint == nullptr)
        return;
    FinalizeCreate(false);
    Quaternionf qOwn, qConnected;
    ActorRotations(qOwn, qConnected);
    // Remembers the relative rotation at this moment as angle zero. GetAngle multiplies by it, so
    // right after Create the product is the identity and the angle is 0.
    m_InitialRelativeRotation = qConnected * Conjugate(qOwn);
}

// Replaces the kit joint with one of the kind m_UseD6 asks for and applies limits, spring and
// motor to it. Frames and actors are saved before the release, since they can't be read
// afterwards. Callers follow with FinalizeCreate, which adds what is common to the joint types.
void HingeJoint::SwitchKind()
{
    DropStaleKitJoint();
    PxTransform pose0, pose1;
    PxRigidActor *held0 = nullptr, *held1 = nullptr;
    if (m_KitJoint != nullptr)
    {
        pose0 = m_KitJoint->getLocalPose(PxJointActorIndex::eACTOR0);
        pose1 = m_KitJoint->getLocalPose(PxJointActorIndex::eACTOR1);
        m_KitJoint->getActors(held0, held1);
        m_KitJoint->release();
        m_KitJoint = nullptr;
    }
    PxPhysics* physics = GetPhysicsObject();
    PxRigidActor* own = OwnActor();
    PxRigidActor* connected = ConnectedActor();
    if (physics == nullptr || own == nullptr)
        return;
    if (m_UseD6)
    {
        PxD6Joint* d6 = PxD6JointCreate(*physics, own, PxTransform(), connected, PxTransform());
        if (d6 != nullptr)
        {
            // Locks everything except the twist, which leaves the D6 joint turning about one axis
            // as a hinge does.
            for (PxD6Axis::Enum axis : {PxD6Axis::eX, PxD6Axis::eY, PxD6Axis::eZ, PxD6Axis::eSWING1, PxD6Axis::eSWING2})
                d6->setMotion(axis, PxD6Motion::eLOCKED);
            d6->setMotion(PxD6Axis::eTWIST, m_UseLimits ? PxD6Motion::eLIMITED : PxD6Motion::eFREE);
        }
        m_KitJoint = Adopt(d6);
    }
    else
        m_KitJoint = Adopt(PxRevoluteJointCreate(*physics, own, PxTransform(), connected, PxTransform()));
    if (m_KitJoint == nullptr)
        return;
    // With no earlier joint the held actors are null, so the frames count as dirty and
    // FinalizeCreate computes them. With the same actors the saved poses stay valid, and the hinge
    // keeps its zero angle across the switch.
    if (own != held0 || connected != held1)
        m_FramesDirty = true;
    ApplyLimitSwitch();
    // Must stay conditional for the D6 kind: ApplyLimitValues sets the twist to limited or locked,
    // which would undo the free motion just chosen.
    if (m_UseLimits)
        ApplyLimitValues();
    if (m_UseD6)
        ApplySpring();
    if (m_UseMotor)
        if (PxRevoluteJoint* revolute = Revolute())
        {
            revolute->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, true);
            WakeBodies();
        }
    if (Revolute() != nullptr)
        ApplyMotor();
    // Gives the saved poses to the new joint, which was created with placeholder ones. If the
    // frames are dirty, FinalizeCreate overwrites them.
    m_KitJoint->setLocalPose(PxJointActorIndex::eACTOR0, pose0);
    m_KitJoint->setLocalPose(PxJointActorIndex::eACTOR1, pose1);
    WakeBodies();
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    m_Motor = ClampedMotor(motor);
    if (IsLive() && Revolute() != nullptr)
        ApplyMotor();
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    m_Limits = ClampedLimits(limits);
    if (!IsLive())
        return;
    ApplyLimitValues();
    // Comes after the values because ApplyLimitValues makes a D6 twist limited even with the
    // limits off; this puts the free motion back in that case.
    ApplyLimitSwitch();
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    m_Spring = ClampedSpring(spring);
    if (IsLive() && D6() != nullptr)
        ApplySpring();
}

void HingeJoint::SetUseLimits(bool value)
{
    m_UseLimits = value;
    if (IsLive())
        ApplyLimitSwitch();
}

// Returns true if it rebuilt the joint, which then already has all settings, so the caller has
// nothing left to apply. Returns false if the present kind can serve.
bool HingeJoint::SwitchKindIfNeeded()
{
    m_UseD6 = m_UseSpring && !m_UseMotor;
    // With neither motor nor spring in use, either kind will do, so the present one stays and a
    // rebuild is avoided. Turning off the spring of a D6 joint ends here, and SetUseSpring then
    // clears the drive through ApplySpring.
    if (m_UseD6 == (D6() != nullptr) || (!m_UseMotor && !m_UseSpring))
        return false;
    // The new kind keeps the frames and gets the finishing steps too, so that
    // it still breaks and reports.
    SwitchKind();
    FinalizeCreate(false);
    return true;
}

// Turning the motor on while a spring is active switches to the revolute kind, and turning it off
// brings the spring back. If the kind stays, only the drive flag changes.
void HingeJoint::SetUseMotor(bool value)
{
    m_UseMotor = value;
    if (!IsLive())
        m_UseD6 = m_UseSpring && !m_UseMotor;
    else if (!SwitchKindIfNeeded())
        if (PxRevoluteJoint* revolute = Revolute())
            revolute->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, m_UseMotor);
}

void HingeJoint::SetUseSpring(bool value)
{
    m_UseSpring = value;
    if (!IsLive())
        m_UseD6 = m_UseSpring && !m_UseMotor;
    else if (!SwitchKindIfNeeded() && D6() != nullptr)
        ApplySpring();
}

// Angle in degrees from -180 to 180, relative to the rotation stored by Create. It turns the
// relative rotation into an axis and an angle, then uses the hinge axis just for the sign.
float HingeJoint::GetAngle() const
{
    if (m_KitJoint == nullptr)
        return 0;
    Quaternionf qOwn, qConnected;
    ActorRotations(qOwn, qConnected);
    const Quaternionf delta = (qOwn * Conjugate(qConnected)) * m_InitialRelativeRotation;
    const Vector3f v(delta.x, delta.y, delta.z);
    const float length2 = SqrMagnitude(v);
    float angle = 0;
    Vector3f axis(1, 0, 0);
    // A vector part this small means practically no rotation, and dividing by its length would
    // blow up, so the angle stays 0.
    if (length2 >= 1e-16f)
    {
        const float length = std::sqrt(length2);
        axis = v / length;
        angle = std::fabs(delta.w) < 1e-8f ? 3.14159265f : 2 * std::atan2(length, delta.w);
    }
    float degrees = angle * kRadToDeg;
    // The same turn can be described about the opposite axis. For -30 degrees the rotation reads
    // as 30 about the reversed axis, which becomes 330 here and -30 after the fold below.
    if (Dot(axis, RotateVectorByQuat(qOwn, m_Axis)) < 0)
        degrees = 360 - degrees;
    if (degrees > 180)
        degrees -= 360;
    return degrees;
}

float HingeJoint::GetVelocity() const
{
    if (m_KitJoint == nullptr)
        return 0;
    PxRigidActor *actor0 = nullptr, *actor1 = nullptr;
    m_KitJoint->getActors(actor0, actor1);
    // A missing or static actor doesn't spin, so it counts as zero and the result is the other
    // side's own motion.
    auto spin = [](PxRigidActor* actor)
    {
        return actor != nullptr && actor->getType() == PxActorType::eRIGID_DYNAMIC
                   ? FromKit(static_cast<PxRigidDynamic*>(actor)->getAngularVelocity())
                   : Vector3f(0, 0, 0);
    };
    Quaternionf qOwn, qConnected;
    ActorRotations(qOwn, qConnected);
    // Velocity of the own body relative to the connected one, taken along the world-space axis.
    // One radian per second about a unit axis against a still partner gives about 57.3 degrees per
    // second.
    return Dot(spin(actor0) - spin(actor1), RotateVectorByQuat(qOwn, m_Axis)) * kRadToDeg;
}

// ---- FixedJoint ----------------------------------------------------------------

template <class TransferFunction> void FixedJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    // A fixed joint stores no anchor or axis, so it skips TransferHead and writes the connected
    // body itself.
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody");
    TransferTail(transfer);
}

void FixedJoint::Reset()
{
    Super::Reset();
    // Undoes the anchor at the renderer's top that the base class chose; a fixed joint holds at
    // the object's origin.
    m_Anchor = Vector3f(0, 0, 0);
}

void FixedJoint::Create()
{
    // Creates only if there is an own actor and no reusable joint. FinalizeCreate accepts a null
    // kit joint, so failure needs no separate branch.
    if (PxRigidActor* own = PrepareCreate(); own != nullptr && m_KitJoint == nullptr)
        m_KitJoint =
            Adopt(PxFixedJointCreate(*GetPhysicsObject(), own, PxTransform(), ConnectedActor(), PxTransform()));
    FinalizeCreate(false);
}

// ---- SpringJoint ---------------------------------------------------------------

namespace
{
// The lower bound keeps the tolerance above zero; zero and negative input become that tiny value.
float ClampTolerance(float tolerance)
{
    return std::clamp(tolerance, 1e-20f, kJointLargestValue);
}
} // namespace

template <class TransferFunction> void SpringJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TransferHead(transfer, false);
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_Damper, "m_Damper");
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_Tolerance, "m_Tolerance");
    TransferTail(transfer);
}

void SpringJoint::Reset()
{
    Super::Reset();
    m_MinDistance = m_MaxDistance = 0;
    m_Spring = 10;
    m_Damper = 0.2f;
    m_Tolerance = 0.025f;
}

void SpringJoint::CheckConsistency()
{
    Super::CheckConsistency();
    m_MinDistance = ClampJointNonNegative(m_MinDistance);
    m_MaxDistance = ClampJointNonNegative(m_MaxDistance);
    m_Spring = ClampJointNonNegative(m_Spring);
    m_Damper = ClampJointNonNegative(m_Damper);
    m_Tolerance = ClampTolerance(m_Tolerance);
}

// Sorts the two distances for the kit while the fields keep what was set: a minimum of 5 and a
// maximum of 2 act as 2 to 5. The setters can therefore be called in either order. Needs a live
// distance joint.
void SpringJoint::ApplyDistances()
{
    const float low = std::min(m_MinDistance, m_MaxDistance);
    const float high = std::max(m_MinDistance, m_MaxDistance);
    PxDistanceJoint* distance = Distance();
    if (high > distance->getMinDistance())
    {
        distance->setMinDistance(low);
        distance->setMaxDistance(high);
    }
    else
    {
        distance->setMaxDistance(high);
        distance->setMinDistance(low);
    }
}

// Reuses an unbroken kit joint or makes a new one, then writes all settings again. Settings come
// before FinalizeCreate, which deals with actors and frames.
void SpringJoint::Create()
{
    PxRigidActor* own = PrepareCreate();
    if (own == nullptr)
        return;
    PxPhysics* physics = GetPhysicsObject();
    if (m_KitJoint == nullptr)
        m_KitJoint = Adopt(PxDistanceJointCreate(*physics, own, PxTransform(), ConnectedActor(), PxTransform()));
    if (m_KitJoint == nullptr)
        return;
    PxDistanceJoint* distance = Distance();
    distance->setStiffness(m_Spring);
    distance->setDamping(m_Damper);
    distance->setTolerance(m_Tolerance);
    ApplyDistances();
    // Distances, stiffness and damping have no effect until their flags are set. Flags already
    // present are kept.
    distance->setDistanceJointFlags(distance->getDistanceJointFlags() | PxDistanceJointFlag::eMAX_DISTANCE_ENABLED |
                                    PxDistanceJointFlag::eMIN_DISTANCE_ENABLED | PxDistanceJointFlag::eSPRING_ENABLED);
    FinalizeCreate(false);
}

void SpringJoint::SetSpring(float spring)
{
    m_Spring = ClampJointNonNegative(spring);
    if (IsLive())
        Distance()->setStiffness(m_Spring);
}

void SpringJoint::SetDamper(float damper)
{
    m_Damper = ClampJointNonNegative(damper);
    if (IsLive())
        Distance()->setDamping(m_Damper);
}

void SpringJoint::SetMinDistance(float distance)
{
    m_MinDistance = ClampJointNonNegative(distance);
    if (IsLive())
        ApplyDistances();
}

void SpringJoint::SetMaxDistance(float distance)
{
    m_MaxDistance = ClampJointNonNegative(distance);
    if (IsLive())
        ApplyDistances();
}

void SpringJoint::SetTolerance(float tolerance)
{
    m_Tolerance = ClampTolerance(tolerance);
    if (IsLive())
        Distance()->setTolerance(m_Tolerance);
}

// ---- CharacterJoint ------------------------------------------------------------

namespace
{
constexpr float kHalfPi = 1.5707964f;
} // namespace

// Leaves the angle itself alone, because twist and swing limits have different ranges; the callers
// clamp it.
SoftJointLimit ClampedSoftLimit(SoftJointLimit limit)
{
    limit.bounciness = std::clamp(limit.bounciness, 0.0f, 1.0f);
    limit.contactDistance = ClampJointNonNegative(limit.contactDistance);
    return limit;
}

// Zero is let through because it means a locked axis, not a small limit. For a swing limit with
// the range 3 to 177, an angle of 1 becomes 3 and 200 becomes 177, but 0 stays 0.
SoftJointLimit ClampedNonZeroLimit(SoftJointLimit limit, float lowest, float highest)
{
    limit = ClampedSoftLimit(limit);
    if (limit.limit != 0)
        limit.limit = std::clamp(limit.limit, lowest, highest);
    return limit;
}

SoftJointLimit ClampedSwingLimit(SoftJointLimit limit)
{
    return ClampedNonZeroLimit(limit, 3.0f, kHingeLimitDegrees);
}

SoftJointLimitSpring ClampedLimitSpring(SoftJointLimitSpring spring)
{
    spring.spring = ClampJointNonNegative(spring.spring);
    spring.damper = ClampJointNonNegative(spring.damper);
    return spring;
}

void ConvertLegacyLimitPair(const SoftJointLimitSorvi4& first, const SoftJointLimitSorvi4& second,
                            SoftJointLimitSpring& spring, SoftJointLimit& outFirst, SoftJointLimit& outSecond)
{
    // The older layout has a spring on each limit, the current one a spring for each pair, so the
    // stronger value wins: 5 and 20 become 20. Stiffness and damping are chosen separately and may
    // come from different limits.
    spring.spring = std::max(first.spring, second.spring);
    spring.damper = std::max(first.damper, second.damper);
    // The older layout has no contact distance; 0 makes JointLimitContactDistance pick its
    // default.
    outFirst = {first.limit, first.bounciness, 0.0f};
    outSecond = {second.limit, second.bounciness, 0.0f};
}

CharacterJoint::CharacterJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode)
{
    // The same angles as in Reset; keep the two in step.
    m_LowTwistLimit.limit = -20;
    m_HighTwistLimit.limit = 70;
    m_Swing1Limit.limit = 40;
    m_Swing2Limit.limit = 40;
}

template <class TransferFunction> void CharacterJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TransferHead(transfer, true);
    transfer.Transfer(m_SwingAxis, "m_SwingAxis");
    // The branch for older data is compiled only for the type tree reader, which knows the version
    // of the data it reads.
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        if (transfer.IsVersionAtMost(1))
        {
            // The limits of version 1 carried their own springs.
            SoftJointLimitSorvi4 low, high, swing1, swing2;
            // The field names match the current layout but the struct type differs, so the values
            // are read into temporaries and then converted.
            transfer.Transfer(low, "m_LowTwistLimit");
            transfer.Transfer(high, "m_HighTwistLimit");
            transfer.Transfer(swing1, "m_Swing1Limit");
            transfer.Transfer(swing2, "m_Swing2Limit");
            ConvertLegacyLimitPair(low, high, m_TwistLimitSpring, m_LowTwistLimit, m_HighTwistLimit);
            ConvertLegacyLimitPair(swing1, swing2, m_SwingLimitSpring, m_Swing1Limit, m_Swing2Limit);
            transfer.Transfer(m_EnableProjection, "m_EnableProjection");
            transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
            transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
            TransferTail(transfer);
            // The old layout has been read to its end here; going on would read the same fields a
            // second time in the current form.
            return;
        }
    transfer.Transfer(m_TwistLimitSpring, "m_TwistLimitSpring");
    transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
    transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
    transfer.Transfer(m_SwingLimitSpring, "m_SwingLimitSpring");
    transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
    transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
    transfer.Transfer(m_EnableProjection, "m_EnableProjection");
    transfer.Align();
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    TransferTail(transfer);
}

void CharacterJoint::Reset()
{
    Super::Reset();
    m_TwistLimitSpring = m_SwingLimitSpring = SoftJointLimitSpring();
    m_LowTwistLimit = m_HighTwistLimit = m_Swing1Limit = m_Swing2Limit = SoftJointLimit();
    m_LowTwistLimit.limit = -20;
    m_HighTwistLimit.limit = 70;
    m_Swing1Limit.limit = m_Swing2Limit.limit = 40;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 180;
}

void CharacterJoint::CheckConsistency()
{
    Super::CheckConsistency();
    m_TwistLimitSpring = ClampedLimitSpring(m_TwistLimitSpring);
    m_SwingLimitSpring = ClampedLimitSpring(m_SwingLimitSpring);
    m_LowTwistLimit = ClampedSoftLimit(m_LowTwistLimit);
    m_HighTwistLimit = ClampedSoftLimit(m_HighTwistLimit);
    m_LowTwistLimit.limit = std::clamp(m_LowTwistLimit.limit, -kHingeLimitDegrees, kHingeLimitDegrees);
    m_HighTwistLimit.limit = std::clamp(m_HighTwistLimit.limit, -kHingeLimitDegrees, kHingeLimitDegrees);
    // Crossed twist limits are mended by pulling the low end down: low 50 and high 20 become 20
    // and 20, which ApplyTwistLimit turns into a locked axis.
    m_LowTwistLimit.limit = std::min(m_LowTwistLimit.limit, m_HighTwistLimit.limit);
    m_Swing1Limit = ClampedSwingLimit(m_Swing1Limit);
    m_Swing2Limit = ClampedSwingLimit(m_Swing2Limit);
    m_ProjectionDistance = ClampJointNonNegative(m_ProjectionDistance);
    m_ProjectionAngle = std::clamp(m_ProjectionAngle, 0.0f, 180.0f);
}

void CharacterJoint::CalculateGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Vector3f x = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    // The swing axis takes the place of the direction the base class derives from the anchor.
    // After OrthoNormalize it is the Y axis of the joint frame, about which the first swing limit
    // acts.
    Vector3f y = m_SwingAxis;
    OrthoNormalize(x, y);
    const Transform* t = GetTransform();
    anchor = t->TransformPoint(m_Anchor);
    axis = RotateVectorByQuat(t->GetRotation(), x);
    normal = RotateVectorByQuat(t->GetRotation(), y);
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    if (!IsFiniteVector(axis))
        return;
    m_SwingAxis = axis;
    if (IsActive())
        UpdateFramesIfLive(kRotations);
}

// Writes both ends of the twist, but takes bounce and contact distance from the end named by low.
// The kit has one value of each for the pair, so the end applied last decides them.
void CharacterJoint::ApplyTwistLimit(bool low)
{
    const SoftJointLimit& applied = low ? m_LowTwistLimit : m_HighTwistLimit;
    // Both ends from the stored pair, so the kit never sees them crossed.
    const float lower = m_LowTwistLimit.limit * kDegToRad;
    const float upper = m_HighTwistLimit.limit * kDegToRad;
    // Starts from the kit's present pair so that the stiffness and damping set by ApplyTwistSpring
    // are kept.
    PxJointAngularLimitPair pair = D6()->getTwistLimit();
    pair.lower = lower;
    pair.upper = upper;
    pair.restitution = applied.bounciness;
    pair.contactDistance = JointLimitContactDistance(applied.contactDistance, applied.bounciness);
    D6()->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLIMITED);
    D6()->setTwistLimit(pair);
    // Equal ends mean no room to twist, so the limited motion set above is replaced by a lock.
    if (upper == lower)
        D6()->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLOCKED);
}

void CharacterJoint::ApplySwingLimit(bool first)
{
    const SoftJointLimit& limit = first ? m_Swing1Limit : m_Swing2Limit;
    // Both swing angles share one cone. Reading it back keeps the other angle and the spring
    // values as they are.
    PxJointLimitCone cone = D6()->getSwingLimit();
    const float angle = limit.limit == 0 ? kHalfPi : limit.limit * kDegToRad;
    (first ? cone.yAngle : cone.zAngle) = angle;
    cone.restitution = limit.bounciness;
    cone.contactDistance = JointLimitContactDistance(limit.contactDistance, limit.bounciness);
    const PxD6Axis::Enum axis = first ? PxD6Axis::eSWING1 : PxD6Axis::eSWING2;
    D6()->setMotion(axis, PxD6Motion::eLIMITED);
    D6()->setSwingLimit(cone);
    if (limit.limit == 0)
        D6()->setMotion(axis, PxD6Motion::eLOCKED);
}

void CharacterJoint::ApplyTwistSpring()
{
    PxJointAngularLimitPair pair = D6()->getTwistLimit();
    pair.stiffness = m_TwistLimitSpring.spring;
    pair.damping = m_TwistLimitSpring.damper;
    // The contact distance follows the low limit, combined with the bounce currently in the pair.
    // Create runs this after both twist limits, so this value is the one that remains.
    pair.contactDistance = JointLimitContactDistance(m_LowTwistLimit.contactDistance, pair.restitution);
    D6()->setTwistLimit(pair);
}

void CharacterJoint::ApplySwingSpring()
{
    PxJointLimitCone cone = D6()->getSwingLimit();
    cone.stiffness = m_SwingLimitSpring.spring;
    cone.damping = m_SwingLimitSpring.damper;
    D6()->setSwingLimit(cone);
}

// The tolerances say how far the joint may drift before the kit corrects the pose directly; they
// matter only while the projection flag is on.
void CharacterJoint::ApplyProjection()
{
    D6()->setProjectionLinearTolerance(m_ProjectionDistance);
    D6()->setProjectionAngularTolerance(m_ProjectionAngle * kDegToRad);
    m_KitJoint->getConstraint()->setFlag(PxConstraintFlag::ePROJECTION, m_EnableProjection);
}

// Works on a new or a reused kit joint alike, so motions are reset first and the Apply methods
// then lock the axes whose limits ask for it. The twist spring must follow the twist limits, since
// it reads their bounce back from the kit.
void CharacterJoint::Create()
{
    PxRigidActor* own = PrepareCreate();
    // PrepareCreate has already released any leftover joint in this case.
    if (own == nullptr)
        return;
    PxPhysics* physics = GetPhysicsObject();
    if (m_KitJoint == nullptr)
    {
        m_KitJoint = Adopt(PxD6JointCreate(*physics, own, PxTransform(), ConnectedActor(), PxTransform()));
        if (m_KitJoint == nullptr)
            return;
        m_KitJoint->getConstraint()->setFlag(PxConstraintFlag::eVISUALIZATION, true);
    }
    for (PxD6Axis::Enum axis : {PxD6Axis::eX, PxD6Axis::eY, PxD6Axis::eZ})
        D6()->setMotion(axis, PxD6Motion::eLOCKED);
    for (PxD6Axis::Enum axis : {PxD6Axis::eTWIST, PxD6Axis::eSWING1, PxD6Axis::eSWING2})
        D6()->setMotion(axis, PxD6Motion::eLIMITED);
    ApplyProjection();
    ApplyTwistLimit(true);
    ApplyTwistLimit(false);
    ApplySwingLimit(true);
    ApplySwingLimit(false);
    ApplyTwistSpring();
    ApplySwingSpring();
    FinalizeCreate(false);
}

// The low end can't pass the stored high end: with a high limit of 70, a low of 90 becomes 70. To
// move the range from -20..70 up to 80..100, set the high limit first; the other order ends at
// 70..100.
void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    m_LowTwistLimit = ClampedSoftLimit(limit);
    m_LowTwistLimit.limit =
        std::min(std::clamp(m_LowTwistLimit.limit, -kHingeLimitDegrees, kHingeLimitDegrees), m_HighTwistLimit.limit);
    if (IsLive())
        ApplyTwistLimit(true);
}

// Mirror of SetLowTwistLimit: a value below the stored low end is raised to it. When moving the
// range down, set the low limit first.
void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit)
{
    m_HighTwistLimit = ClampedSoftLimit(limit);
    m_HighTwistLimit.limit =
        std::max(std::clamp(m_HighTwistLimit.limit, -kHingeLimitDegrees, kHingeLimitDegrees), m_LowTwistLimit.limit);
    if (IsLive())
        ApplyTwistLimit(false);
}

// An angle of 0 locks this swing axis; any other is held between 3 and 177 degrees.
void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit)
{
    m_Swing1Limit = ClampedSwingLimit(limit);
    if (IsLive())
        ApplySwingLimit(true);
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit)
{
    m_Swing2Limit = ClampedSwingLimit(limit);
    if (IsLive())
        ApplySwingLimit(false);
}

void CharacterJoint::SetTwistLimitSpring(const SoftJointLimitSpring& spring)
{
    m_TwistLimitSpring = ClampedLimitSpring(spring);
    if (IsLive())
        ApplyTwistSpring();
}

void CharacterJoint::SetSwingLimitSpring(const SoftJointLimitSpring& spring)
{
    m_SwingLimitSpring = ClampedLimitSpring(spring);
    if (IsLive())
        ApplySwingSpring();
}

void CharacterJoint::SetEnableProjection(bool value)
{
    m_EnableProjection = value;
    if (IsLive())
        m_KitJoint->getConstraint()->setFlag(PxConstraintFlag::ePROJECTION, value);
}

void CharacterJoint::SetProjectionDistance(float distance)
{
    m_ProjectionDistance = std::clamp(distance, 0.0f, PX_MAX_F32);
    if (IsLive())
        D6()->setProjectionLinearTolerance(m_ProjectionDistance);
}

void CharacterJoint::SetProjectionAngle(float degrees)
{
    m_ProjectionAngle = std::clamp(degrees, 0.0f, 180.0f);
    if (IsLive())
        D6()->setProjectionAngularTolerance(m_ProjectionAngle * kDegToRad);
}

// ---- Breaks --------------------------------------------------------------------

void RecordJointBreak(const PxConstraintInfo& info)
{
    // Stores the instance id and not the pointer, because the joint may be destroyed before the
    // breaks are delivered. Constraints without a kit joint or without a component behind them are
    // passed over.
    const PxJoint* kitJoint = static_cast<const PxJoint*>(info.externalReference);
    const Joint* joint = kitJoint != nullptr ? static_cast<const Joint*>(kitJoint->userData) : nullptr;
    if (joint != nullptr)
        s_BrokenJoints.push_back(joint->GetInstanceID());
}

void DeliverJointBreaks()
{
    if (s_BrokenJoints.empty())
        return;
    std::vector<int32_t> broken;
    // Takes the list over before any message goes out. A break recorded while handlers run lands
    // in the emptied list and waits for the next call, so the loops below don't walk a changing
    // vector.
    broken.swap(s_BrokenJoints);
    std::vector<float> magnitudes(broken.size(), 0.0f);
    // Reads all forces before the first message, since a handler may change or destroy other
    // joints of the batch. Joints that are gone or inactive keep a magnitude of 0.
    for (size_t i = 0; i < broken.size(); ++i)
    {
        Joint* joint = ObjectCast<Joint>(Object::FindByInstanceID(broken[i]));
        GameObject* gameObject = joint != nullptr ? joint->GetGameObject() : nullptr;
        if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
            continue;
        Vector3f force, torque;
        joint->GetCurrentForces(force, torque);
        magnitudes[i] = Magnitude(force);
    }
    for (size_t i = 0; i < broken.size(); ++i)
    {
        // Looked up again for each joint because the handler of an earlier one may have destroyed
        // it.
        Joint* joint = ObjectCast<Joint>(Object::FindByInstanceID(broken[i]));
        if (joint == nullptr || joint->GetGameObject() == nullptr)
            continue;
        if (joint->GetGameObject()->IsActiveInHierarchy())
        {
            // The earlier flags are put back right after the message, so the change covers only
            // the handlers.
            const int previous = SetObjectActivityFlags(1);
            joint->GetGameObject()->SendMessage(kOnJointBreak, MessagePayload::WithFloat(magnitudes[i]));
            SetObjectActivityFlags(previous);
        }
        // The handler may have destroyed this joint or its object, so the old pointer can't be
        // used. A joint that is still there is destroyed, even if its object is inactive and got
        // no message.
        Joint* alive = ObjectCast<Joint>(Object::FindByInstanceID(broken[i]));
        if (alive != nullptr && alive->GetGameObject() != nullptr)
            DestroyObjectChecked(alive, true);
    }
}

// The head and tail transfers of the joints defined in other files.
#define SORVI_JOINT_PARTS(TransferFunction)                                                                            \
    template void Joint::TransferHead<TransferFunction>(TransferFunction&, bool);                                      \
    template void Joint::TransferTail<TransferFunction>(TransferFunction&);
// The template bodies live in this source file, so each transfer type that other files use must be
// instantiated here, or linking fails. Add a line when a new transfer type appears.
SORVI_JOINT_PARTS(TypeTreeReadTransfer)
SORVI_JOINT_PARTS(SwappedBinaryReadTransfer)
SORVI_JOINT_PARTS(TypeTreeBuildTransfer)
SORVI_JOINT_PARTS(RemapTransfer)
SORVI_JOINT_PARTS(BinaryReadTransfer)
SORVI_JOINT_PARTS(BinaryWriteTransfer)
#undef SORVI_JOINT_PARTS
