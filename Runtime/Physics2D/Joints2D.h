/*
 * Stored settings are kept apart here from the Box2D joint built out of them. Plain getters return
 * the stored field and so answer with or without a live joint, while setters defined out of line
 * can also reach the joint. The setters of the automatic configuration switches only store the
 * flag, which first matters at the next creation. Hinge and slider pass their joint pointer to a
 * shared JointDrive2D and keep only the limit values themselves. That drive and the fixed joint
 * also carry a reference angle over from a joint about to be destroyed to the one made after it.
 */
#pragma once

#include "Runtime/Physics2D/Joint2D.h"

// The nine joint classes: each fills its Box2D definition, runs its automatic
// configuration at every creation and pushes changed settings into a live
// joint. Angles are degrees here and radians in Box2D.

// Serialized records of the motor joints.
struct JointMotor2D
{
    // The unit follows the joint: degrees per second on the hinge, distance per second on the
    // slider. A hinge speed of 180 reaches Box2D as about 3.14 radians per second, a slider speed
    // of 2 stays 2.
    float m_MotorSpeed = 0.0f;
    float m_MaximumMotorForce = 10000.0f;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // One body serves every transfer function, so reading and writing visit the fields in the
        // same order. The strings name the values in the serialized data and have to stay as they
        // are when a member is renamed.
        transfer.Transfer(m_MotorSpeed, "m_MotorSpeed");
        transfer.Transfer(m_MaximumMotorForce, "m_MaximumMotorForce");
    }
    static const char* GetTypeString() { return "JointMotor2D"; }
};

// The two angles may be stored in either order, because JointDrive2D::Define sorts them: 30 and
// -30 become the range -30 to 30. Box2D itself requires the lower limit not to exceed the upper.
struct JointAngleLimits2D
{
    float m_LowerAngle = 0.0f;
    // Box2D measures a hinge's angle from the reference angle and does not wrap it at a full turn.
    // The default range is therefore almost one turn in the positive direction from that pose, 0
    // to about 6.27 radians, and nothing in the negative direction.
    float m_UpperAngle = 359.0f;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerAngle, "m_LowerAngle");
        transfer.Transfer(m_UpperAngle, "m_UpperAngle");
    }
    static const char* GetTypeString() { return "JointAngleLimits2D"; }
};

// Distances along the slider's axis. With both at their default of 0, limits that are switched on
// leave no travel at all.
struct JointTranslationLimits2D
{
    float m_LowerTranslation = 0.0f;
    float m_UpperTranslation = 0.0f;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerTranslation, "m_LowerTranslation");
        transfer.Transfer(m_UpperTranslation, "m_UpperTranslation");
    }
    static const char* GetTypeString() { return "JointTranslationLimits2D"; }
};

struct JointSuspension2D
{
    float m_DampingRatio = 0.7f;
    float m_Frequency = 2.0f;
    // Degrees, as the direction of the suspension axis: 90 stands for (0, 1), 0 for (1, 0).
    float m_Angle = 90.0f;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_DampingRatio, "m_DampingRatio");
        transfer.Transfer(m_Frequency, "m_Frequency");
        transfer.Transfer(m_Angle, "m_Angle");
    }
    static const char* GetTypeString() { return "JointSuspension2D"; }
};

// The reference angle a joint keeps while it is made again for a changed
// setting (a re-creation without a reset reads it back from the live joint).
struct JointReferenceAngle2D
{
    float m_Angle = 0.0f;
    // Tells a kept angle of 0 from no kept angle; without it For could not know when to measure
    // the bodies.
    bool m_Kept = false;

    // The kept angle, else the bodies' angle difference now.
    float For(b2Body* connected, b2Body* own) const;
    // Has to run while the joint still exists, since the angle is read from it. Say the bodies
    // differed by 0 degrees at creation and differ by 30 now: with the kept 0 the new joint still
    // reads 30, whereas a fresh measurement would make it read 0 and shift the limits by 30
    // degrees.
    void Keep(b2Joint* joint, bool reset);
};

// What the hinge and the slider share: the motor and its switch, the limits'
// switch and the kept reference angle. Speeds and limits reach Box2D
// multiplied by the joint's scale (degrees to radians for the hinge, 1 for
// the slider's distances); the joint checks what it is given first.
struct JointDrive2D
{
    bool m_UseMotor = false;
    JointMotor2D m_Motor;
    bool m_UseLimits = false;
    JointReferenceAngle2D m_ReferenceAngle;

