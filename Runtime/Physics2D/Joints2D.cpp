/*
 * Implements the concrete 2D joints: each CreateJoint translates serialized fields into a Box2D
 * definition and lets FinishCreateJoint build the joint. Fields are kept in user units, with
 * angles in degrees, and converted to radians on the way to Box2D and back on reading. Setters
 * check and store the value, then either write it to the live joint or rebuild the joint when the
 * value belongs to the definition. Hinge and slider share JointDrive2D for motor, limits and
 * reference angle. Fixed, hinge and slider joints save the reference angle before releasing a
 * joint, so a rebuild keeps the original rest pose.
 */
#include "Runtime/Physics2D/Joints2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

using namespace Physics2DBox2D;

namespace
{
// Largest magnitude accepted for distances, forces, speeds, frequencies and limits; an infinite
// input that reaches a clamp ends here.
constexpr float kBound = 1000000.0f;
// Keeps a distance or spring joint's length off zero, even when both anchors fall on the same
// point.
constexpr float kMinimumDistance = 0.005f;

// Within [low, high]; NaN takes the fallback (the reset value).
float ClampOr(float value, float low, float high, float fallback)
{
    // std::clamp alone would let NaN through, since its comparisons with NaN are false. Infinity
    // is clamped, not replaced: with bounds 0 and kBound, +infinity becomes 1000000 while NaN
    // becomes the fallback.
    return std::isnan(value) ? fallback : std::clamp(value, low, high);
}

float FiniteOr(float value, float fallback)
{
    // Differs from ClampOr in that infinity also takes the fallback, for values that have no range
    // to clamp to.
    return std::isfinite(value) ? value : fallback;
}

bool Finite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

float BodyAngleDifference(b2Body* connected, b2Body* own)
{
    // In radians, connected minus own, the same sense in which Box2D measures a joint with the own
    // body as body A. A missing body gives 0.
    return connected != nullptr && own != nullptr ? GetBodyAngle(connected) - GetBodyAngle(own) : 0.0f;
}

void ClampMotor(JointMotor2D& motor)
{
    // Speed may be negative to run the motor backwards; force is a magnitude and stops at 0. A NaN
    // speed stops the motor, while a NaN force falls back to 10000.
    motor.m_MotorSpeed = ClampOr(motor.m_MotorSpeed, -kBound, kBound, 0.0f);
    motor.m_MaximumMotorForce = ClampOr(motor.m_MaximumMotorForce, 0.0f, kBound, 10000.0f);
}

// A live joint's motor on, with the speed in Box2D's units.
void ApplyMotor(b2Joint* joint, const JointMotor2D& motor, float scale)
{
    if (joint == nullptr)
        return;
    // Only the speed is scaled: 90 degrees per second becomes about 1.5708 radians per second for
    // a hinge, while a slider passes a scale of 1. The force goes through unchanged.
    EnableJointMotor(joint, true);
    SetJointValue(joint, kJointMotorSpeed, motor.m_MotorSpeed * scale);
    SetJointValue(joint, kJointMaxMotorForce, motor.m_MaximumMotorForce);
}

float PerStep(float timeStep)
{
    return timeStep >= 0.0001f ? 1.0f / timeStep : 0.0f;
}

// A joint's motor and limits pushed through its own setters again, so that a
// loaded or changed record reaches the live joint checked and clamped.
template <class Joint> void ReapplyDrive(Joint& joint)
{
    // Both flags are read first because SetMotor and SetLimits switch their feature on as a side
    // effect. Example: with the motor off, SetMotor turns it on and the later SetUseMotor(false)
    // turns it off again. Without the saved flags, each pass would leave motor and limits enabled.
    const bool useMotor = joint.GetUseMotor(), useLimits = joint.GetUseLimits();
    joint.SetMotor(joint.GetMotor());
    joint.SetLimits(joint.GetLimits());
    joint.SetUseMotor(useMotor);
    joint.SetUseLimits(useLimits);
}
} // namespace

// ---- shared parts ----------------------------------------------------------

float JointReferenceAngle2D::For(b2Body* connected, b2Body* own) const
{
    // A kept angle wins over the current pose. Example: a hinge created with equal body angles
    // keeps 0; after it swings by 0.5 radians and its anchor is changed, the rebuilt joint still
    // measures from 0. Without the kept value, 0.5 would become the new zero and the limits would
    // shift with it.
    return m_Kept ? m_Angle : BodyAngleDifference(connected, own);
}

// Has to run while the joint is still alive, because the angle is read from it. A reset forgets
// the angle, so the next creation measures the bodies again. Without a reset and without a joint,
// an angle kept earlier stays as it is, so repeated releases do not lose it.
void JointReferenceAngle2D::Keep(b2Joint* joint, bool reset)
{
    if (reset)
        m_Kept = false;
    else if (joint != nullptr)
    {
        m_Angle = GetJointValue(joint, kJointReferenceAngle);
        m_Kept = true;
    }
}

// The scale converts the owner's units to Box2D's: degrees to radians for the hinge, 1 for the
// slider. Limits are sorted because Box2D needs lower <= upper and the hinge stores them in
// whatever order it is given. Example: lower 90 and upper 0 become 0 and about 1.5708.
void JointDrive2D::Define(JointDefinition& def, float lower, float upper, float scale, b2Body* connected,
                          b2Body* own) const
{
    def.enableMotor = m_UseMotor;
    def.motorSpeed = m_Motor.m_MotorSpeed * scale;
    def.maxMotorForce = m_Motor.m_MaximumMotorForce;
    def.enableLimit = m_UseLimits;
    def.lower = std::min(lower * scale, upper * scale);
    def.upper = std::max(lower * scale, upper * scale);
    def.referenceAngle = m_ReferenceAngle.For(connected, own);
}

