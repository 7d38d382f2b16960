#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics3D/PhysicsKitJoints.h"

class Rigidbody;
class Transform;

// The value records joints share, in their serialized order.
struct JointSpring
{
    float spring = 0;
    float damper = 0;
    float targetPosition = 0; // degrees
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(spring, "spring");
        transfer.Transfer(damper, "damper");
        transfer.Transfer(targetPosition, "targetPosition");
    }
    static const char* GetTypeString() { return "JointSpring"; }
};

struct JointMotor
{
    float targetVelocity = 0; // degrees per second
    float force = 0;
    int32_t freeSpin = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(targetVelocity, "targetVelocity");
        transfer.Transfer(force, "force");
        transfer.Transfer(freeSpin, "freeSpin");
    }
    static const char* GetTypeString() { return "JointMotor"; }
};

struct JointLimits
{
    float min = 0; // degrees
    float max = 0;
    float bounciness = 0;
    float bounceMinVelocity = 0.2f;
    float contactDistance = 0; // degrees
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(min, "min");
        transfer.Transfer(max, "max");
        transfer.Transfer(bounciness, "bounciness");
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
            if (!transfer.DidReadLastField())
            {
                // Older data kept a bounce for each end: the larger one wins.
                float minBounce = 0, maxBounce = 0;
                transfer.Transfer(minBounce, "minBounce");
                transfer.Transfer(maxBounce, "maxBounce");
                bounciness = maxBounce > minBounce ? maxBounce : minBounce;
            }
        transfer.Transfer(bounceMinVelocity, "bounceMinVelocity");
        transfer.Transfer(contactDistance, "contactDistance");
    }
    static const char* GetTypeString() { return "JointLimits"; }
};

struct SoftJointLimit
{
    float limit = 0; // degrees
    float bounciness = 0;
    float contactDistance = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(limit, "limit");
        transfer.Transfer(bounciness, "bounciness");
        transfer.Transfer(contactDistance, "contactDistance");
    }
    static const char* GetTypeString() { return "SoftJointLimit"; }
};

struct SoftJointLimitSpring
{
    float spring = 0;
    float damper = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(spring, "spring");
        transfer.Transfer(damper, "damper");
    }
    static const char* GetTypeString() { return "SoftJointLimitSpring"; }
};

// A drive towards a target: the spring and damper of the pull and the
// largest force it applies. Data of version 1 had no force limit: it reads
// as the largest float.
struct JointDrive
{
    float positionSpring = 0;
    float positionDamper = 0;
    float maximumForce = 3.4028235e38f;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(positionSpring, "positionSpring");
        transfer.Transfer(positionDamper, "positionDamper");
        transfer.Transfer(maximumForce, "maximumForce");
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
            if (transfer.IsVersionAtMost(1))
                maximumForce = 3.4028235e38f;
    }
    static const char* GetTypeString() { return "JointDrive"; }
};

// A soft limit as older data stored it, with its own spring (read only).
struct SoftJointLimitSorvi4
{
    float limit = 0;
    float bounciness = 0;
    float spring = 0;
    float damper = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit");
        transfer.Transfer(bounciness, "bounciness");
        transfer.Transfer(spring, "spring");
        transfer.Transfer(damper, "damper");
    }
    static const char* GetTypeString() { return "SoftJointLimit"; }
};

// The clamps of the joint setters: to the float range without its largest value.
constexpr float kJointLargestValue = 3.4028233e38f;
float ClampJointNonNegative(float value);
float ClampJointSigned(float value);
// A soft limit's bounciness in [0, 1] and contact distance not negative; a
// swing limit's angle also 0 or in [3, 177]; a limit spring not negative.
SoftJointLimit ClampedSoftLimit(SoftJointLimit limit);
// The soft clamps, and a limit of 0 kept while any other is held in [lowest, highest].
SoftJointLimit ClampedNonZeroLimit(SoftJointLimit limit, float lowest, float highest);
SoftJointLimit ClampedSwingLimit(SoftJointLimit limit);
SoftJointLimitSpring ClampedLimitSpring(SoftJointLimitSpring spring);
// A pair of old limits: one spring of the larger spring and damper, and the
// two limits with their angle and bounciness (contact distance 0).
void ConvertLegacyLimitPair(const SoftJointLimitSorvi4& first, const SoftJointLimitSorvi4& second,
                            SoftJointLimitSpring& spring, SoftJointLimit& outFirst, SoftJointLimit& outSecond);