    // The definition's motor, limits (lower and upper in the joint's units,
    // ordered here) and reference angle.
    void Define(Physics2DBox2D::JointDefinition& def, float lower, float upper, float scale, b2Body* connected,
                b2Body* own) const;
    // Hinge and slider hand over their pointer unchecked, so joint may be null. The field has to
    // take the value even then, because the getters and the next Define read it.
    void SetUseMotor(b2Joint* joint, bool value);
    // Takes the motor (its values clamped) and turns it on.
    void SetMotor(b2Joint* joint, const JointMotor2D& motor, float scale);
    // Gets no limit values, so it can only flip the switch; the values come from Define or
    // SetLimits.
    void SetUseLimits(b2Joint* joint, bool value);
    // Turns the limits on with the joint's already clamped values.
    void SetLimits(b2Joint* joint, float lower, float upper, float scale);
    int GetLimitState(b2Joint* joint) const;
    // Degrees; 0 without a live joint.
    float GetReferenceAngle(b2Joint* joint) const;
};

// A class using this must define Reset, CheckConsistency and CreateJoint, or linking fails. The
// last line carries its own semicolon, so uses stand without one.
#define SORVI_JOINT2D_CLASS(ClassName, BaseName)                                                                       \
    SORVI_DECLARE_OBJECT_CLASS(ClassName, BaseName)                                                                    \
    SORVI_DECLARE_OBJECT_SERIALIZE()                                                                                   \
    ClassName(MemoryLabel label, ObjectCreationMode mode) : BaseName(label, mode) {}                                   \
    void Reset() override;                                                                                             \
    void CheckConsistency() override;                                                                                  \
    void CreateJoint() override;

class DistanceJoint2D : public AnchoredJoint2D
{
    SORVI_JOINT2D_CLASS(DistanceJoint2D, AnchoredJoint2D)
    float GetDistance() const { return m_Distance; }
    void SetDistance(float distance);
    bool GetMaxDistanceOnly() const { return m_MaxDistanceOnly; }
    void SetMaxDistanceOnly(bool value);
    bool GetAutoConfigureDistance() const { return m_AutoConfigureDistance; }
    // While the flag is on, each creation configures the distance anew, so a distance set by hand
    // outlasts a re-creation only with the flag off.
    void SetAutoConfigureDistance(bool value) { m_AutoConfigureDistance = value; }

private:
    bool m_AutoConfigureDistance = true;
    float m_Distance = 1.0f;
    // Turns the fixed distance into an upper bound: at a distance of 3, anchors 2 apart are left
    // alone instead of being pushed outwards.
    bool m_MaxDistanceOnly = false;
};

class SpringJoint2D : public AnchoredJoint2D
{
    SORVI_JOINT2D_CLASS(SpringJoint2D, AnchoredJoint2D)
    float GetDistance() const { return m_Distance; }
    void SetDistance(float distance);
    float GetFrequency() const { return m_Frequency; }
    void SetFrequency(float frequency);
    float GetDampingRatio() const { return m_DampingRatio; }
    void SetDampingRatio(float ratio);
    bool GetAutoConfigureDistance() const { return m_AutoConfigureDistance; }
    void SetAutoConfigureDistance(bool value) { m_AutoConfigureDistance = value; }

private:
    bool m_AutoConfigureDistance = true;
    float m_Distance = 1.0f;
    // 0 means no damping, so the default spring keeps swinging; 1 is critical damping.
    float m_DampingRatio = 0.0f;
    float m_Frequency = 1.0f;
};

class FixedJoint2D : public AnchoredJoint2D
{
    SORVI_JOINT2D_CLASS(FixedJoint2D, AnchoredJoint2D)
    void DestroyJoint(bool resetReferenceAngle) override;
    float GetFrequency() const { return m_Frequency; }
    void SetFrequency(float frequency);
    float GetDampingRatio() const { return m_DampingRatio; }
    void SetDampingRatio(float ratio);
    // Degrees; 0 without a live joint.
    float GetReferenceAngle() const;

private:
    float m_DampingRatio = 0.0f;
    // In Box2D's weld joint 0 means rigid, not a spring without force; a value above 0 makes the
    // joint give.
    float m_Frequency = 0.0f;
    // Explains the DestroyJoint override: destruction is the last moment at which the angle can be
    // read from the old joint.
    JointReferenceAngle2D m_ReferenceAngle;
};