void JointDrive2D::SetUseMotor(b2Joint* joint, bool value)
{
    m_UseMotor = value;
    if (joint != nullptr)
        EnableJointMotor(joint, value);
}

void JointDrive2D::SetMotor(b2Joint* joint, const JointMotor2D& motor, float scale)
{
    // The stored copy is clamped, and that copy, not the argument, goes to the live joint. Setting
    // a motor also switches it on, so a caller that only wants to change the numbers has to
    // restore the flag afterwards.
    m_Motor = motor;
    ClampMotor(m_Motor);
    m_UseMotor = true;
    ApplyMotor(joint, m_Motor, scale);
}

void JointDrive2D::SetUseLimits(b2Joint* joint, bool value)
{
    m_UseLimits = value;
    if (joint != nullptr)
        EnableJointLimit(joint, value);
}

// Does not store the limits: the owning joint keeps them in its own units and passes them to
// Define at the next creation. Only the flag is remembered here, and it is switched on even
// without a live joint.
void JointDrive2D::SetLimits(b2Joint* joint, float lower, float upper, float scale)
{
    m_UseLimits = true;
    if (joint == nullptr)
        return;
    EnableJointLimit(joint, true);
    SetJointLimits(joint, lower * scale, upper * scale);
}

int JointDrive2D::GetLimitState(b2Joint* joint) const
{
    return joint != nullptr ? GetJointLimitState(joint) : 0;
}

float JointDrive2D::GetReferenceAngle(b2Joint* joint) const
{
    // Reads the live joint only, so a kept angle is not reported while no joint exists.
    return joint != nullptr ? GetJointValue(joint, kJointReferenceAngle) * kRadiansToDegrees : 0.0f;
}

// ---- DistanceJoint2D -------------------------------------------------------

void DistanceJoint2D::Reset()
{
    Super::Reset();
    // Must follow Super::Reset, which switches automatic anchoring on.
    m_AutoConfigureConnectedAnchor = false;
    m_AutoConfigureDistance = true;
    m_Distance = 1.0f;
    m_MaxDistanceOnly = false;
}

void DistanceJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Distance = ClampOr(m_Distance, kMinimumDistance, kBound, 1.0f);
}

template <class TransferFunction> void DistanceJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_AutoConfigureDistance, "m_AutoConfigureDistance");
        transfer.Align();
        transfer.Transfer(m_Distance, "m_Distance");
        transfer.Transfer(m_MaxDistanceOnly, "m_MaxDistanceOnly");
        transfer.Align();
        // Older data holds an explicit distance; leaving the automatic mode on would overwrite it
        // at the first creation.
        if (IsTypeTreeReadTransfer<TransferFunction>() && transfer.IsVersionAtMost(3))
            m_AutoConfigureDistance = false;
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(DistanceJoint2D)

void DistanceJoint2D::CreateJoint()
{
    if (!CanCreateJoint())
        return;
    JointDefinition def;
    // A rope only limits how far the anchors can move apart, while a distance joint holds them at
    // the length in both directions.
    def.kind = m_MaxDistanceOnly ? kJoint2DRope : kJoint2DDistance;
    ConfigureAnchors(def);
    // Needs the scaled anchors, so ConfigureAnchors has to run first. The measured length replaces
    // m_Distance. Example: anchors at world points (0, 0) and (3, 4) give 5; coinciding anchors
    // give 0.005.
    if (m_AutoConfigureDistance)
        m_Distance = ClampOr(GetAnchorDistance(def.localAnchorA, def.localAnchorB), kMinimumDistance, kBound, 1.0f);
    def.length = m_Distance;
    // A frequency of 0 turns off Box2D's softness, which makes the joint rigid.
    def.frequency = 0.0f;
    def.dampingRatio = 1.0f;
    FinishCreateJoint(def);
}

void DistanceJoint2D::SetDistance(float distance)
{
    // Infinity is refused here along with NaN, so the clamp below only sees finite values. The
    // length can be changed on a live joint without a rebuild, but a creation in automatic mode
    // measures it again.
    if (!AcceptFinite(distance, "distance"))
        return;
    m_Distance = std::clamp(distance, kMinimumDistance, kBound);
    if (m_Joint != nullptr)
        SetJointValue(m_Joint, kJointLength, m_Distance);
}

void DistanceJoint2D::SetMaxDistanceOnly(bool value)
{
    // The flag selects the kind of Box2D joint, so a change needs a rebuild; an equal value
    // returns early to spare a working joint.
    if (value == m_MaxDistanceOnly)
        return;
    m_MaxDistanceOnly = value;
    if (m_Joint != nullptr)
        RecreateJoint();
}

// ---- SpringJoint2D ---------------------------------------------------------

void SpringJoint2D::Reset()
{
    Super::Reset();
    m_AutoConfigureConnectedAnchor = false;
    m_AutoConfigureDistance = true;
    m_Distance = 1.0f;
    m_DampingRatio = 0.0f;
    m_Frequency = 1.0f;
}

void SpringJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Distance = ClampOr(m_Distance, kMinimumDistance, kBound, 1.0f);
    // A damping ratio runs from 0, no damping, to 1, critical damping.
    m_DampingRatio = ClampOr(m_DampingRatio, 0.0f, 1.0f, 0.0f);
    m_Frequency = ClampOr(m_Frequency, 0.0f, kBound, 1.0f);
}

template <class TransferFunction> void SpringJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_AutoConfigureDistance, "m_AutoConfigureDistance");
        transfer.Align();
        transfer.Transfer(m_Distance, "m_Distance");
        transfer.Transfer(m_DampingRatio, "m_DampingRatio");
        transfer.Transfer(m_Frequency, "m_Frequency");
        if (IsTypeTreeReadTransfer<TransferFunction>() && transfer.IsVersionAtMost(3))
            m_AutoConfigureDistance = false;
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(SpringJoint2D)