// The kit contact distance of an angular limit (radians) from the record's
// contact distance (degrees, already clamped) and its bounciness.
float JointLimitContactDistance(float contactDistanceDegrees, float bounciness);

// The base of the 3D joints: ties the Rigidbody of its game object to a
// connected body (or to the world) through one kit joint whose two frames come
// from the anchor and the axis. A game object without a Rigidbody makes no
// kit joint.
class Joint : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(Joint, Component)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    Joint(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    ~Joint() override;

    enum FrameFlags : int
    {
        kRotations = 1,
        kPositions = 2,
        kPositionsAndRotations = 3,
    };

    void Reset() override;
    void CheckConsistency() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void BeforeDestroy() override;
    void Deactivate(DeactivateMode mode) override;

    // Operations the joint classes add, in slot order.
    virtual void SetAxis(const Vector3f& axis);
    virtual void SetAnchor(const Vector3f& anchor);
    virtual void SetConnectedAnchor(const Vector3f& anchor);
    virtual void SetAutoConfigureConnectedAnchor(bool value);
    virtual void SetEnableCollision(bool value);
    virtual void CalculateGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const;
    virtual void Create() = 0;
    virtual void UpdateFramesIfLive(int flags);

    Rigidbody* GetConnectedBody() const;
    // Refuses (logged) the own game object's body.
    void SetConnectedBody(Rigidbody* body);
    const Vector3f& GetAxis() const { return m_Axis; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    const Vector3f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    bool GetEnableCollision() const { return m_EnableCollision; }
    bool GetEnablePreprocessing() const { return m_EnablePreprocessing; }
    void SetEnablePreprocessing(bool value);
    void GetCurrentForces(Vector3f& force, Vector3f& torque) const;
    PxJoint* GetKitJoint() const
    {
        DropStaleKitJoint();
        return m_KitJoint;
    }

    // The world point of the connected anchor (stored first when auto-configured).
    Vector3f CalculateConnectedAnchor(bool autoConfigure);
    void SetupFrames(int flags);
    // True when it computed both frames anew (the actors changed or the frames were dirty).
    bool FinalizeCreate(bool swapBodies);
    void ReleaseKitJoint();

protected:
    template <class TransferFunction> void TransferHead(TransferFunction& transfer, bool withAxis);
    template <class TransferFunction> void TransferTail(TransferFunction& transfer);
    bool IsActive() const;
    bool IsLive() const;
    // The own body's actor, made current; null without a Rigidbody.
    PxRigidActor* OwnActor() const;
    // The connected body's actor; null for the world.
    PxRigidActor* ConnectedActor() const;
    Rigidbody* OwnBody() const;
    void WakeBodies() const;
    void ApplyPreprocessing();

    // The start of the joint classes' Create: a broken kit joint goes; the own
    // body's actor, or null (and no kit joint) without a body or physics.
    PxRigidActor* PrepareCreate();
    // Notes the scene a new kit joint belongs to.
    PxJoint* Adopt(PxJoint* joint);
    void DropStaleKitJoint() const;

    mutable PxJoint* m_KitJoint = nullptr;
    uint32_t m_KitGeneration = 0;
    bool m_AutoConfigureConnectedAnchor = true;
    Vector3f m_Anchor;
    Vector3f m_ConnectedAnchor;
    Vector3f m_Axis{1, 0, 0};
    bool m_FramesDirty = true;
    float m_BreakForce = kInfinityJoint();
    float m_BreakTorque = kInfinityJoint();
    bool m_EnableCollision = false;
    bool m_EnablePreprocessing = true;
    PPtr<Rigidbody> m_ConnectedBody;

    static constexpr float kInfinityJoint() { return __builtin_inff(); }
};

// A rotation about one axis with optional limit, spring and motor: a kit
// revolute joint, or a D6 joint when the spring is on and the motor off.
class HingeJoint : public Joint
{
    SORVI_DECLARE_OBJECT_CLASS(HingeJoint, Joint)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    HingeJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {}

    void CheckConsistency() override;
    void Create() override;

    const JointMotor& GetMotor() const { return m_Motor; }
    void SetMotor(const JointMotor& motor);
    const JointLimits& GetLimits() const { return m_Limits; }
    void SetLimits(const JointLimits& limits);
    const JointSpring& GetSpring() const { return m_Spring; }
    void SetSpring(const JointSpring& spring);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool value);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool value);
    bool GetUseSpring() const { return m_UseSpring; }
    void SetUseSpring(bool value);
    // Degrees, in (-180, 180]; 0 without a kit joint.
    float GetAngle() const;
    // Degrees per second about the hinge axis.
    float GetVelocity() const;