// Has no pose to return to: it only resists relative motion, up to the two maxima, so a maximum of
// 0 switches that part off.
class FrictionJoint2D : public AnchoredJoint2D
{
    SORVI_JOINT2D_CLASS(FrictionJoint2D, AnchoredJoint2D)
    void SetMaxForce(float force);
    void SetMaxTorque(float torque);
    float GetMaxForce() const { return m_MaxForce; }
    float GetMaxTorque() const { return m_MaxTorque; }

private:
    float m_MaxForce = 1.0f;
    float m_MaxTorque = 1.0f;
};

// Derives from Joint2D directly because it holds one body at an offset from the other and needs no
// anchors.
class RelativeJoint2D : public Joint2D
{
    SORVI_JOINT2D_CLASS(RelativeJoint2D, Joint2D)
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    // The live joint's offsets when there is one.
    Vector2f GetLinearOffset() const;
    void SetLinearOffset(const Vector2f& offset);
    float GetAngularOffset() const;
    // Where the joint drives the own body's origin; (0, 0) without a live joint.
    Vector2f GetTarget() const;
    void SetAngularOffset(float degrees);
    bool GetAutoConfigureOffset() const { return m_AutoConfigureOffset; }
    void SetAutoConfigureOffset(bool value) { m_AutoConfigureOffset = value; }
    float GetMaxForce() const { return m_MaxForce; }
    float GetMaxTorque() const { return m_MaxTorque; }
    float GetCorrectionScale() const { return m_CorrectionScale; }
    // Clamped to 0..1000000 (the correction scale to 0..1), then given to the live joint.
    void SetMaxForce(float force);
    void SetMaxTorque(float torque);
    void SetCorrectionScale(float scale);

private:
    float m_MaxForce = 10000.0f;
    float m_MaxTorque = 10000.0f;
    // The share of the remaining error corrected per step, as far as the maximum force and torque
    // allow: at 0.3 an error of 1 shrinks to 0.7, then to 0.49.
    float m_CorrectionScale = 0.3f;
    bool m_AutoConfigureOffset = true;
    // GetLinearOffset prefers the live joint's value, so code that wants the offset in effect
    // should call it and not read this field.
    Vector2f m_LinearOffset;
    float m_AngularOffset = 0.0f;
};

// Pulls its own body towards a point instead of tying it to another body. That is why connecting a
// body is refused and the own body takes the place of body B.
class TargetJoint2D : public Joint2D
{
    SORVI_JOINT2D_CLASS(TargetJoint2D, Joint2D)
    bool OwnBodyIsBodyB() const override { return true; }
    bool CanConnectBody() const override { return false; }
    void PostReset() override;
    const Vector2f& GetTarget() const { return m_Target; }
    void SetTarget(const Vector2f& target);
    void SetAnchor(const Vector2f& anchor);
    const Vector2f& GetAnchor() const { return m_Anchor; }
    bool GetAutoConfigureTarget() const { return m_AutoConfigureTarget; }
    void SetAutoConfigureTarget(bool value) { m_AutoConfigureTarget = value; }
    float GetMaxForce() const { return m_MaxForce; }
    float GetDampingRatio() const { return m_DampingRatio; }
    float GetFrequency() const { return m_Frequency; }
    // Clamped to 0..1000000 (the damping ratio to 0..1), then given to the live joint.
    void SetMaxForce(float force);
    void SetDampingRatio(float ratio);
    void SetFrequency(float frequency);

private:
    Vector2f m_Anchor;
    Vector2f m_Target;
    bool m_AutoConfigureTarget = true;
    float m_MaxForce = 10000.0f;
    float m_DampingRatio = 1.0f;
    float m_Frequency = 5.0f;
};