void SpringJoint2D::CreateJoint()
{
    if (!CanCreateJoint())
        return;
    JointDefinition def;
    def.kind = kJoint2DSpring;
    ConfigureAnchors(def);
    // As in DistanceJoint2D, the spring's rest length becomes the distance between the anchors at
    // creation, so an automatic spring starts relaxed unless that distance had to be clamped.
    if (m_AutoConfigureDistance)
        m_Distance = ClampOr(GetAnchorDistance(def.localAnchorA, def.localAnchorB), kMinimumDistance, kBound, 1.0f);
    def.length = m_Distance;
    def.frequency = m_Frequency;
    def.dampingRatio = m_DampingRatio;
    FinishCreateJoint(def);
}

void SpringJoint2D::SetDistance(float distance)
{
    if (!AcceptFinite(distance, "distance"))
        return;
    m_Distance = std::clamp(distance, kMinimumDistance, kBound);
    if (m_Joint != nullptr)
        SetJointValue(m_Joint, kJointLength, m_Distance);
}

void SpringJoint2D::SetFrequency(float frequency)
{
    // Only NaN is refused. Infinity passes this test and is clamped to kBound, unlike in
    // SetDistance. The old value stays in place after a warning.
    if (std::isnan(frequency))
        return (void)AcceptFinite(frequency, "frequency");
    m_Frequency = std::clamp(frequency, 0.0f, kBound);
    if (m_Joint != nullptr)
        SetJointValue(m_Joint, kJointFrequency, m_Frequency);
}

void SpringJoint2D::SetDampingRatio(float ratio)
{
    if (std::isnan(ratio))
        return (void)AcceptFinite(ratio, "dampingRatio");
    m_DampingRatio = std::clamp(ratio, 0.0f, 1.0f);
    if (m_Joint != nullptr)
        SetJointValue(m_Joint, kJointDampingRatio, m_DampingRatio);
}

// ---- FixedJoint2D ----------------------------------------------------------

void FixedJoint2D::Reset()
{
    Super::Reset();
    m_DampingRatio = 0.0f;
    m_Frequency = 0.0f;
}

void FixedJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_DampingRatio = ClampOr(m_DampingRatio, 0.0f, 1.0f, 0.0f);
    // The NaN fallback of 0 matches Reset and gives a rigid weld, as Box2D applies softness only
    // above 0.
    m_Frequency = ClampOr(m_Frequency, 0.0f, kBound, 0.0f);
}

template <class TransferFunction> void FixedJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_DampingRatio, "m_DampingRatio");
        transfer.Transfer(m_Frequency, "m_Frequency");
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(FixedJoint2D)

void FixedJoint2D::CreateJoint()
{
    if (!CanCreateJoint())
        return;
    JointDefinition def;
    def.kind = kJoint2DWeld;
    def.frequency = m_Frequency;
    def.dampingRatio = m_DampingRatio;
    // The weld holds this relative rotation. A kept angle restores the pose of the first creation,
    // so rebuilding a soft weld while it is bent does not make the bend permanent.
    def.referenceAngle = m_ReferenceAngle.For(GetConnectedBodyOrGround(), GetOwnBody());
    ConfigureAnchors(def);
    FinishCreateJoint(def);
}

void FixedJoint2D::DestroyJoint(bool resetReferenceAngle)
{
    // The base version clears m_Joint, so the angle has to be saved before it runs.
    m_ReferenceAngle.Keep(m_Joint, resetReferenceAngle);
    Super::DestroyJoint(resetReferenceAngle);
}

void FixedJoint2D::SetFrequency(float frequency)
{
    if (std::isnan(frequency))
        return (void)AcceptFinite(frequency, "frequency");
    m_Frequency = std::clamp(frequency, 0.0f, kBound);
    if (m_Joint != nullptr)
        SetJointValue(m_Joint, kJointFrequency, m_Frequency);
}

void FixedJoint2D::SetDampingRatio(float ratio)
{
    if (std::isnan(ratio))
        return (void)AcceptFinite(ratio, "dampingRatio");
    m_DampingRatio = std::clamp(ratio, 0.0f, 1.0f);
    if (m_Joint != nullptr)
        SetJointValue(m_Joint, kJointDampingRatio, m_DampingRatio);
}

float FixedJoint2D::GetReferenceAngle() const
{
    return m_Joint != nullptr ? GetJointValue(m_Joint, kJointReferenceAngle) * kRadiansToDegrees : 0.0f;
}

// ---- FrictionJoint2D -------------------------------------------------------

void FrictionJoint2D::Reset()
{
    Super::Reset();
    m_MaxForce = 1.0f;
    m_MaxTorque = 1.0f;
}

void FrictionJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    // A zero force or torque is valid and leaves that part of the motion without friction.
    m_MaxForce = ClampOr(m_MaxForce, 0.0f, kBound, 1.0f);
    m_MaxTorque = ClampOr(m_MaxTorque, 0.0f, kBound, 1.0f);
}

template <class TransferFunction> void FrictionJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_MaxForce, "m_MaxForce");
        transfer.Transfer(m_MaxTorque, "m_MaxTorque");
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(FrictionJoint2D)

void FrictionJoint2D::CreateJoint()
{
    if (!CanCreateJoint())
        return;
    JointDefinition def;
    def.kind = kJoint2DFriction;
    def.maxForce = m_MaxForce;
    def.maxTorque = m_MaxTorque;
    // Friction acts at the anchors, so they are needed although this joint has no length or axis
    // of its own.
    ConfigureAnchors(def);
    FinishCreateJoint(def);
}

