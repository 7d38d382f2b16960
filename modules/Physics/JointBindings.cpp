// The native side of the 3D joints' script classes: each binding reaches the
// native joint (or raises the null-reference exception) and hands the value
// to the joint's own getter or setter, which clamps and applies it.

#include "Runtime/Mono/Bindings/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Physics3D/Joints.h"
#include "Runtime/Physics3D/PhysicsClasses.h"
#include "modules/Physics/PhysicsScriptInterface.h"

namespace
{
template <class T> T* JointOf(ScriptingObjectPtr self)
{
    return NativeComponentOf<T>(self);
}

// A value property: get returns the stored value, set hands it to the setter.
#define SORVI_JOINT_VALUE(Class, property, Type, Getter, Setter)                                                       \
    Type Class##_get_##property(ScriptingObjectPtr self)                                                               \
    {                                                                                                                  \
        Class* joint = JointOf<Class>(self);                                                                           \
        return joint != nullptr ? Type(joint->Getter) : Type();                                                        \
    }                                                                                                                  \
    void Class##_set_##property(ScriptingObjectPtr self, Type value)                                                   \
    {                                                                                                                  \
        if (Class* joint = JointOf<Class>(self))                                                                       \
            joint->Setter;                                                                                             \
    }
// A struct property crossing by reference (the INTERNAL_ forms).
#define SORVI_JOINT_STRUCT(Class, property, Type, Getter, Setter)                                                      \
    void Class##_INTERNAL_get_##property(ScriptingObjectPtr self, Type* value)                                         \
    {                                                                                                                  \
        Class* joint = JointOf<Class>(self);                                                                           \
        *value = joint != nullptr ? Type(joint->Getter) : Type();                                                      \
    }                                                                                                                  \
    void Class##_INTERNAL_set_##property(ScriptingObjectPtr self, const Type* value)                                   \
    {                                                                                                                  \
        if (Class* joint = JointOf<Class>(self))                                                                       \
            joint->Setter;                                                                                             \
    }

ScriptingObjectPtr Joint_get_connectedBody(ScriptingObjectPtr self)
{
    Joint* joint = JointOf<Joint>(self);
    Rigidbody* body = joint != nullptr ? joint->GetConnectedBody() : nullptr;
    return body != nullptr ? GetScriptingWrapper(body) : nullptr;
}

void Joint_set_connectedBody(ScriptingObjectPtr self, ScriptingObjectPtr body)
{
    if (Joint* joint = JointOf<Joint>(self))
        joint->SetConnectedBody(body != nullptr ? ObjectCast<Rigidbody>(ScriptingObjectGetNativeObject(body))
                                                : nullptr);
}

void Joint_INTERNAL_get_currentForce(ScriptingObjectPtr self, Vector3f* value)
{
    Vector3f force, torque;
    if (Joint* joint = JointOf<Joint>(self))
        joint->GetCurrentForces(force, torque);
    *value = force;
}

void Joint_INTERNAL_get_currentTorque(ScriptingObjectPtr self, Vector3f* value)
{
    Vector3f force, torque;
    if (Joint* joint = JointOf<Joint>(self))
        joint->GetCurrentForces(force, torque);
    *value = torque;
}

SORVI_JOINT_STRUCT(Joint, axis, Vector3f, GetAxis(), SetAxis(*value))
SORVI_JOINT_STRUCT(Joint, anchor, Vector3f, GetAnchor(), SetAnchor(*value))
SORVI_JOINT_STRUCT(Joint, connectedAnchor, Vector3f, GetConnectedAnchor(), SetConnectedAnchor(*value))
SORVI_JOINT_VALUE(Joint, autoConfigureConnectedAnchor, bool, GetAutoConfigureConnectedAnchor(),
                  SetAutoConfigureConnectedAnchor(value))
SORVI_JOINT_VALUE(Joint, breakForce, float, GetBreakForce(), SetBreakForce(value))
SORVI_JOINT_VALUE(Joint, breakTorque, float, GetBreakTorque(), SetBreakTorque(value))
SORVI_JOINT_VALUE(Joint, enableCollision, bool, GetEnableCollision(), SetEnableCollision(value))
SORVI_JOINT_VALUE(Joint, enablePreprocessing, bool, GetEnablePreprocessing(), SetEnablePreprocessing(value))
SORVI_JOINT_STRUCT(HingeJoint, motor, JointMotor, GetMotor(), SetMotor(*value))
SORVI_JOINT_STRUCT(HingeJoint, limits, JointLimits, GetLimits(), SetLimits(*value))
SORVI_JOINT_STRUCT(HingeJoint, spring, JointSpring, GetSpring(), SetSpring(*value))
SORVI_JOINT_VALUE(HingeJoint, useMotor, bool, GetUseMotor(), SetUseMotor(value))
SORVI_JOINT_VALUE(HingeJoint, useLimits, bool, GetUseLimits(), SetUseLimits(value))
SORVI_JOINT_VALUE(HingeJoint, useSpring, bool, GetUseSpring(), SetUseSpring(value))

float HingeJoint_get_velocity(ScriptingObjectPtr self)
{
    HingeJoint* joint = JointOf<HingeJoint>(self);
    return joint != nullptr ? joint->GetVelocity() : 0.0f;
}

float HingeJoint_get_angle(ScriptingObjectPtr self)
{
    HingeJoint* joint = JointOf<HingeJoint>(self);
    return joint != nullptr ? joint->GetAngle() : 0.0f;
}

SORVI_JOINT_VALUE(SpringJoint, spring, float, GetSpring(), SetSpring(value))
SORVI_JOINT_VALUE(SpringJoint, damper, float, GetDamper(), SetDamper(value))
SORVI_JOINT_VALUE(SpringJoint, minDistance, float, GetMinDistance(), SetMinDistance(value))
SORVI_JOINT_VALUE(SpringJoint, maxDistance, float, GetMaxDistance(), SetMaxDistance(value))
SORVI_JOINT_VALUE(SpringJoint, tolerance, float, GetTolerance(), SetTolerance(value))
SORVI_JOINT_STRUCT(CharacterJoint, swingAxis, Vector3f, GetSwingAxis(), SetSwingAxis(*value))
SORVI_JOINT_STRUCT(CharacterJoint, twistLimitSpring, SoftJointLimitSpring, GetTwistLimitSpring(),
                   SetTwistLimitSpring(*value))
SORVI_JOINT_STRUCT(CharacterJoint, swingLimitSpring, SoftJointLimitSpring, GetSwingLimitSpring(),
                   SetSwingLimitSpring(*value))
SORVI_JOINT_STRUCT(CharacterJoint, lowTwistLimit, SoftJointLimit, GetLowTwistLimit(), SetLowTwistLimit(*value))
SORVI_JOINT_STRUCT(CharacterJoint, highTwistLimit, SoftJointLimit, GetHighTwistLimit(), SetHighTwistLimit(*value))
SORVI_JOINT_STRUCT(CharacterJoint, swing1Limit, SoftJointLimit, GetSwing1Limit(), SetSwing1Limit(*value))
SORVI_JOINT_STRUCT(CharacterJoint, swing2Limit, SoftJointLimit, GetSwing2Limit(), SetSwing2Limit(*value))
SORVI_JOINT_VALUE(CharacterJoint, enableProjection, bool, GetEnableProjection(), SetEnableProjection(value))
SORVI_JOINT_VALUE(CharacterJoint, projectionDistance, float, GetProjectionDistance(), SetProjectionDistance(value))
SORVI_JOINT_VALUE(CharacterJoint, projectionAngle, float, GetProjectionAngle(), SetProjectionAngle(value))
SORVI_JOINT_STRUCT(ConfigurableJoint, secondaryAxis, Vector3f, GetSecondaryAxis(), SetSecondaryAxis(*value))
SORVI_JOINT_VALUE(ConfigurableJoint, xMotion, int32_t, GetMotion(0), SetMotion(0, value))
SORVI_JOINT_VALUE(ConfigurableJoint, yMotion, int32_t, GetMotion(1), SetMotion(1, value))
SORVI_JOINT_VALUE(ConfigurableJoint, zMotion, int32_t, GetMotion(2), SetMotion(2, value))
SORVI_JOINT_VALUE(ConfigurableJoint, angularXMotion, int32_t, GetMotion(3), SetMotion(3, value))
SORVI_JOINT_VALUE(ConfigurableJoint, angularYMotion, int32_t, GetMotion(4), SetMotion(4, value))
SORVI_JOINT_VALUE(ConfigurableJoint, angularZMotion, int32_t, GetMotion(5), SetMotion(5, value))
SORVI_JOINT_STRUCT(ConfigurableJoint, linearLimitSpring, SoftJointLimitSpring, GetLinearLimitSpring(),
                   SetLinearLimitSpring(*value))
SORVI_JOINT_STRUCT(ConfigurableJoint, angularXLimitSpring, SoftJointLimitSpring, GetAngularXLimitSpring(),
                   SetAngularXLimitSpring(*value))
SORVI_JOINT_STRUCT(ConfigurableJoint, angularYZLimitSpring, SoftJointLimitSpring, GetAngularYZLimitSpring(),
                   SetAngularYZLimitSpring(*value))
SORVI_JOINT_STRUCT(ConfigurableJoint, linearLimit, SoftJointLimit, GetLinearLimit(), SetLinearLimit(*value))
SORVI_JOINT_STRUCT(ConfigurableJoint, lowAngularXLimit, SoftJointLimit, GetLowAngularXLimit(),
                   SetLowAngularXLimit(*value))
SORVI_JOINT_STRUCT(ConfigurableJoint, highAngularXLimit, SoftJointLimit, GetHighAngularXLimit(),
                   SetHighAngularXLimit(*value))
SORVI_JOINT_STRUCT(ConfigurableJoint, angularYLimit, SoftJointLimit, GetAngularYLimit(), SetAngularYLimit(*value))
SORVI_JOINT_STRUCT(ConfigurableJoint, angularZLimit, SoftJointLimit, GetAngularZLimit(), SetAngularZLimit(*value))
SORVI_JOINT_STRUCT(ConfigurableJoint, targetPosition, Vector3f, GetTargetPosition(), SetTargetPosition(*value))
SORVI_JOINT_STRUCT(ConfigurableJoint, targetVelocity, Vector3f, GetTargetVelocity(), SetTargetVelocity(*value))
SORVI_JOINT_STRUCT(ConfigurableJoint, xDrive, JointDrive, GetDrive(0), SetDrive(0, *value))
SORVI_JOINT_STRUCT(ConfigurableJoint, yDrive, JointDrive, GetDrive(1), SetDrive(1, *value))
SORVI_JOINT_STRUCT(ConfigurableJoint, zDrive, JointDrive, GetDrive(2), SetDrive(2, *value))
SORVI_JOINT_STRUCT(ConfigurableJoint, targetRotation, Quaternionf, GetTargetRotation(), SetTargetRotation(*value))
SORVI_JOINT_STRUCT(ConfigurableJoint, targetAngularVelocity, Vector3f, GetTargetAngularVelocity(),
                   SetTargetAngularVelocity(*value))
SORVI_JOINT_VALUE(ConfigurableJoint, rotationDriveMode, int32_t, GetRotationDriveMode(), SetRotationDriveMode(value))
SORVI_JOINT_STRUCT(ConfigurableJoint, angularXDrive, JointDrive, GetDrive(4), SetDrive(4, *value))
SORVI_JOINT_STRUCT(ConfigurableJoint, angularYZDrive, JointDrive, GetDrive(3), SetDrive(3, *value))
SORVI_JOINT_STRUCT(ConfigurableJoint, slerpDrive, JointDrive, GetDrive(5), SetDrive(5, *value))
SORVI_JOINT_VALUE(ConfigurableJoint, projectionMode, int32_t, GetProjectionMode(), SetProjectionMode(value))
SORVI_JOINT_VALUE(ConfigurableJoint, projectionDistance, float, GetProjectionDistance(), SetProjectionDistance(value))
SORVI_JOINT_VALUE(ConfigurableJoint, projectionAngle, float, GetProjectionAngle(), SetProjectionAngle(value))
SORVI_JOINT_VALUE(ConfigurableJoint, configuredInWorldSpace, bool, GetConfiguredInWorldSpace(),
                  SetConfiguredInWorldSpace(value))
SORVI_JOINT_VALUE(ConfigurableJoint, swapBodies, bool, GetSwapBodies(), SetSwapBodies(value))
#undef SORVI_JOINT_VALUE
#undef SORVI_JOINT_STRUCT
} // namespace