private:
    // A new kit joint of the current kind with the old one's frames.
    void SwitchKind();
    // After a switch change on a live joint: a new kit joint when the kind changed.
    bool SwitchKindIfNeeded();
    void ApplyLimitValues();
    void ApplyMotor();
    void ApplyLimitSwitch();
    void ApplySpring();
    PxRevoluteJoint* Revolute() const;
    PxD6Joint* D6() const;
    void ActorRotations(Quaternionf& own, Quaternionf& connected) const;

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    Quaternionf m_InitialRelativeRotation = Quaternionf::Identity();
    bool m_UseLimits = false;
    bool m_UseMotor = false;
    bool m_UseSpring = false;
    bool m_UseD6 = false;
};

// Holds the two bodies at their relative pose.
class FixedJoint : public Joint
{
    SORVI_DECLARE_OBJECT_CLASS(FixedJoint, Joint)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    FixedJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {}

    void Reset() override;
    void Create() override;
};

// Keeps the distance between the two anchors within a band and pulls with
// a spring: the kit's distance joint. Stores no axis.
class SpringJoint : public Joint
{
    SORVI_DECLARE_OBJECT_CLASS(SpringJoint, Joint)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    SpringJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {}

    void Reset() override;
    void CheckConsistency() override;
    void Create() override;

    float GetSpring() const { return m_Spring; }
    void SetSpring(float spring);
    float GetDamper() const { return m_Damper; }
    void SetDamper(float damper);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);
    float GetTolerance() const { return m_Tolerance; }
    // Held to [1e-20, the float below the largest].
    void SetTolerance(float tolerance);

private:
    PxDistanceJoint* Distance() const { return static_cast<PxDistanceJoint*>(m_KitJoint); }
    // The sorted band, set so that the kit never sees a minimum above the maximum.
    void ApplyDistances();

    float m_MinDistance = 0;
    float m_MaxDistance = 0;
    float m_Spring = 10;
    float m_Damper = 0.2f;
    float m_Tolerance = 0.025f;
};