void FrictionJoint2D::SetMaxForce(float force)
{
    if (std::isnan(force))
        return (void)AcceptFinite(force, "maxForce");
    // Reaches the live joint directly, without a rebuild, so the bodies keep their current motion.
    m_MaxForce = std::clamp(force, 0.0f, kBound);
    if (m_Joint != nullptr)
        SetJointValue(m_Joint, kJointMaxForce, m_MaxForce);
}

void FrictionJoint2D::SetMaxTorque(float torque)
{
    if (std::isnan(torque))
        return (void)AcceptFinite(torque, "maxTorque");
    m_MaxTorque = std::clamp(torque, 0.0f, kBound);
    if (m_Joint != nullptr)
        SetJointValue(m_Joint, kJointMaxTorque, m_MaxTorque);
}

// ---- RelativeJoint2D -------------------------------------------------------

void RelativeJoint2D::Reset()
{
    Super::Reset();
    m_MaxForce = 10000.0f;
    m_MaxTorque = 10000.0f;
    m_CorrectionScale = 0.3f;
    m_AutoConfigureOffset = true;
    m_LinearOffset = Vector2f();
    m_AngularOffset = 0.0f;
}

void RelativeJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxForce = ClampOr(m_MaxForce, 0.0f, kBound, 10000.0f);
    m_MaxTorque = ClampOr(m_MaxTorque, 0.0f, kBound, 10000.0f);
    // A share of the position error between 0 and 1, not a force, hence the smaller upper bound.
    m_CorrectionScale = ClampOr(m_CorrectionScale, 0.0f, 1.0f, 0.3f);
    if (!Finite(m_LinearOffset))
        m_LinearOffset = Vector2f();
    // An angle has no natural bounds, so a non-finite one is replaced instead of clamped.
    m_AngularOffset = FiniteOr(m_AngularOffset, 0.0f);
}

template <class TransferFunction> void RelativeJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_MaxForce, "m_MaxForce");
        transfer.Transfer(m_MaxTorque, "m_MaxTorque");
        transfer.Transfer(m_CorrectionScale, "m_CorrectionScale");
        transfer.Transfer(m_AutoConfigureOffset, "m_AutoConfigureOffset");
        transfer.Align();
        transfer.Transfer(m_LinearOffset, "m_LinearOffset");
        transfer.Transfer(m_AngularOffset, "m_AngularOffset");
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(RelativeJoint2D)

void RelativeJoint2D::CreateJoint()
{
    if (!CanCreateJoint())
        return;
    b2Body* own = GetOwnBody();
    b2Body* connected = GetConnectedBodyOrGround();
    if (m_AutoConfigureOffset && own != nullptr && connected != nullptr)
    {
        // Expresses the connected body's position in the own body's frame by turning the world
        // difference back by the own angle. Example: own at (1, 1) turned by 90 degrees and
        // connected at (1, 3) give dx 0, dy 2, c 0, s 1 and so the offset (2, 0). The results
        // overwrite the stored offsets, so values set by hand last only until the next creation
        // while automatic mode is on.
        Vector2f a = GetBodyPosition(own), b = GetBodyPosition(connected);
        float dx = b.x - a.x, dy = b.y - a.y;
        float angle = GetBodyAngle(own), c = std::cos(angle), s = std::sin(angle);
        m_LinearOffset = Vector2f(c * dx + s * dy, c * dy - s * dx);
        m_AngularOffset = (GetBodyAngle(connected) - angle) * kRadiansToDegrees;
    }
    JointDefinition def;
    def.kind = kJoint2DMotor;
    def.linearOffset = m_LinearOffset;
    def.angularOffset = m_AngularOffset * kDegreesToRadians;
    def.maxForce = m_MaxForce;
    def.maxTorque = m_MaxTorque;
    def.correctionFactor = m_CorrectionScale;
    FinishCreateJoint(def);
}

void RelativeJoint2D::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    if ((awakeMode & 16) == 0)
        return;
    // Fields may have changed without going through the setters, so they are clamped before being
    // pushed to the live joint. The offsets go through their setters, which also handle the
    // conversion from degrees.
    CheckConsistency();
    if (m_Joint == nullptr)
        return;
    SetJointValue(m_Joint, kJointMaxForce, m_MaxForce);
    SetJointValue(m_Joint, kJointMaxTorque, m_MaxTorque);
    SetJointValue(m_Joint, kJointCorrectionFactor, m_CorrectionScale);
    SetLinearOffset(m_LinearOffset);
    SetAngularOffset(m_AngularOffset);
}

Vector2f RelativeJoint2D::GetLinearOffset() const
{
    // The live joint is the source while it exists; the field answers only when there is none.
    if (m_Joint == nullptr)
        return m_LinearOffset;
    return Vector2f(GetJointValue(m_Joint, kJointLinearOffsetX), GetJointValue(m_Joint, kJointLinearOffsetY));
}

float RelativeJoint2D::GetAngularOffset() const
{
    return m_Joint != nullptr ? GetJointValue(m_Joint, kJointAngularOffset) * kRadiansToDegrees : m_AngularOffset;
}

// Solves the offset relation for the own body: its angle should be the connected angle minus the
// angular offset, and its position the connected position minus the linear offset turned by that
// angle. Example: connected at (1, 3) turned by 90 degrees, linear offset (2, 0) and angular
// offset 0 give (1, 1). Without a live joint the result is the zero vector.
Vector2f RelativeJoint2D::GetTarget() const
{
    b2Body* connected = m_Joint != nullptr ? GetConnectedBodyOrGround() : nullptr;
    if (connected == nullptr)
        return Vector2f();
    Vector2f offset(-GetJointValue(m_Joint, kJointLinearOffsetX), -GetJointValue(m_Joint, kJointLinearOffsetY));
    float turn = GetBodyAngle(connected) - GetJointValue(m_Joint, kJointAngularOffset);
    float c = std::cos(turn), s = std::sin(turn);
    Vector2f origin = GetBodyPosition(connected);
    return Vector2f(origin.x + c * offset.x - s * offset.y, origin.y + s * offset.x + c * offset.y);
}

