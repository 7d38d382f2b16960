/*
 * Keeps the settings of a joint with six configurable axes and mirrors them onto a PhysX D6 joint.
 * Setters first store a value, limited to its range where it has one, and then push it to the kit
 * joint if there is one, so settings made earlier wait in the fields until Create applies them.
 * Most changes reapply everything through ApplyAll; targets update only the drive and wake the
 * bodies, and changes to the axes or the body order recompute the joint frames. With swapped
 * bodies, the frames are computed in the normal order and their poses exchanged afterwards.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics3D/Components/Joints.h"
#include "Runtime/Physics3D/Components/PhysicsConversions.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(ConfigurableJoint)

namespace
{
constexpr float kDegToRad = 0.017453292f;
// Stands in for a swing limit of zero in ApplyAll.
constexpr float kHalfPi = 1.5707964f;
// Keeps each twist bound short of a half turn, so the range from low to high spans at most 354
// degrees.
constexpr float kTwistLimitDegrees = 177.0f;

bool IsFiniteVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vector3f ClampedSignedVector(const Vector3f& v)
{
    return Vector3f(ClampJointSigned(v.x), ClampJointSigned(v.y), ClampJointSigned(v.z));
}

JointDrive ClampedDrive(JointDrive drive)
{
    drive.positionSpring = ClampJointNonNegative(drive.positionSpring);
    drive.positionDamper = ClampJointNonNegative(drive.positionDamper);
    drive.maximumForce = ClampJointNonNegative(drive.maximumForce);
    return drive;
}

SoftJointLimit ClampedLinearLimit(SoftJointLimit limit)
{
    return ClampedNonZeroLimit(limit, 0.001f, kJointLargestValue);
}

// Twist limits are signed, unlike sizes or distances; whatever the shared clamping leaves, the
// angle ends within -177 to 177 degrees.
SoftJointLimit ClampedTwistLimit(SoftJointLimit limit)
{
    limit = ClampedSoftLimit(limit);
    limit.limit = std::clamp(limit.limit, -kTwistLimitDegrees, kTwistLimitDegrees);
    return limit;
}

// The last argument makes this a force drive and not an acceleration drive, so the same spring
// moves a heavy body more slowly than a light one.
PxD6JointDrive KitDrive(const JointDrive& drive)
{
    return PxD6JointDrive(drive.positionSpring, drive.positionDamper, drive.maximumForce, false);
}

// A value that is neither locked nor limited counts as free, including an unknown number from
// loaded data.
PxD6Motion::Enum KitMotion(int32_t motion)
{
    return motion == ConfigurableJoint::kLocked    ? PxD6Motion::eLOCKED
           : motion == ConfigurableJoint::kLimited ? PxD6Motion::eLIMITED
                                                   : PxD6Motion::eFREE;
}
} // namespace

// The order of these calls is the order of the serialized data, and the names are what stored
// fields are matched by. Moving or renaming one changes the format.
template <class TransferFunction> void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TransferHead(transfer, true);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
    transfer.Transfer(m_XMotion, "m_XMotion");
    transfer.Transfer(m_YMotion, "m_YMotion");
    transfer.Transfer(m_ZMotion, "m_ZMotion");
    transfer.Transfer(m_AngularXMotion, "m_AngularXMotion");
    transfer.Transfer(m_AngularYMotion, "m_AngularYMotion");
    transfer.Transfer(m_AngularZMotion, "m_AngularZMotion");
    // Only a transfer that reads with a type tree can ask for the stored version; the others use
    // the current layout.
    bool legacyLimits = false;
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        legacyLimits = transfer.IsVersionAtMost(1);
    if (legacyLimits)
    {
        // The limits of version 1 carried their own springs.
        SoftJointLimitSorvi4 linear, lowX, highX, y, z;
        // The old fields have the same names as the new ones but another structure, so they are
        // read into temporaries and split up.
        transfer.Transfer(linear, "m_LinearLimit");
        transfer.Transfer(lowX, "m_LowAngularXLimit");
        transfer.Transfer(highX, "m_HighAngularXLimit");
        transfer.Transfer(y, "m_AngularYLimit");
        transfer.Transfer(z, "m_AngularZLimit");
        m_LinearLimitSpring = {linear.spring, linear.damper};
        m_LinearLimit = {linear.limit, linear.bounciness, 0.0f};
        // Version 1 had a spring on each of the two limits; now the pair shares one, so both are
        // converted together. The Y and Z limits below go the same way.
        ConvertLegacyLimitPair(lowX, highX, m_AngularXLimitSpring, m_LowAngularXLimit, m_HighAngularXLimit);
        ConvertLegacyLimitPair(y, z, m_AngularYZLimitSpring, m_AngularYLimit, m_AngularZLimit);
    }
    else
    {
        transfer.Transfer(m_LinearLimitSpring, "m_LinearLimitSpring");
        transfer.Transfer(m_LinearLimit, "m_LinearLimit");
        transfer.Transfer(m_AngularXLimitSpring, "m_AngularXLimitSpring");
        transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
        transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
        transfer.Transfer(m_AngularYZLimitSpring, "m_AngularYZLimitSpring");
        transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
        transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
    }
    transfer.Transfer(m_TargetPosition, "m_TargetPosition");
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
    transfer.Transfer(m_XDrive, "m_XDrive");
    transfer.Transfer(m_YDrive, "m_YDrive");
    transfer.Transfer(m_ZDrive, "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation");
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
    transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
    transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    transfer.Transfer(m_SwapBodies, "m_SwapBodies");
    // The two flags before this are single bytes; padding brings the tail back to an aligned
    // position.
    transfer.Align();
    TransferTail(transfer);
}

// Sets fields only and does not call ApplyAll. By default all six axes are free and projection is
// off, as ApplyAll turns it on for mode 1 alone.
void ConfigurableJoint::Reset()
{
    Super::Reset();
    m_XMotion = m_YMotion = m_ZMotion = kFree;
    m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = kFree;
    m_LinearLimitSpring = m_AngularXLimitSpring = m_AngularYZLimitSpring = SoftJointLimitSpring();
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit = SoftJointLimit();
    m_XDrive = m_YDrive = m_ZDrive = m_AngularYZDrive = m_AngularXDrive = m_SlerpDrive = JointDrive();
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 180.0f;
    m_RotationDriveMode = kDriveXAndYZ;
    m_ConfiguredInWorldSpace = m_SwapBodies = false;
    m_TargetPosition = m_TargetVelocity = m_TargetAngularVelocity = Vector3f(0, 0, 0);
    m_TargetRotation = Quaternionf::Identity();
    m_SecondaryAxis = Vector3f(0, 1, 0);
}

// Brings loaded values into the ranges the setters enforce, since loading writes the fields
// directly. Motions and modes are not checked here.
void ConfigurableJoint::ClampAll()
{
    m_LinearLimitSpring = ClampedLimitSpring(m_LinearLimitSpring);
    m_AngularXLimitSpring = ClampedLimitSpring(m_AngularXLimitSpring);
    m_AngularYZLimitSpring = ClampedLimitSpring(m_AngularYZLimitSpring);
    m_LinearLimit = ClampedLinearLimit(m_LinearLimit);
    m_AngularYLimit = ClampedSwingLimit(m_AngularYLimit);
    m_AngularZLimit = ClampedSwingLimit(m_AngularZLimit);
    m_LowAngularXLimit = ClampedTwistLimit(m_LowAngularXLimit);
    m_HighAngularXLimit = ClampedTwistLimit(m_HighAngularXLimit);
    // Both ends are clamped first, then the low one gives way: a low of 50 with a high of 20
    // becomes 20. ApplyAll relies on low not exceeding high.
    m_LowAngularXLimit.limit = std::min(m_LowAngularXLimit.limit, m_HighAngularXLimit.limit);
    for (JointDrive* drive : {&m_XDrive, &m_YDrive, &m_ZDrive, &m_AngularYZDrive, &m_AngularXDrive, &m_SlerpDrive})
        *drive = ClampedDrive(*drive);
    m_ProjectionDistance = ClampJointNonNegative(m_ProjectionDistance);
    m_ProjectionAngle = std::clamp(m_ProjectionAngle, 0.0f, 180.0f);
    m_TargetPosition = ClampedSignedVector(m_TargetPosition);
    m_TargetVelocity = ClampedSignedVector(m_TargetVelocity);
    m_TargetAngularVelocity = ClampedSignedVector(m_TargetAngularVelocity);
    // One bad component spoils the whole rotation, so it is replaced as a whole and not component
    // by component.
    const Quaternionf& q = m_TargetRotation;
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        m_TargetRotation = Quaternionf::Identity();
}

void ConfigurableJoint::CheckConsistency()
{
    Super::CheckConsistency();
    ClampAll();
}

// Gives the joint's anchor and two perpendicular directions in world space.
void ConfigurableJoint::CalculateGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    // An axis shorter than about 0.003 has no dependable direction to normalize, so X takes its
    // place.
    Vector3f x = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    Vector3f y = m_SecondaryAxis;
    // Works on local copies, so the stored axes stay as they were set.
    OrthoNormalize(x, y);
    const Transform* t = GetTransform();
    anchor = t->TransformPoint(m_Anchor);
    // Here the axes are already world directions and skip the body's rotation. The anchor is still
    // a local point in both cases.
    if (m_ConfiguredInWorldSpace)
    {
        axis = x;
        normal = y;
        return;
    }
    axis = RotateVectorByQuat(t->GetRotation(), x);
    normal = RotateVectorByQuat(t->GetRotation(), y);
}

// Indexes 0 to 2 are linear X, Y and Z, 3 to 5 angular X, Y and Z. Others go to the nearest end:
// -1 means linear X, 9 angular Z.
const int32_t* ConfigurableJoint::MotionField(int which) const
{
    const int32_t* fields[6] = {&m_XMotion,        &m_YMotion,        &m_ZMotion,
                                &m_AngularXMotion, &m_AngularYMotion, &m_AngularZMotion};
    return fields[std::clamp(which, 0, 5)];
}

// Not the order of the motions: 3 is the shared angular YZ drive, 4 the angular X drive and 5 the
// slerp drive. Out-of-range indexes go to the nearest end.
const JointDrive* ConfigurableJoint::DriveField(int which) const
{
    const JointDrive* fields[6] = {&m_XDrive, &m_YDrive, &m_ZDrive, &m_AngularYZDrive, &m_AngularXDrive, &m_SlerpDrive};
    return fields[std::clamp(which, 0, 5)];
}

// Pushes every setting to the kit joint, which must exist. Motions go first because the limit
// steps below may override a limited one with locked. That override touches only the kit joint:
// the stored motion stays limited, so a later nonzero limit frees the axis again on the next call.
void ConfigurableJoint::ApplyAll()
{
    PxD6Joint& d6 = *D6();
    d6.setMotion(PxD6Axis::eX, KitMotion(m_XMotion));
    d6.setMotion(PxD6Axis::eY, KitMotion(m_YMotion));
    d6.setMotion(PxD6Axis::eZ, KitMotion(m_ZMotion));
    // In the kit's terms, twist is the turn about the joint's X axis, and the two swings are those
    // about Y and Z.
    d6.setMotion(PxD6Axis::eSWING1, KitMotion(m_AngularYMotion));
    d6.setMotion(PxD6Axis::eSWING2, KitMotion(m_AngularZMotion));
    d6.setMotion(PxD6Axis::eTWIST, KitMotion(m_AngularXMotion));

    if (m_LinearLimit.limit != 0)
    {
        PxJointLinearLimit linear(m_LinearLimit.limit);
        linear.restitution = m_LinearLimit.bounciness;
        linear.bounceThreshold = 0;
        linear.stiffness = m_LinearLimitSpring.spring;
        linear.damping = m_LinearLimitSpring.damper;
        // A bouncing limit gets a tiny contact distance, a limit without bounce at least 0.2: a
        // setting of 0.05 gives 0.2, and 0.5 stays 0.5.
        linear.contactDistance =
            m_LinearLimit.bounciness > 0
                ? 1e-5f
                : std::max(0.2f, m_LinearLimit.contactDistance > 0 ? m_LinearLimit.contactDistance : 0.2f);
        d6.setLinearLimit(linear);
    }
    else
        // No distance to move: a limited linear motion is locked.
        for (PxD6Axis::Enum axis : {PxD6Axis::eX, PxD6Axis::eY, PxD6Axis::eZ})
            if (d6.getMotion(axis) == PxD6Motion::eLIMITED)
                d6.setMotion(axis, PxD6Motion::eLOCKED);

    // The cone needs angles above zero, so a zero limit is passed as 90 degrees and a limited axis
    // is locked further down instead. A limit of 45 degrees becomes about 0.785 radians.
    PxJointLimitCone cone(m_AngularYLimit.limit == 0 ? kHalfPi : m_AngularYLimit.limit * kDegToRad,
                          m_AngularZLimit.limit == 0 ? kHalfPi : m_AngularZLimit.limit * kDegToRad);
    // The cone has a single set of these values for both swings, so bounciness and contact
    // distance come from the Y limit, and those of the Z limit have no effect.
    cone.restitution = m_AngularYLimit.bounciness;
    cone.bounceThreshold = 0.5f;
    cone.stiffness = m_AngularYZLimitSpring.spring;
    cone.damping = m_AngularYZLimitSpring.damper;
    cone.contactDistance = JointLimitContactDistance(m_AngularYLimit.contactDistance, m_AngularYLimit.bounciness);
    d6.setSwingLimit(cone);
    // Asks the stored motion, so a free axis stays free even with a zero limit.
    if (m_AngularYLimit.limit == 0 && m_AngularYMotion == kLimited)
        d6.setMotion(PxD6Axis::eSWING1, PxD6Motion::eLOCKED);
    if (m_AngularZLimit.limit == 0 && m_AngularZMotion == kLimited)
        d6.setMotion(PxD6Axis::eSWING2, PxD6Motion::eLOCKED);

    const float lower = m_LowAngularXLimit.limit * kDegToRad;
    const float upper = m_HighAngularXLimit.limit * kDegToRad;
    PxJointAngularLimitPair twist(lower, upper);
    // The pair also has one set of values, taken from the low limit; the high limit contributes
    // only its angle.
    twist.restitution = m_LowAngularXLimit.bounciness;
    twist.bounceThreshold = 0.5f;
    twist.stiffness = m_AngularXLimitSpring.spring;
    twist.damping = m_AngularXLimitSpring.damper;
    // The contact distance cannot exceed the range itself: from -10 to 30 degrees, a setting of 60
    // becomes 40. The clamp needs a range that is not negative, which holds because the setters
    // and ClampAll keep low at or below high.
    const float contactDegrees = std::clamp(m_LowAngularXLimit.contactDistance, 0.0f, (upper - lower) / kDegToRad);
    twist.contactDistance = JointLimitContactDistance(contactDegrees, m_LowAngularXLimit.bounciness);
    d6.setTwistLimit(twist);
    // A range without width leaves nothing to move in, so limited twist is locked.
    if (lower == upper && m_AngularXMotion == kLimited)
        d6.setMotion(PxD6Axis::eTWIST, PxD6Motion::eLOCKED);

    d6.setDrive(PxD6Drive::eX, KitDrive(m_XDrive));
    d6.setDrive(PxD6Drive::eY, KitDrive(m_YDrive));
    d6.setDrive(PxD6Drive::eZ, KitDrive(m_ZDrive));
    // Slerp mode turns about all three axes with one drive; otherwise the twist about X and the
    // swings about Y and Z have drives of their own.
    if (m_RotationDriveMode == kDriveSlerp)
        d6.setDrive(PxD6Drive::eSLERP, KitDrive(m_SlerpDrive));
    else
    {
        d6.setDrive(PxD6Drive::eTWIST, KitDrive(m_AngularXDrive));
        d6.setDrive(PxD6Drive::eSWING, KitDrive(m_AngularYZDrive));
    }
    d6.setDrivePosition(PxTransform(ToKit(m_TargetPosition), ToKit(m_TargetRotation)));
    d6.setDriveVelocity(ToKit(m_TargetVelocity), ToKit(m_TargetAngularVelocity));

    d6.setProjectionLinearTolerance(m_ProjectionDistance);
    d6.setProjectionAngularTolerance(m_ProjectionAngle * kDegToRad);
    // The tolerances above are set in any mode, but they matter only while this flag is on.
    m_KitJoint->getConstraint()->setFlag(PxConstraintFlag::ePROJECTION, m_ProjectionMode == 1);
}

// Without a kit joint nothing is lost: the fields hold the value, and Create applies them all.
void ConfigurableJoint::ApplyIfLive()
{
    if (IsLive())
        ApplyAll();
}

// Both poses are read before either is written, or the first write would destroy one. A second
// call undoes the first.
void ConfigurableJoint::ExchangePoses()
{
    const PxTransform pose0 = m_KitJoint->getLocalPose(PxJointActorIndex::eACTOR0);
    const PxTransform pose1 = m_KitJoint->getLocalPose(PxJointActorIndex::eACTOR1);
    m_KitJoint->setLocalPose(PxJointActorIndex::eACTOR0, pose1);
    m_KitJoint->setLocalPose(PxJointActorIndex::eACTOR1, pose0);
}

// Builds the kit joint if there is none and otherwise reuses it; either way the settings are
// applied again and the frames finished after them.
void ConfigurableJoint::Create()
{
    PxRigidActor* own = PrepareCreate();
    if (own == nullptr)
        return;
    if (m_KitJoint == nullptr)
    {
        PxRigidActor* connected = ConnectedActor();
        // The joint's actor order decides which body the drives and limits are measured from, so
        // swapping passes the connected body first.
        m_KitJoint = Adopt(PxD6JointCreate(*GetPhysicsObject(), m_SwapBodies ? connected : own, PxTransform(),
                                           m_SwapBodies ? own : connected, PxTransform()));
        // ApplyAll uses the joint without a check, so a failed creation has to end here.
        if (m_KitJoint == nullptr)
            return;
    }
    ApplyAll();
    // The frames are computed with the own body's pose on actor 0; a swapped
    // joint then puts each pose on the body it belongs to, after a frame
    // computation only (otherwise the poses are in place already).
    if (FinalizeCreate(m_SwapBodies) && m_SwapBodies)
        ExchangePoses();
}

void ConfigurableJoint::UpdateFramesIfLive(int flags)
{
    if (!IsLive())
        return;
    // The half not recomputed is read back from where it belongs.
    if (m_SwapBodies)
        ExchangePoses();
    // Works with the own body's pose on actor 0, which the exchange before it provides for a
    // swapped joint.
    SetupFrames(flags);
    // Puts each pose back with the body that actually holds that place.
    if (m_SwapBodies)
        ExchangePoses();
}

// A non-finite axis is ignored and the old one kept. Only the rotations are renewed, since the
// anchor does not depend on this axis.
void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    if (!IsFiniteVector(axis))
        return;
    m_SecondaryAxis = axis;
    UpdateFramesIfLive(kRotations);
}

// The field comes back as a pointer to const, so the cast is needed to write it. The value is
// stored unchecked; KitMotion treats unknown ones as free.
void ConfigurableJoint::SetMotion(int which, int32_t motion)
{
    *const_cast<int32_t*>(MotionField(which)) = motion;
    ApplyIfLive();
}

void ConfigurableJoint::SetLinearLimitSpring(const SoftJointLimitSpring& spring)
{
    m_LinearLimitSpring = ClampedLimitSpring(spring);
    ApplyIfLive();
}

void ConfigurableJoint::SetLinearLimit(const SoftJointLimit& limit)
{
    m_LinearLimit = ClampedLinearLimit(limit);
    ApplyIfLive();
}

void ConfigurableJoint::SetAngularXLimitSpring(const SoftJointLimitSpring& spring)
{
    m_AngularXLimitSpring = ClampedLimitSpring(spring);
    ApplyIfLive();
}

// The low end is cut to the current high end: with a high of 30, a low of 50 becomes 30. To move a
// range from 0..30 up to 40..60, set the high end first.
void ConfigurableJoint::SetLowAngularXLimit(const SoftJointLimit& limit)
{
    m_LowAngularXLimit = ClampedTwistLimit(limit);
    m_LowAngularXLimit.limit = std::min(m_LowAngularXLimit.limit, m_HighAngularXLimit.limit);
    ApplyIfLive();
}

// The mirror case: a high end below the low one is raised to it, so a range that moves down needs
// its low end set first.
void ConfigurableJoint::SetHighAngularXLimit(const SoftJointLimit& limit)
{
    m_HighAngularXLimit = ClampedTwistLimit(limit);
    m_HighAngularXLimit.limit = std::max(m_HighAngularXLimit.limit, m_LowAngularXLimit.limit);
    ApplyIfLive();
}

void ConfigurableJoint::SetAngularYZLimitSpring(const SoftJointLimitSpring& spring)
{
    m_AngularYZLimitSpring = ClampedLimitSpring(spring);
    ApplyIfLive();
}

// A limit that ends at zero locks the swing while its motion is limited, as does the one for Z.
void ConfigurableJoint::SetAngularYLimit(const SoftJointLimit& limit)
{
    m_AngularYLimit = ClampedSwingLimit(limit);
    ApplyIfLive();
}

void ConfigurableJoint::SetAngularZLimit(const SoftJointLimit& limit)
{
    m_AngularZLimit = ClampedSwingLimit(limit);
    ApplyIfLive();
}

// The index follows DriveField's order, not that of the motions.
void ConfigurableJoint::SetDrive(int which, const JointDrive& drive)
{
    *const_cast<JointDrive*>(DriveField(which)) = ClampedDrive(drive);
    ApplyIfLive();
}

// A NaN leaves the old target in place, while infinities go on to the clamping.
void ConfigurableJoint::SetTargetPosition(const Vector3f& position)
{
    if (std::isnan(position.x) || std::isnan(position.y) || std::isnan(position.z))
        return;
    m_TargetPosition = ClampedSignedVector(position);
    if (!IsLive())
        return;
    // Position and rotation share one drive pose, so the current one is read and only its position
    // replaced.
    PxTransform pose = D6()->getDrivePosition();
    pose.p = ToKit(m_TargetPosition);
    D6()->setDrivePosition(pose);
    // Sleeping bodies are not simulated, so without this a new target would have no effect until
    // something else woke them.
    WakeBodies();
}

// Differs from the other targets: a bad rotation is not ignored but resets the target to identity.
void ConfigurableJoint::SetTargetRotation(const Quaternionf& rotation)
{
    const bool finite = std::isfinite(rotation.x) && std::isfinite(rotation.y) && std::isfinite(rotation.z) &&
                        std::isfinite(rotation.w);
    m_TargetRotation = finite ? rotation : Quaternionf::Identity();
    if (!IsLive())
        return;
    PxTransform pose = D6()->getDrivePosition();
    pose.q = ToKit(m_TargetRotation);
    D6()->setDrivePosition(pose);
    WakeBodies();
}

// Shares one kit call with the angular velocity, so that half is read from the joint and passed
// back unchanged.
void ConfigurableJoint::SetTargetVelocity(const Vector3f& velocity)
{
    if (std::isnan(velocity.x) || std::isnan(velocity.y) || std::isnan(velocity.z))
        return;
    m_TargetVelocity = ClampedSignedVector(velocity);
    if (!IsLive())
        return;
    PxVec3 linear, angular;
    D6()->getDriveVelocity(linear, angular);
    D6()->setDriveVelocity(ToKit(m_TargetVelocity), angular);
    WakeBodies();
}

void ConfigurableJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    if (std::isnan(velocity.x) || std::isnan(velocity.y) || std::isnan(velocity.z))
        return;
    m_TargetAngularVelocity = ClampedSignedVector(velocity);
    if (!IsLive())
        return;
    PxVec3 linear, angular;
    D6()->getDriveVelocity(linear, angular);
    // The linear half just read goes back as it was; only the angular target changes.
    D6()->setDriveVelocity(linear, ToKit(m_TargetAngularVelocity));
    WakeBodies();
}

// Any value other than kDriveSlerp selects the separate X and YZ drives.
void ConfigurableJoint::SetRotationDriveMode(int32_t mode)
{
    m_RotationDriveMode = mode;
    ApplyIfLive();
}

void ConfigurableJoint::SetProjectionMode(int32_t mode)
{
    m_ProjectionMode = mode;
    ApplyIfLive();
}

void ConfigurableJoint::SetProjectionDistance(float distance)
{
    m_ProjectionDistance = ClampJointNonNegative(distance);
    ApplyIfLive();
}

// Kept in degrees and converted to radians in ApplyAll; 270 is stored as 180.
void ConfigurableJoint::SetProjectionAngle(float degrees)
{
    m_ProjectionAngle = std::clamp(degrees, 0.0f, 180.0f);
    ApplyIfLive();
}

// Goes through Create because the flag changes how the axes are read, and ApplyAll does not touch
// the frames.
void ConfigurableJoint::SetConfiguredInWorldSpace(bool value)
{
    m_ConfiguredInWorldSpace = value;
    Create();
}

void ConfigurableJoint::SetSwapBodies(bool value)
{
    // A live joint's actors change places, so its frames are computed anew.
    m_SwapBodies = value;
    // Create reads the flag for both the actor order and the pose exchange, so it must be stored
    // before this call.
    Create();
}