class HingeJoint2D : public AnchoredJoint2D
{
    SORVI_JOINT2D_CLASS(HingeJoint2D, AnchoredJoint2D)
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void DestroyJoint(bool resetReferenceAngle) override;
    bool GetUseMotor() const { return m_Drive.m_UseMotor; }
    void SetUseMotor(bool value) { m_Drive.SetUseMotor(m_Joint, value); }
    const JointMotor2D& GetMotor() const { return m_Drive.m_Motor; }
    void SetMotor(const JointMotor2D& motor);
    bool GetUseLimits() const { return m_Drive.m_UseLimits; }
    void SetUseLimits(bool value) { m_Drive.SetUseLimits(m_Joint, value); }
    const JointAngleLimits2D& GetLimits() const { return m_AngleLimits; }
    void SetLimits(const JointAngleLimits2D& limits);
    int GetLimitState() const { return m_Drive.GetLimitState(m_Joint); }
    float GetReferenceAngle() const { return m_Drive.GetReferenceAngle(m_Joint); }
    float GetJointAngle() const;
    float GetJointSpeed() const;
    // Box2D keeps the motor's impulse from the last step, and torque is that impulse divided by
    // the step: 0.1 over 0.02 seconds gives 5. Pass the step the simulation ran with, or the
    // result is scaled wrongly.
    float GetMotorTorque(float timeStep) const;

private:
    JointDrive2D m_Drive;
    // Stays outside the drive because the slider's limits are distances; the drive receives plain
    // numbers and a scale.
    JointAngleLimits2D m_AngleLimits;
};

class SliderJoint2D : public AnchoredJoint2D
{
    SORVI_JOINT2D_CLASS(SliderJoint2D, AnchoredJoint2D)
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void DestroyJoint(bool resetReferenceAngle) override;
    float GetAngle() const { return m_Angle; }
    // Box2D fixes a prismatic joint's axis at creation, so a new angle needs a new joint. The
    // drive's kept reference angle stops that from changing the bodies' relative rotation.
    void SetAngle(float degrees);
    bool GetAutoConfigureAngle() const { return m_AutoConfigureAngle; }
    void SetAutoConfigureAngle(bool value) { m_AutoConfigureAngle = value; }
    bool GetUseMotor() const { return m_Drive.m_UseMotor; }
    void SetUseMotor(bool value) { m_Drive.SetUseMotor(m_Joint, value); }
    const JointMotor2D& GetMotor() const { return m_Drive.m_Motor; }
    void SetMotor(const JointMotor2D& motor);
    bool GetUseLimits() const { return m_Drive.m_UseLimits; }
    void SetUseLimits(bool value) { m_Drive.SetUseLimits(m_Joint, value); }
    float GetReferenceAngle() const { return m_Drive.GetReferenceAngle(m_Joint); }
    const JointTranslationLimits2D& GetLimits() const { return m_TranslationLimits; }
    void SetLimits(const JointTranslationLimits2D& limits);
    int GetLimitState() const { return m_Drive.GetLimitState(m_Joint); }
    float GetJointTranslation() const;
    float GetJointSpeed() const;
    // The linear counterpart of the hinge's motor torque, again an impulse divided by the time
    // step.
    float GetMotorForce(float timeStep) const;

private:
    bool m_AutoConfigureAngle = true;
    float m_Angle = 0.0f;
    JointDrive2D m_Drive;
    JointTranslationLimits2D m_TranslationLimits;
};

// Uses no JointDrive2D, as it has neither limits nor a reference angle to keep, and for the same
// reason it does not override DestroyJoint.
class WheelJoint2D : public AnchoredJoint2D
{
    SORVI_JOINT2D_CLASS(WheelJoint2D, AnchoredJoint2D)
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool value);
    const JointMotor2D& GetMotor() const { return m_Motor; }
    void SetMotor(const JointMotor2D& motor);
    const JointSuspension2D& GetSuspension() const { return m_Suspension; }
    // Box2D can change frequency and damping on a live wheel joint but not the axis, so a changed
    // angle takes effect only in a newly created joint.
    void SetSuspension(const JointSuspension2D& suspension);
    float GetJointTranslation() const;
    float GetJointSpeed() const;
    float GetMotorTorque(float timeStep) const;

private:
    JointSuspension2D m_Suspension;
    bool m_UseMotor = false;
    // Drives the wheel's rotation, not its travel along the suspension axis, so the speed is in
    // degrees per second and the maximum force acts as a torque.
    JointMotor2D m_Motor;
};

#undef SORVI_JOINT2D_CLASS