void RelativeJoint2D::SetLinearOffset(const Vector2f& offset)
{
    // Both components are checked before anything is stored, so a bad y cannot leave a
    // half-updated offset.
    if (!AcceptFinite(offset.x, "linearOffset") || !AcceptFinite(offset.y, "linearOffset"))
        return;
    m_LinearOffset = offset;
    if (m_Joint != nullptr)
    {
        SetJointValue(m_Joint, kJointLinearOffsetX, offset.x);
        SetJointValue(m_Joint, kJointLinearOffsetY, offset.y);
    }
}

void RelativeJoint2D::SetAngularOffset(float degrees)
{
    if (!AcceptFinite(degrees, "angularOffset"))
        return;
    m_AngularOffset = degrees;
    if (m_Joint != nullptr)
        SetJointValue(m_Joint, kJointAngularOffset, degrees * kDegreesToRadians);
}

namespace
{
// The value clamped into the field and handed to the live joint.
void StoreJointValue(float& field, float value, float high, b2Joint* live, JointValue2D kind)
{
    // Callers must filter NaN first, since the clamp would not stop it. Infinity becomes high, and
    // the live joint receives the clamped field, so both agree.
    field = std::clamp(value, 0.0f, high);
    if (live != nullptr)
        SetJointValue(live, kind, field);
}
} // namespace

void RelativeJoint2D::SetMaxForce(float force)
{
    if (std::isnan(force))
        return (void)AcceptFinite(force, "maxForce");
    StoreJointValue(m_MaxForce, force, kBound, m_Joint, kJointMaxForce);
}

void RelativeJoint2D::SetMaxTorque(float torque)
{
    if (std::isnan(torque))
        return (void)AcceptFinite(torque, "maxTorque");
    StoreJointValue(m_MaxTorque, torque, kBound, m_Joint, kJointMaxTorque);
}

void RelativeJoint2D::SetCorrectionScale(float scale)
{
    if (std::isnan(scale))
        return (void)AcceptFinite(scale, "correctionScale");
    // The upper bound is 1 instead of kBound because this is a fraction.
    StoreJointValue(m_CorrectionScale, scale, 1.0f, m_Joint, kJointCorrectionFactor);
}

// ---- TargetJoint2D ---------------------------------------------------------

void TargetJoint2D::SetMaxForce(float force)
{
    if (std::isnan(force))
        return (void)AcceptFinite(force, "maxForce");
    StoreJointValue(m_MaxForce, force, kBound, m_Joint, kJointMaxForce);
}

void TargetJoint2D::SetDampingRatio(float ratio)
{
    if (std::isnan(ratio))
        return (void)AcceptFinite(ratio, "dampingRatio");
    StoreJointValue(m_DampingRatio, ratio, 1.0f, m_Joint, kJointDampingRatio);
}

void TargetJoint2D::SetFrequency(float frequency)
{
    if (std::isnan(frequency))
        return (void)AcceptFinite(frequency, "frequency");
    StoreJointValue(m_Frequency, frequency, kBound, m_Joint, kJointFrequency);
}

void TargetJoint2D::Reset()
{
    Super::Reset();
    m_Anchor = Vector2f();
    m_Target = Vector2f();
    m_AutoConfigureTarget = true;
    m_MaxForce = 10000.0f;
    m_DampingRatio = 1.0f;
    m_Frequency = 5.0f;
}

void TargetJoint2D::PostReset()
{
    Super::PostReset();
    if (Transform* transform = GetTransform())
    {
        // Reset has just set the target to the world origin; moving it to the object's own
        // position keeps a fresh joint from pulling the body there.
        Vector3f p = transform->GetPosition();
        m_Target = Vector2f(p.x, p.y);
    }
}

void TargetJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    if (!Finite(m_Anchor))
        m_Anchor = Vector2f();
    if (!Finite(m_Target))
        m_Target = Vector2f();
    m_MaxForce = ClampOr(m_MaxForce, 0.0f, kBound, 10000.0f);
    m_DampingRatio = ClampOr(m_DampingRatio, 0.0f, 1.0f, 1.0f);
    m_Frequency = ClampOr(m_Frequency, 0.0f, kBound, 5.0f);
    // This joint ties its body to a fixed world point, so loaded values for a connected body or
    // the collision flag are overridden. CreateJoint enforces the same two values.
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_EnableCollision = true;
}

template <class TransferFunction> void TargetJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Anchor, "m_Anchor");
        transfer.Transfer(m_Target, "m_Target");
        transfer.Transfer(m_AutoConfigureTarget, "m_AutoConfigureTarget");
        transfer.Align();
        transfer.Transfer(m_MaxForce, "m_MaxForce");
        transfer.Transfer(m_DampingRatio, "m_DampingRatio");
        transfer.Transfer(m_Frequency, "m_Frequency");
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(TargetJoint2D)