void RegisterJointBindings()
{
    static const char* const kNames[] = {
        "SorviEngine.Joint::get_connectedBody",
        "SorviEngine.Joint::set_connectedBody",
        "SorviEngine.Joint::INTERNAL_get_axis",
        "SorviEngine.Joint::INTERNAL_set_axis",
        "SorviEngine.Joint::INTERNAL_get_anchor",
        "SorviEngine.Joint::INTERNAL_set_anchor",
        "SorviEngine.Joint::INTERNAL_get_connectedAnchor",
        "SorviEngine.Joint::INTERNAL_set_connectedAnchor",
        "SorviEngine.Joint::get_autoConfigureConnectedAnchor",
        "SorviEngine.Joint::set_autoConfigureConnectedAnchor",
        "SorviEngine.Joint::get_breakForce",
        "SorviEngine.Joint::set_breakForce",
        "SorviEngine.Joint::get_breakTorque",
        "SorviEngine.Joint::set_breakTorque",
        "SorviEngine.Joint::get_enableCollision",
        "SorviEngine.Joint::set_enableCollision",
        "SorviEngine.Joint::get_enablePreprocessing",
        "SorviEngine.Joint::set_enablePreprocessing",
        "SorviEngine.Joint::INTERNAL_get_currentForce",
        "SorviEngine.Joint::INTERNAL_get_currentTorque",
        "SorviEngine.HingeJoint::INTERNAL_get_motor",
        "SorviEngine.HingeJoint::INTERNAL_set_motor",
        "SorviEngine.HingeJoint::INTERNAL_get_limits",
        "SorviEngine.HingeJoint::INTERNAL_set_limits",
        "SorviEngine.HingeJoint::INTERNAL_get_spring",
        "SorviEngine.HingeJoint::INTERNAL_set_spring",
        "SorviEngine.HingeJoint::get_useMotor",
        "SorviEngine.HingeJoint::set_useMotor",
        "SorviEngine.HingeJoint::get_useLimits",
        "SorviEngine.HingeJoint::set_useLimits",
        "SorviEngine.HingeJoint::get_useSpring",
        "SorviEngine.HingeJoint::set_useSpring",
        "SorviEngine.HingeJoint::get_velocity",
        "SorviEngine.HingeJoint::get_angle",
        "SorviEngine.SpringJoint::get_spring",
        "SorviEngine.SpringJoint::set_spring",
        "SorviEngine.SpringJoint::get_damper",
        "SorviEngine.SpringJoint::set_damper",
        "SorviEngine.SpringJoint::get_minDistance",
        "SorviEngine.SpringJoint::set_minDistance",
        "SorviEngine.SpringJoint::get_maxDistance",
        "SorviEngine.SpringJoint::set_maxDistance",
        "SorviEngine.SpringJoint::get_tolerance",
        "SorviEngine.SpringJoint::set_tolerance",
        "SorviEngine.CharacterJoint::INTERNAL_get_swingAxis",
        "SorviEngine.CharacterJoint::INTERNAL_set_swingAxis",
        "SorviEngine.CharacterJoint::INTERNAL_get_twistLimitSpring",
        "SorviEngine.CharacterJoint::INTERNAL_set_twistLimitSpring",
        "SorviEngine.CharacterJoint::INTERNAL_get_swingLimitSpring",
        "SorviEngine.CharacterJoint::INTERNAL_set_swingLimitSpring",
        "SorviEngine.CharacterJoint::INTERNAL_get_lowTwistLimit",
        "SorviEngine.CharacterJoint::INTERNAL_set_lowTwistLimit",
        "SorviEngine.CharacterJoint::INTERNAL_get_highTwistLimit",
        "SorviEngine.CharacterJoint::INTERNAL_set_highTwistLimit",
        "SorviEngine.CharacterJoint::INTERNAL_get_swing1Limit",
        "SorviEngine.CharacterJoint::INTERNAL_set_swing1Limit",
        "SorviEngine.CharacterJoint::INTERNAL_get_swing2Limit",
        "SorviEngine.CharacterJoint::INTERNAL_set_swing2Limit",
        "SorviEngine.CharacterJoint::get_enableProjection",
        "SorviEngine.CharacterJoint::set_enableProjection",
        "SorviEngine.CharacterJoint::get_projectionDistance",
        "SorviEngine.CharacterJoint::set_projectionDistance",
        "SorviEngine.CharacterJoint::get_projectionAngle",
        "SorviEngine.CharacterJoint::set_projectionAngle",
        "SorviEngine.ConfigurableJoint::INTERNAL_get_secondaryAxis",
        "SorviEngine.ConfigurableJoint::INTERNAL_set_secondaryAxis",
        "SorviEngine.ConfigurableJoint::get_xMotion",
        "SorviEngine.ConfigurableJoint::set_xMotion",
        "SorviEngine.ConfigurableJoint::get_yMotion",
        "SorviEngine.ConfigurableJoint::set_yMotion",
        "SorviEngine.ConfigurableJoint::get_zMotion",
        "SorviEngine.ConfigurableJoint::set_zMotion",
        "SorviEngine.ConfigurableJoint::get_angularXMotion",
        "SorviEngine.ConfigurableJoint::set_angularXMotion",
        "SorviEngine.ConfigurableJoint::get_angularYMotion",
        "SorviEngine.ConfigurableJoint::set_angularYMotion",
        "SorviEngine.ConfigurableJoint::get_angularZMotion",
        "SorviEngine.ConfigurableJoint::set_angularZMotion",
        "SorviEngine.ConfigurableJoint::INTERNAL_get_linearLimitSpring",
        "SorviEngine.ConfigurableJoint::INTERNAL_set_linearLimitSpring",
        "SorviEngine.ConfigurableJoint::INTERNAL_get_angularXLimitSpring",
        "SorviEngine.ConfigurableJoint::INTERNAL_set_angularXLimitSpring",
        "SorviEngine.ConfigurableJoint::INTERNAL_get_angularYZLimitSpring",
        "SorviEngine.ConfigurableJoint::INTERNAL_set_angularYZLimitSpring",
        "SorviEngine.ConfigurableJoint::INTERNAL_get_linearLimit",
        "SorviEngine.ConfigurableJoint::INTERNAL_set_linearLimit",
        "SorviEngine.ConfigurableJoint::INTERNAL_get_lowAngularXLimit",
        "SorviEngine.ConfigurableJoint::INTERNAL_set_lowAngularXLimit",
        "SorviEngine.ConfigurableJoint::INTERNAL_get_highAngularXLimit",
        "SorviEngine.ConfigurableJoint::INTERNAL_set_highAngularXLimit",
        "SorviEngine.ConfigurableJoint::INTERNAL_get_angularYLimit",
        "SorviEngine.ConfigurableJoint::INTERNAL_set_angularYLimit",
        "SorviEngine.ConfigurableJoint::INTERNAL_get_angularZLimit",
        "SorviEngine.ConfigurableJoint::INTERNAL_set_angularZLimit",
        "SorviEngine.ConfigurableJoint::INTERNAL_get_targetPosition",
        "SorviEngine.ConfigurableJoint::INTERNAL_set_targetPosition",
        "SorviEngine.ConfigurableJoint::INTERNAL_get_targetVelocity",
        "SorviEngine.ConfigurableJoint::INTERNAL_set_targetVelocity",
        "SorviEngine.ConfigurableJoint::INTERNAL_get_xDrive",
        "SorviEngine.ConfigurableJoint::INTERNAL_set_xDrive",
        "SorviEngine.ConfigurableJoint::INTERNAL_get_yDrive",
        "SorviEngine.ConfigurableJoint::INTERNAL_set_yDrive",
        "SorviEngine.ConfigurableJoint::INTERNAL_get_zDrive",
        "SorviEngine.ConfigurableJoint::INTERNAL_set_zDrive",
        "SorviEngine.ConfigurableJoint::INTERNAL_get_targetRotation",
        "SorviEngine.ConfigurableJoint::INTERNAL_set_targetRotation",
        "SorviEngine.ConfigurableJoint::INTERNAL_get_targetAngularVelocity",
        "SorviEngine.ConfigurableJoint::INTERNAL_set_targetAngularVelocity",
        "SorviEngine.ConfigurableJoint::get_rotationDriveMode",
        "SorviEngine.ConfigurableJoint::set_rotationDriveMode",
        "SorviEngine.ConfigurableJoint::INTERNAL_get_angularXDrive",
        "SorviEngine.ConfigurableJoint::INTERNAL_set_angularXDrive",
        "SorviEngine.ConfigurableJoint::INTERNAL_get_angularYZDrive",
        "SorviEngine.ConfigurableJoint::INTERNAL_set_angularYZDrive",
        "SorviEngine.ConfigurableJoint::INTERNAL_get_slerpDrive",
        "SorviEngine.ConfigurableJoint::INTERNAL_set_slerpDrive",
        "SorviEngine.ConfigurableJoint::get_projectionMode",
        "SorviEngine.ConfigurableJoint::set_projectionMode",
        "SorviEngine.ConfigurableJoint::get_projectionDistance",
        "SorviEngine.ConfigurableJoint::set_projectionDistance",
        "SorviEngine.ConfigurableJoint::get_projectionAngle",
        "SorviEngine.ConfigurableJoint::set_projectionAngle",
        "SorviEngine.ConfigurableJoint::get_configuredInWorldSpace",
        "SorviEngine.ConfigurableJoint::set_configuredInWorldSpace",
        "SorviEngine.ConfigurableJoint::get_swapBodies",
        "SorviEngine.ConfigurableJoint::set_swapBodies",
        nullptr,
    };
    static const void* const kFunctions[] = {
        reinterpret_cast<const void*>(&Joint_get_connectedBody),
        reinterpret_cast<const void*>(&Joint_set_connectedBody),
        reinterpret_cast<const void*>(&Joint_INTERNAL_get_axis),
        reinterpret_cast<const void*>(&Joint_INTERNAL_set_axis),
        reinterpret_cast<const void*>(&Joint_INTERNAL_get_anchor),
        reinterpret_cast<const void*>(&Joint_INTERNAL_set_anchor),
        reinterpret_cast<const void*>(&Joint_INTERNAL_get_connectedAnchor),
        reinterpret_cast<const void*>(&Joint_INTERNAL_set_connectedAnchor),
        reinterpret_cast<const void*>(&Joint_get_autoConfigureConnectedAnchor),
        reinterpret_cast<const void*>(&Joint_set_autoConfigureConnectedAnchor),
        reinterpret_cast<const void*>(&Joint_get_breakForce),
        reinterpret_cast<const void*>(&Joint_set_breakForce),
        reinterpret_cast<const void*>(&Joint_get_breakTorque),
        reinterpret_cast<const void*>(&Joint_set_breakTorque),
        reinterpret_cast<const void*>(&Joint_get_enableCollision),
        reinterpret_cast<const void*>(&Joint_set_enableCollision),
        reinterpret_cast<const void*>(&Joint_get_enablePreprocessing),
        reinterpret_cast<const void*>(&Joint_set_enablePreprocessing),
        reinterpret_cast<const void*>(&Joint_INTERNAL_get_currentForce),
        reinterpret_cast<const void*>(&Joint_INTERNAL_get_currentTorque),
        reinterpret_cast<const void*>(&HingeJoint_INTERNAL_get_motor),
        reinterpret_cast<const void*>(&HingeJoint_INTERNAL_set_motor),
        reinterpret_cast<const void*>(&HingeJoint_INTERNAL_get_limits),
        reinterpret_cast<const void*>(&HingeJoint_INTERNAL_set_limits),
        reinterpret_cast<const void*>(&HingeJoint_INTERNAL_get_spring),
        reinterpret_cast<const void*>(&HingeJoint_INTERNAL_set_spring),
        reinterpret_cast<const void*>(&HingeJoint_get_useMotor),
        reinterpret_cast<const void*>(&HingeJoint_set_useMotor),
        reinterpret_cast<const void*>(&HingeJoint_get_useLimits),
        reinterpret_cast<const void*>(&HingeJoint_set_useLimits),
        reinterpret_cast<const void*>(&HingeJoint_get_useSpring),
        reinterpret_cast<const void*>(&HingeJoint_set_useSpring),
        reinterpret_cast<const void*>(&HingeJoint_get_velocity),
        reinterpret_cast<const void*>(&HingeJoint_get_angle),
        reinterpret_cast<const void*>(&SpringJoint_get_spring),
        reinterpret_cast<const void*>(&SpringJoint_set_spring),
        reinterpret_cast<const void*>(&SpringJoint_get_damper),
        reinterpret_cast<const void*>(&SpringJoint_set_damper),
        reinterpret_cast<const void*>(&SpringJoint_get_minDistance),
        reinterpret_cast<const void*>(&SpringJoint_set_minDistance),
        reinterpret_cast<const void*>(&SpringJoint_get_maxDistance),
        reinterpret_cast<const void*>(&SpringJoint_set_maxDistance),
        reinterpret_cast<const void*>(&SpringJoint_get_tolerance),
        reinterpret_cast<const void*>(&SpringJoint_set_tolerance),
        reinterpret_cast<const void*>(&CharacterJoint_INTERNAL_get_swingAxis),
        reinterpret_cast<const void*>(&CharacterJoint_INTERNAL_set_swingAxis),
        reinterpret_cast<const void*>(&CharacterJoint_INTERNAL_get_twistLimitSpring),
        reinterpret_cast<const void*>(&CharacterJoint_INTERNAL_set_twistLimitSpring),
        reinterpret_cast<const void*>(&CharacterJoint_INTERNAL_get_swingLimitSpring),
        reinterpret_cast<const void*>(&CharacterJoint_INTERNAL_set_swingLimitSpring),
        reinterpret_cast<const void*>(&CharacterJoint_INTERNAL_get_lowTwistLimit),
        reinterpret_cast<const void*>(&CharacterJoint_INTERNAL_set_lowTwistLimit),
        reinterpret_cast<const void*>(&CharacterJoint_INTERNAL_get_highTwistLimit),
        reinterpret_cast<const void*>(&CharacterJoint_INTERNAL_set_highTwistLimit),
        reinterpret_cast<const void*>(&CharacterJoint_INTERNAL_get_swing1Limit),
        reinterpret_cast<const void*>(&CharacterJoint_INTERNAL_set_swing1Limit),
        reinterpret_cast<const void*>(&CharacterJoint_INTERNAL_get_swing2Limit),
        reinterpret_cast<const void*>(&CharacterJoint_INTERNAL_set_swing2Limit),
        reinterpret_cast<const void*>(&CharacterJoint_get_enableProjection),
        reinterpret_cast<const void*>(&CharacterJoint_set_enableProjection),
        reinterpret_cast<const void*>(&CharacterJoint_get_projectionDistance),
        reinterpret_cast<const void*>(&CharacterJoint_set_projectionDistance),
        reinterpret_cast<const void*>(&CharacterJoint_get_projectionAngle),
        reinterpret_cast<const void*>(&CharacterJoint_set_projectionAngle),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_get_secondaryAxis),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_set_secondaryAxis),
        reinterpret_cast<const void*>(&ConfigurableJoint_get_xMotion),
        reinterpret_cast<const void*>(&ConfigurableJoint_set_xMotion),
        reinterpret_cast<const void*>(&ConfigurableJoint_get_yMotion),
        reinterpret_cast<const void*>(&ConfigurableJoint_set_yMotion),
        reinterpret_cast<const void*>(&ConfigurableJoint_get_zMotion),
        reinterpret_cast<const void*>(&ConfigurableJoint_set_zMotion),
        reinterpret_cast<const void*>(&ConfigurableJoint_get_angularXMotion),
        reinterpret_cast<const void*>(&ConfigurableJoint_set_angularXMotion),
        reinterpret_cast<const void*>(&ConfigurableJoint_get_angularYMotion),
        reinterpret_cast<const void*>(&ConfigurableJoint_set_angularYMotion),
        reinterpret_cast<const void*>(&ConfigurableJoint_get_angularZMotion),
        reinterpret_cast<const void*>(&ConfigurableJoint_set_angularZMotion),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_get_linearLimitSpring),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_set_linearLimitSpring),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_get_angularXLimitSpring),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_set_angularXLimitSpring),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_get_angularYZLimitSpring),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_set_angularYZLimitSpring),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_get_linearLimit),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_set_linearLimit),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_get_lowAngularXLimit),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_set_lowAngularXLimit),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_get_highAngularXLimit),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_set_highAngularXLimit),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_get_angularYLimit),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_set_angularYLimit),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_get_angularZLimit),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_set_angularZLimit),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_get_targetPosition),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_set_targetPosition),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_get_targetVelocity),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_set_targetVelocity),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_get_xDrive),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_set_xDrive),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_get_yDrive),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_set_yDrive),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_get_zDrive),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_set_zDrive),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_get_targetRotation),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_set_targetRotation),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_get_targetAngularVelocity),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_set_targetAngularVelocity),
        reinterpret_cast<const void*>(&ConfigurableJoint_get_rotationDriveMode),
        reinterpret_cast<const void*>(&ConfigurableJoint_set_rotationDriveMode),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_get_angularXDrive),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_set_angularXDrive),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_get_angularYZDrive),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_set_angularYZDrive),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_get_slerpDrive),
        reinterpret_cast<const void*>(&ConfigurableJoint_INTERNAL_set_slerpDrive),
        reinterpret_cast<const void*>(&ConfigurableJoint_get_projectionMode),
        reinterpret_cast<const void*>(&ConfigurableJoint_set_projectionMode),
        reinterpret_cast<const void*>(&ConfigurableJoint_get_projectionDistance),
        reinterpret_cast<const void*>(&ConfigurableJoint_set_projectionDistance),
        reinterpret_cast<const void*>(&ConfigurableJoint_get_projectionAngle),
        reinterpret_cast<const void*>(&ConfigurableJoint_set_projectionAngle),
        reinterpret_cast<const void*>(&ConfigurableJoint_get_configuredInWorldSpace),
        reinterpret_cast<const void*>(&ConfigurableJoint_set_configuredInWorldSpace),
        reinterpret_cast<const void*>(&ConfigurableJoint_get_swapBodies),
        reinterpret_cast<const void*>(&ConfigurableJoint_set_swapBodies),
    };
    RegisterBindingTable(kNames, kFunctions);
}