// The ragdoll joint: twist between a low and a high limit about the axis and
// swing within two cone angles, over a kit D6 joint.
class CharacterJoint : public Joint
{
    SORVI_DECLARE_OBJECT_CLASS(CharacterJoint, Joint)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    CharacterJoint(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;
    void Create() override;
    void CalculateGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;
    virtual void SetSwingAxis(const Vector3f& axis);

    const Vector3f& GetSwingAxis() const { return m_SwingAxis; }
    const SoftJointLimit& GetLowTwistLimit() const { return m_LowTwistLimit; }
    void SetLowTwistLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetHighTwistLimit() const { return m_HighTwistLimit; }
    void SetHighTwistLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetSwing1Limit() const { return m_Swing1Limit; }
    void SetSwing1Limit(const SoftJointLimit& limit);
    const SoftJointLimit& GetSwing2Limit() const { return m_Swing2Limit; }
    void SetSwing2Limit(const SoftJointLimit& limit);
    const SoftJointLimitSpring& GetTwistLimitSpring() const { return m_TwistLimitSpring; }
    void SetTwistLimitSpring(const SoftJointLimitSpring& spring);
    const SoftJointLimitSpring& GetSwingLimitSpring() const { return m_SwingLimitSpring; }
    void SetSwingLimitSpring(const SoftJointLimitSpring& spring);
    bool GetEnableProjection() const { return m_EnableProjection; }
    void SetEnableProjection(bool value);
    float GetProjectionDistance() const { return m_ProjectionDistance; }
    void SetProjectionDistance(float distance);
    float GetProjectionAngle() const { return m_ProjectionAngle; }
    void SetProjectionAngle(float degrees);

private:
    PxD6Joint* D6() const { return static_cast<PxD6Joint*>(m_KitJoint); }
    void ApplyTwistLimit(bool low);
    void ApplySwingLimit(bool first);
    void ApplyTwistSpring();
    void ApplySwingSpring();
    void ApplyProjection();

    Vector3f m_SwingAxis{0, 1, 0};
    SoftJointLimitSpring m_TwistLimitSpring;
    SoftJointLimit m_LowTwistLimit;
    SoftJointLimit m_HighTwistLimit;
    SoftJointLimitSpring m_SwingLimitSpring;
    SoftJointLimit m_Swing1Limit;
    SoftJointLimit m_Swing2Limit;
    bool m_EnableProjection = false;
    float m_ProjectionDistance = 0.1f;
    float m_ProjectionAngle = 180.0f;
};

// The six-motion joint: each linear and angular motion locked, limited or
// free, one linear limit, a twist pair, a swing cone, drives towards a
// target pose and velocities, over a kit D6 joint. With swapBodies the own
// body is the kit joint's actor 1.
class ConfigurableJoint : public Joint
{
    SORVI_DECLARE_OBJECT_CLASS(ConfigurableJoint, Joint)
    SORVI_DECLARE_OBJECT_SERIALIZE()
    ConfigurableJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {}

    // Motions as scripts give them.
    enum Motion : int32_t
    {
        kLocked = 0,
        kLimited = 1,
        kFree = 2,
    };
    enum RotationDriveMode : int32_t
    {
        kDriveXAndYZ = 0,
        kDriveSlerp = 1,
    };

    void Reset() override;
    void CheckConsistency() override;
    void Create() override;
    void CalculateGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;
    // Frame setters exchange the poses of a swapped joint like creation does.
    void UpdateFramesIfLive(int flags) override;