void TargetJoint2D::CreateJoint()
{
    // CanCreateJoint is not used here: there is no connected body to check, and FinishCreateJoint
    // itself stops when the own rigidbody is missing.
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    Transform* transform = GetTransform();
    // In automatic mode each creation moves the target to the current position, so a rebuild, such
    // as the one in SetAnchor, also replaces a target set by hand.
    if (m_AutoConfigureTarget && transform != nullptr)
    {
        Vector3f p = transform->GetPosition();
        m_Target = Vector2f(p.x, p.y);
    }
    Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    JointDefinition def;
    def.kind = kJoint2DMouse;
    def.target = m_Target;
    // Box2D's mouse joint pulls body B, so the own anchor goes into localAnchorB. This depends on
    // OwnBodyIsBodyB returning true for this class.
    def.localAnchorB = Vector2f(m_Anchor.x * s.x, m_Anchor.y * s.y);
    def.maxForce = m_MaxForce;
    def.frequency = m_Frequency;
    def.dampingRatio = m_DampingRatio;
    // Cleared before FinishCreateJoint, which then resolves the other body to the ground.
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_EnableCollision = true;
    FinishCreateJoint(def);
}

void TargetJoint2D::SetTarget(const Vector2f& target)
{
    if (!AcceptFinite(target.x, "target") || !AcceptFinite(target.y, "target"))
        return;
    m_Target = target;
    // The target is meant to move while the joint lives, so it is written directly; the anchor
    // below is fixed in the definition and needs a rebuild.
    if (m_Joint != nullptr)
        SetJointTarget(m_Joint, target);
}

void TargetJoint2D::SetAnchor(const Vector2f& anchor)
{
    if (!AcceptFinite(anchor.x, "anchor") || !AcceptFinite(anchor.y, "anchor"))
        return;
    m_Anchor = anchor;
    if (m_Joint != nullptr)
        RecreateJoint();
}

// ---- HingeJoint2D ----------------------------------------------------------

void HingeJoint2D::Reset()
{
    Super::Reset();
    m_AutoConfigureConnectedAnchor = true;
    m_Drive.m_UseMotor = false;
    m_Drive.m_Motor = JointMotor2D();
    m_Drive.m_UseLimits = false;
    m_AngleLimits = JointAngleLimits2D();
}

void HingeJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    ClampMotor(m_Drive.m_Motor);
    // Each limit is bounded separately and their order is left alone, because JointDrive2D::Define
    // sorts them when the joint is built. A NaN upper limit falls back to 359.
    m_AngleLimits.m_LowerAngle = ClampOr(m_AngleLimits.m_LowerAngle, -kBound, kBound, 0.0f);
    m_AngleLimits.m_UpperAngle = ClampOr(m_AngleLimits.m_UpperAngle, -kBound, kBound, 359.0f);
}

template <class TransferFunction> void HingeJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        // The drive's fields are stored under flat names, without a trace of m_Drive. These names
        // and the order of the calls have to stay the same for existing data to load.
        transfer.Transfer(m_Drive.m_UseMotor, "m_UseMotor");
        transfer.Align();
        transfer.Transfer(m_Drive.m_Motor, "m_Motor");
        transfer.Transfer(m_Drive.m_UseLimits, "m_UseLimits");
        transfer.Align();
        transfer.Transfer(m_AngleLimits, "m_AngleLimits");
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(HingeJoint2D)

void HingeJoint2D::CreateJoint()
{
    if (!CanCreateJoint())
        return;
    JointDefinition def;
    def.kind = kJoint2DRevolute;
    // Box2D measures a revolute joint's angle as body B minus body A minus the reference angle, so
    // the limits count from the pose captured by the drive and not from the bodies' absolute
    // rotations.
    m_Drive.Define(def, m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle, kDegreesToRadians,
                   GetConnectedBodyOrGround(), GetOwnBody());
    ConfigureAnchors(def);
    FinishCreateJoint(def);
}

void HingeJoint2D::DestroyJoint(bool resetReferenceAngle)
{
    // Saved before the release, so that moving an anchor on a swung hinge does not shift the zero
    // of its limits.
    m_Drive.m_ReferenceAngle.Keep(m_Joint, resetReferenceAngle);
    Super::DestroyJoint(resetReferenceAngle);
}

void HingeJoint2D::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // Runs after the base class, which may just have rebuilt the joint, so the values reach the
    // joint that is live now.
    if ((awakeMode & 16) != 0)
        ReapplyDrive(*this);
}

void HingeJoint2D::SetMotor(const JointMotor2D& motor)
{
    // The speed must be finite, while an infinite force is let through and cut to kBound by the
    // drive. Accepting a motor also turns it on.
    if (AcceptFinite(motor.m_MotorSpeed, "motor") && !std::isnan(motor.m_MaximumMotorForce))
        m_Drive.SetMotor(m_Joint, motor, kDegreesToRadians);
}

void HingeJoint2D::SetLimits(const JointAngleLimits2D& limits)
{
    if (!AcceptFinite(limits.m_LowerAngle, "limits") || !AcceptFinite(limits.m_UpperAngle, "limits"))
        return;
    // Stored in degrees and passed on from the clamped fields, so a later rebuild produces the
    // same limits. This also switches the limits on.
    m_AngleLimits.m_LowerAngle = std::clamp(limits.m_LowerAngle, -kBound, kBound);
    m_AngleLimits.m_UpperAngle = std::clamp(limits.m_UpperAngle, -kBound, kBound);
    m_Drive.SetLimits(m_Joint, m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle, kDegreesToRadians);
}

float HingeJoint2D::GetJointAngle() const
{
    return m_Joint != nullptr ? GetJointValue(m_Joint, kJointAngle) * kRadiansToDegrees : 0.0f;
}

float HingeJoint2D::GetJointSpeed() const
{
    return m_Joint != nullptr ? GetJointValue(m_Joint, kJointSpeed) * kRadiansToDegrees : 0.0f;
}

