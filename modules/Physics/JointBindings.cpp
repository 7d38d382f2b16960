// The native side of the 3D joints' script classes: each binding reaches the
// native joint (or raises the null-reference exception) and hands the value
// to the joint's own getter or setter, which clamps and applies it.

#define SORVI_PHYSICS_FUNCTION_Joint(function) SORVI_PHYSICS_TAKE(function)
#include "modules/Physics/PhysicsBindingTable.h"

#include <iterator>

#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Physics3D/Components/Joints.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "modules/Physics/PhysicsServiceInterface.h"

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
const void* const kFunctions[] = {
#include "modules/Physics/PhysicsBindings.def"
};
} // namespace

const PhysicsBindingFunctions kJointBindings = {kFunctions, std::size(kFunctions)};