    const Vector3f& GetSecondaryAxis() const { return m_SecondaryAxis; }
    void SetSecondaryAxis(const Vector3f& axis);
    // Motion 0 to 5: x, y, z, angular x, angular y, angular z.
    int32_t GetMotion(int which) const { return *MotionField(which); }
    void SetMotion(int which, int32_t motion);
    const SoftJointLimitSpring& GetLinearLimitSpring() const { return m_LinearLimitSpring; }
    void SetLinearLimitSpring(const SoftJointLimitSpring& spring);
    const SoftJointLimit& GetLinearLimit() const { return m_LinearLimit; }
    void SetLinearLimit(const SoftJointLimit& limit);
    const SoftJointLimitSpring& GetAngularXLimitSpring() const { return m_AngularXLimitSpring; }
    void SetAngularXLimitSpring(const SoftJointLimitSpring& spring);
    const SoftJointLimit& GetLowAngularXLimit() const { return m_LowAngularXLimit; }
    void SetLowAngularXLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetHighAngularXLimit() const { return m_HighAngularXLimit; }
    void SetHighAngularXLimit(const SoftJointLimit& limit);
    const SoftJointLimitSpring& GetAngularYZLimitSpring() const { return m_AngularYZLimitSpring; }
    void SetAngularYZLimitSpring(const SoftJointLimitSpring& spring);
    const SoftJointLimit& GetAngularYLimit() const { return m_AngularYLimit; }
    void SetAngularYLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetAngularZLimit() const { return m_AngularZLimit; }
    void SetAngularZLimit(const SoftJointLimit& limit);
    // Drive 0 to 5: x, y, z, angular YZ, angular X, slerp.
    const JointDrive& GetDrive(int which) const { return *DriveField(which); }
    void SetDrive(int which, const JointDrive& drive);
    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    void SetTargetPosition(const Vector3f& position);
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    void SetTargetRotation(const Quaternionf& rotation);
    const Vector3f& GetTargetVelocity() const { return m_TargetVelocity; }
    void SetTargetVelocity(const Vector3f& velocity);
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    void SetTargetAngularVelocity(const Vector3f& velocity);
    int32_t GetRotationDriveMode() const { return m_RotationDriveMode; }
    void SetRotationDriveMode(int32_t mode);
    int32_t GetProjectionMode() const { return m_ProjectionMode; }
    void SetProjectionMode(int32_t mode);
    float GetProjectionDistance() const { return m_ProjectionDistance; }
    void SetProjectionDistance(float distance);
    float GetProjectionAngle() const { return m_ProjectionAngle; }
    void SetProjectionAngle(float degrees);
    bool GetConfiguredInWorldSpace() const { return m_ConfiguredInWorldSpace; }
    void SetConfiguredInWorldSpace(bool value);
    bool GetSwapBodies() const { return m_SwapBodies; }
    void SetSwapBodies(bool value);

private:
    PxD6Joint* D6() const { return static_cast<PxD6Joint*>(m_KitJoint); }
    const int32_t* MotionField(int which) const;
    const JointDrive* DriveField(int which) const;
    void ClampAll();
    // Every setting of the kit joint from the fields.
    void ApplyAll();
    void ApplyIfLive();
    // The poses of a swapped joint, each onto the body it was computed for.
    void ExchangePoses();

    int32_t m_XMotion = kFree, m_YMotion = kFree, m_ZMotion = kFree;
    int32_t m_AngularXMotion = kFree, m_AngularYMotion = kFree, m_AngularZMotion = kFree;
    SoftJointLimitSpring m_LinearLimitSpring;
    SoftJointLimit m_LinearLimit;
    SoftJointLimitSpring m_AngularXLimitSpring;
    SoftJointLimit m_LowAngularXLimit;
    SoftJointLimit m_HighAngularXLimit;
    SoftJointLimitSpring m_AngularYZLimitSpring;
    SoftJointLimit m_AngularYLimit;
    SoftJointLimit m_AngularZLimit;
    JointDrive m_XDrive, m_YDrive, m_ZDrive, m_AngularYZDrive, m_AngularXDrive, m_SlerpDrive;
    int32_t m_ProjectionMode = 0;
    float m_ProjectionDistance = 0.1f;
    float m_ProjectionAngle = 180.0f;
    int32_t m_RotationDriveMode = kDriveXAndYZ;
    bool m_ConfiguredInWorldSpace = false;
    bool m_SwapBodies = false;
    Vector3f m_TargetPosition;
    Quaternionf m_TargetRotation = Quaternionf::Identity();
    Vector3f m_TargetVelocity;
    Vector3f m_TargetAngularVelocity;
    Vector3f m_SecondaryAxis{0, 1, 0};
};

// The kit's break reports of a step, by joint; delivered after the step's
// other reports ("OnJointBreak", then the joint is destroyed).
void RecordJointBreak(const PxConstraintInfo& info);
void DeliverJointBreaks();