float HingeJoint2D::GetMotorTorque(float timeStep) const
{
    // Box2D turns the motor's impulse into a torque with the inverse step, for example 50 for a
    // step of 0.02. A step below 0.0001 gives 0.
    return m_Joint != nullptr && timeStep >= 0.0001f ? GetMotorForce(m_Joint, PerStep(timeStep)) : 0.0f;
}

// ---- SliderJoint2D ---------------------------------------------------------

void SliderJoint2D::Reset()
{
    Super::Reset();
    m_AutoConfigureConnectedAnchor = false;
    m_AutoConfigureAngle = true;
    m_Angle = 0.0f;
    m_Drive.m_UseMotor = false;
    m_Drive.m_Motor = JointMotor2D();
    m_Drive.m_UseLimits = false;
    m_TranslationLimits = JointTranslationLimits2D();
}

void SliderJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    ClampMotor(m_Drive.m_Motor);
    m_TranslationLimits.m_LowerTranslation = ClampOr(m_TranslationLimits.m_LowerTranslation, -kBound, kBound, 0.0f);
    m_TranslationLimits.m_UpperTranslation = ClampOr(m_TranslationLimits.m_UpperTranslation, -kBound, kBound, 0.0f);
    // Done after both limits have been clamped and freed of NaN. Reversed limits are not swapped,
    // as they are for a hinge; the upper one is raised instead, so lower 5 and upper 2 become 5
    // and 5, which locks the translation.
    m_TranslationLimits.m_UpperTranslation =
        std::max(m_TranslationLimits.m_UpperTranslation, m_TranslationLimits.m_LowerTranslation);
    m_Angle = ClampOr(m_Angle, -kBound, kBound, 0.0f);
}

template <class TransferFunction> void SliderJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_AutoConfigureAngle, "m_AutoConfigureAngle");
        transfer.Align();
        transfer.Transfer(m_Angle, "m_Angle");
        transfer.Transfer(m_Drive.m_UseMotor, "m_UseMotor");
        transfer.Align();
        transfer.Transfer(m_Drive.m_Motor, "m_Motor");
        transfer.Transfer(m_Drive.m_UseLimits, "m_UseLimits");
        transfer.Align();
        transfer.Transfer(m_TranslationLimits, "m_TranslationLimits");
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        {
            // The oldest data measured the angle from another axis, a quarter turn away: a stored
            // 90 becomes 0.
            if (transfer.IsVersionAtMost(1))
                m_Angle -= 90.0f;
            else if (transfer.IsVersionAtMost(3))
            {
                // Keeps the stored angle, which the automatic mode would replace at the first
                // creation.
                m_AutoConfigureAngle = false;
                // Brings the stored speed to the current unit: 90 becomes about 1.5708.
                m_Drive.m_Motor.m_MotorSpeed *= kDegreesToRadians;
            }
        }
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(SliderJoint2D)

void SliderJoint2D::CreateJoint()
{
    if (!CanCreateJoint())
        return;
    JointDefinition def;
    def.kind = kJoint2DPrismatic;
    m_Drive.Define(def, m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation, 1.0f,
                   GetConnectedBodyOrGround(), GetOwnBody());
    ConfigureAnchors(def);
    // Depends on ConfigureAnchors having filled both local anchors. The angle points from the own
    // anchor to the connected one in world space and overwrites m_Angle. Example: anchors at (0,
    // 0) and (1, 1) give 45 degrees; anchors at exactly the same point give 0.
    if (m_AutoConfigureAngle)
    {
        b2Body* own = GetOwnBody();
        b2Body* connected = GetConnectedBodyOrGround();
        if (own != nullptr && connected != nullptr)
        {
            Vector2f a = GetWorldPoint(own, def.localAnchorA), b = GetWorldPoint(connected, def.localAnchorB);
            m_Angle = ClampOr(std::atan2(b.y - a.y, b.x - a.x) * kRadiansToDegrees, -kBound, kBound, 0.0f);
        }
    }
    // A unit vector by construction, so translation, limits and motor speed along it are plain
    // lengths: 45 degrees gives about (0.707, 0.707).
    def.localAxisA = Vector2f(std::cos(m_Angle * kDegreesToRadians), std::sin(m_Angle * kDegreesToRadians));
    FinishCreateJoint(def);
}

void SliderJoint2D::DestroyJoint(bool resetReferenceAngle)
{
    m_Drive.m_ReferenceAngle.Keep(m_Joint, resetReferenceAngle);
    Super::DestroyJoint(resetReferenceAngle);
}

void SliderJoint2D::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    if ((awakeMode & 16) != 0)
        ReapplyDrive(*this);
}

void SliderJoint2D::SetAngle(float degrees)
{
    if (!AcceptFinite(degrees, "angle"))
        return;
    m_Angle = std::clamp(degrees, -kBound, kBound);
    if (m_Joint == nullptr)
        return;
    // RecreateJoint is not used because it would keep the reference angle; a new axis starts from
    // the bodies' current relative rotation.
    DestroyJoint(true);
    if (IsActiveAndEnabled())
        CreateJoint();
}

void SliderJoint2D::SetMotor(const JointMotor2D& motor)
{
    // The scale is 1 because a slider's speed is linear and needs no conversion, unlike the
    // hinge's.
    if (AcceptFinite(motor.m_MotorSpeed, "motor") && !std::isnan(motor.m_MaximumMotorForce))
        m_Drive.SetMotor(m_Joint, motor, 1.0f);
}

void SliderJoint2D::SetLimits(const JointTranslationLimits2D& limits)
{
    if (!AcceptFinite(limits.m_LowerTranslation, "limits") || !AcceptFinite(limits.m_UpperTranslation, "limits"))
        return;
    m_TranslationLimits.m_LowerTranslation = std::clamp(limits.m_LowerTranslation, -kBound, kBound);
    // Compared with the lower limit already stored above, so the pair is ordered before it reaches
    // the live joint. Example: limits of 3 and 1 are stored as 3 and 3.
    m_TranslationLimits.m_UpperTranslation =
        std::max(std::clamp(limits.m_UpperTranslation, -kBound, kBound), m_TranslationLimits.m_LowerTranslation);
    m_Drive.SetLimits(m_Joint, m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation, 1.0f);
}

float SliderJoint2D::GetJointTranslation() const
{
    return m_Joint != nullptr ? GetJointValue(m_Joint, kJointTranslation) : 0.0f;
}

float SliderJoint2D::GetJointSpeed() const
{
    return m_Joint != nullptr ? GetJointValue(m_Joint, kJointSpeed) : 0.0f;
}

float SliderJoint2D::GetMotorForce(float timeStep) const
{
    // The namespace has to be spelled out: inside this class the plain name finds the member
    // GetMotorForce, which hides the Box2D function and takes only a step.
    return m_Joint != nullptr && timeStep >= 0.0001f ? Physics2DBox2D::GetMotorForce(m_Joint, PerStep(timeStep)) : 0.0f;
}

// ---- WheelJoint2D ----------------------------------------------------------

void WheelJoint2D::Reset()
{
    Super::Reset();
    m_AutoConfigureConnectedAnchor = true;
    m_Suspension = JointSuspension2D();
    m_UseMotor = false;
    m_Motor = JointMotor2D();
}

void WheelJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    ClampMotor(m_Motor);
    // The fallbacks describe a usable suspension: slightly underdamped, with a vertical axis at 90
    // degrees.
    m_Suspension.m_DampingRatio = ClampOr(m_Suspension.m_DampingRatio, 0.0f, 1.0f, 0.7f);
    m_Suspension.m_Frequency = ClampOr(m_Suspension.m_Frequency, 0.0f, kBound, 2.0f);
    m_Suspension.m_Angle = ClampOr(m_Suspension.m_Angle, -kBound, kBound, 90.0f);
}

template <class TransferFunction> void WheelJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Suspension, "m_Suspension");
        transfer.Transfer(m_UseMotor, "m_UseMotor");
        transfer.Align();
        transfer.Transfer(m_Motor, "m_Motor");
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(WheelJoint2D)

void WheelJoint2D::CreateJoint()
{
    // A wheel is never attached to the ground body.
    if (!CanCreateJoint() || m_ConnectedRigidBody.Resolve() == nullptr)
        return;
    JointDefinition def;
    def.kind = kJoint2DWheel;
    // Degrees to radians by way of a full turn: 90 / 360 * 6.2831855 is about 1.5708, which gives
    // the axis (0, 1), so the wheel travels vertically in the own body's frame.
    float theta = m_Suspension.m_Angle / 360.0f * 6.2831855f;
    def.localAxisA = Vector2f(std::cos(theta), std::sin(theta));
    def.enableMotor = m_UseMotor;
    def.maxMotorForce = m_Motor.m_MaximumMotorForce;
    def.motorSpeed = m_Motor.m_MotorSpeed * kDegreesToRadians;
    def.frequency = m_Suspension.m_Frequency;
    def.dampingRatio = m_Suspension.m_DampingRatio;
    Transform* own = GetTransform();
    Vector3f sA = own != nullptr ? own->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f sB = GetConnectedScale();
    // Anchors are stored unscaled, so each is multiplied by the scale of its own object; the
    // connected body may be scaled differently.
    def.localAnchorA = Vector2f(m_Anchor.x * sA.x, m_Anchor.y * sA.y);
    def.localAnchorB = Vector2f(m_ConnectedAnchor.x * sB.x, m_ConnectedAnchor.y * sB.y);
    FinishCreateJoint(def);
}

void WheelJoint2D::SetUseMotor(bool value)
{
    m_UseMotor = value;
    if (m_Joint != nullptr)
        EnableJointMotor(m_Joint, value);
}

void WheelJoint2D::SetMotor(const JointMotor2D& motor)
{
    // Speed and force are both checked before anything changes, so a refused motor leaves the old
    // one running. An accepted motor is also switched on.
    if (!AcceptFinite(motor.m_MotorSpeed, "motor") || !AcceptFinite(motor.m_MaximumMotorForce, "motor"))
        return;
    m_Motor = motor;
    m_UseMotor = true;
    ApplyMotor(m_Joint, m_Motor, kDegreesToRadians);
}

void WheelJoint2D::SetSuspension(const JointSuspension2D& suspension)
{
    if (!AcceptFinite(suspension.m_DampingRatio, "suspension") || !AcceptFinite(suspension.m_Frequency, "suspension") ||
        !AcceptFinite(suspension.m_Angle, "suspension"))
        return;
    m_Suspension = suspension;
    // The suspension angle sets the joint's axis, which belongs to the definition, so the whole
    // record is applied by a rebuild.
    if (m_Joint != nullptr)
        RecreateJoint();
}

float WheelJoint2D::GetJointTranslation() const
{
    return m_Joint != nullptr ? GetJointValue(m_Joint, kJointTranslation) : 0.0f;
}

float WheelJoint2D::GetJointSpeed() const
{
    // The wheel's spin is angular and converted to degrees, while its translation above is a
    // length along the suspension axis and is not.
    return m_Joint != nullptr ? GetJointValue(m_Joint, kJointSpeed) * kRadiansToDegrees : 0.0f;
}

float WheelJoint2D::GetMotorTorque(float timeStep) const
{
    // Zero without a live joint or with a step too short to invert, so callers need no check of
    // their own.
    return m_Joint != nullptr && timeStep >= 0.0001f ? GetMotorForce(m_Joint, PerStep(timeStep)) : 0.0f;
}
