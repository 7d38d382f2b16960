// The native side of the 2D joints: each binding reaches the joint of its
// managed object (raising the null-reference exception without one); the
// joint clamps its values and updates its simulation joint. Angles cross in
// degrees; the motor, limit and suspension records are copied whole.

#define SORVI_PHYSICS2D_FUNCTION_Joint2D(function) SORVI_PHYSICS2D_TAKE(function)
#include "modules/Physics2D/Physics2DBindingTable.h"

#include <iterator>

#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Joints2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "modules/Physics2D/Physics2DBindingHelpers.h"

namespace
{
// Reaction and motor queries answer nothing for a time step this short.
constexpr float kMinTimeStep = 0.0001f;

SORVI_PHYSICS2D_PROPERTY(Joint2D, connectedBody, ScriptingObjectPtr, Wrapper2DOf(c->GetConnectedBody()),
                         c->SetConnectedBody(Native2DObjectOf<Rigidbody2D>(v)))
SORVI_PHYSICS2D_PROPERTY(Joint2D, enableCollision, bool, c->GetEnableCollision(), c->SetEnableCollision(v))
SORVI_PHYSICS2D_PROPERTY(Joint2D, breakForce, float, c->GetBreakForce(), c->SetBreakForce(v))
SORVI_PHYSICS2D_PROPERTY(Joint2D, breakTorque, float, c->GetBreakTorque(), c->SetBreakTorque(v))

void Joint2D_Internal_GetReactionForce(ScriptingObjectPtr self, float timeStep, Vector2f* out)
{
    const Joint2D* c = Native2DComponentOf<Joint2D>(self);
    *out = c != nullptr && c->GetBox2DJoint() != nullptr && timeStep >= kMinTimeStep ? c->GetReactionForce(timeStep)
                                                                                     : Vector2f();
}

// A joint's query of the time step: 0 without a simulation joint or for a
// too short step.
#define SORVI_JOINT2D_TIME_QUERY(Class, Name, Method)                                                                  \
    float Class##_INTERNAL_CALL_##Name(ScriptingObjectPtr self, float timeStep)                                        \
    {                                                                                                                  \
        const Class* c = Native2DComponentOf<Class>(self);                                                             \
        return c != nullptr && c->GetBox2DJoint() != nullptr && timeStep >= kMinTimeStep ? c->Method(timeStep) : 0.0f; \
    }
SORVI_JOINT2D_TIME_QUERY(Joint2D, GetReactionTorque, GetReactionTorque)

SORVI_PHYSICS2D_STRUCT_PROPERTY(AnchoredJoint2D, anchor, Vector2f, c->GetAnchor(), c->SetAnchor(v))
SORVI_PHYSICS2D_STRUCT_PROPERTY(AnchoredJoint2D, connectedAnchor, Vector2f, c->GetConnectedAnchor(),
                                c->SetConnectedAnchor(v))
SORVI_PHYSICS2D_PROPERTY(AnchoredJoint2D, autoConfigureConnectedAnchor, bool, c->GetAutoConfigureConnectedAnchor(),
                         c->SetAutoConfigureConnectedAnchor(v))

SORVI_PHYSICS2D_PROPERTY(SpringJoint2D, autoConfigureDistance, bool, c->GetAutoConfigureDistance(),
                         c->SetAutoConfigureDistance(v))
SORVI_PHYSICS2D_PROPERTY(SpringJoint2D, distance, float, c->GetDistance(), c->SetDistance(v))
SORVI_PHYSICS2D_PROPERTY(SpringJoint2D, dampingRatio, float, c->GetDampingRatio(), c->SetDampingRatio(v))
SORVI_PHYSICS2D_PROPERTY(SpringJoint2D, frequency, float, c->GetFrequency(), c->SetFrequency(v))

SORVI_PHYSICS2D_PROPERTY(DistanceJoint2D, autoConfigureDistance, bool, c->GetAutoConfigureDistance(),
                         c->SetAutoConfigureDistance(v))
SORVI_PHYSICS2D_PROPERTY(DistanceJoint2D, distance, float, c->GetDistance(), c->SetDistance(v))
SORVI_PHYSICS2D_PROPERTY(DistanceJoint2D, maxDistanceOnly, bool, c->GetMaxDistanceOnly(), c->SetMaxDistanceOnly(v))

SORVI_PHYSICS2D_PROPERTY(FrictionJoint2D, maxForce, float, c->GetMaxForce(), c->SetMaxForce(v))
SORVI_PHYSICS2D_PROPERTY(FrictionJoint2D, maxTorque, float, c->GetMaxTorque(), c->SetMaxTorque(v))

SORVI_PHYSICS2D_PROPERTY(HingeJoint2D, useMotor, bool, c->GetUseMotor(), c->SetUseMotor(v))
SORVI_PHYSICS2D_PROPERTY(HingeJoint2D, useLimits, bool, c->GetUseLimits(), c->SetUseLimits(v))
SORVI_PHYSICS2D_STRUCT_PROPERTY(HingeJoint2D, motor, JointMotor2D, c->GetMotor(), c->SetMotor(v))
SORVI_PHYSICS2D_STRUCT_PROPERTY(HingeJoint2D, limits, JointAngleLimits2D, c->GetLimits(), c->SetLimits(v))
SORVI_PHYSICS2D_GETTER(HingeJoint2D, limitState, int32_t, c->GetLimitState())
SORVI_PHYSICS2D_GETTER(HingeJoint2D, referenceAngle, float, c->GetReferenceAngle())
SORVI_PHYSICS2D_GETTER(HingeJoint2D, jointAngle, float, c->GetJointAngle())
SORVI_PHYSICS2D_GETTER(HingeJoint2D, jointSpeed, float, c->GetJointSpeed())
SORVI_JOINT2D_TIME_QUERY(HingeJoint2D, GetMotorTorque, GetMotorTorque)

SORVI_PHYSICS2D_PROPERTY(RelativeJoint2D, maxForce, float, c->GetMaxForce(), c->SetMaxForce(v))
SORVI_PHYSICS2D_PROPERTY(RelativeJoint2D, maxTorque, float, c->GetMaxTorque(), c->SetMaxTorque(v))
SORVI_PHYSICS2D_PROPERTY(RelativeJoint2D, correctionScale, float, c->GetCorrectionScale(), c->SetCorrectionScale(v))
SORVI_PHYSICS2D_PROPERTY(RelativeJoint2D, autoConfigureOffset, bool, c->GetAutoConfigureOffset(),
                         c->SetAutoConfigureOffset(v))
SORVI_PHYSICS2D_STRUCT_PROPERTY(RelativeJoint2D, linearOffset, Vector2f, c->GetLinearOffset(), c->SetLinearOffset(v))
SORVI_PHYSICS2D_PROPERTY(RelativeJoint2D, angularOffset, float, c->GetAngularOffset(), c->SetAngularOffset(v))
SORVI_PHYSICS2D_STRUCT_GETTER(RelativeJoint2D, target, Vector2f, c->GetTarget())

SORVI_PHYSICS2D_PROPERTY(SliderJoint2D, autoConfigureAngle, bool, c->GetAutoConfigureAngle(),
                         c->SetAutoConfigureAngle(v))
SORVI_PHYSICS2D_PROPERTY(SliderJoint2D, angle, float, c->GetAngle(), c->SetAngle(v))
SORVI_PHYSICS2D_PROPERTY(SliderJoint2D, useMotor, bool, c->GetUseMotor(), c->SetUseMotor(v))
SORVI_PHYSICS2D_PROPERTY(SliderJoint2D, useLimits, bool, c->GetUseLimits(), c->SetUseLimits(v))
SORVI_PHYSICS2D_STRUCT_PROPERTY(SliderJoint2D, motor, JointMotor2D, c->GetMotor(), c->SetMotor(v))
SORVI_PHYSICS2D_STRUCT_PROPERTY(SliderJoint2D, limits, JointTranslationLimits2D, c->GetLimits(), c->SetLimits(v))
SORVI_PHYSICS2D_GETTER(SliderJoint2D, limitState, int32_t, c->GetLimitState())
SORVI_PHYSICS2D_GETTER(SliderJoint2D, referenceAngle, float, c->GetReferenceAngle())
SORVI_PHYSICS2D_GETTER(SliderJoint2D, jointTranslation, float, c->GetJointTranslation())
SORVI_PHYSICS2D_GETTER(SliderJoint2D, jointSpeed, float, c->GetJointSpeed())
SORVI_JOINT2D_TIME_QUERY(SliderJoint2D, GetMotorForce, GetMotorForce)

SORVI_PHYSICS2D_STRUCT_PROPERTY(TargetJoint2D, anchor, Vector2f, c->GetAnchor(), c->SetAnchor(v))
SORVI_PHYSICS2D_STRUCT_PROPERTY(TargetJoint2D, target, Vector2f, c->GetTarget(), c->SetTarget(v))
SORVI_PHYSICS2D_PROPERTY(TargetJoint2D, autoConfigureTarget, bool, c->GetAutoConfigureTarget(),
                         c->SetAutoConfigureTarget(v))
SORVI_PHYSICS2D_PROPERTY(TargetJoint2D, maxForce, float, c->GetMaxForce(), c->SetMaxForce(v))
SORVI_PHYSICS2D_PROPERTY(TargetJoint2D, dampingRatio, float, c->GetDampingRatio(), c->SetDampingRatio(v))
SORVI_PHYSICS2D_PROPERTY(TargetJoint2D, frequency, float, c->GetFrequency(), c->SetFrequency(v))

SORVI_PHYSICS2D_PROPERTY(FixedJoint2D, dampingRatio, float, c->GetDampingRatio(), c->SetDampingRatio(v))
SORVI_PHYSICS2D_PROPERTY(FixedJoint2D, frequency, float, c->GetFrequency(), c->SetFrequency(v))
SORVI_PHYSICS2D_GETTER(FixedJoint2D, referenceAngle, float, c->GetReferenceAngle())

SORVI_PHYSICS2D_STRUCT_PROPERTY(WheelJoint2D, suspension, JointSuspension2D, c->GetSuspension(), c->SetSuspension(v))
SORVI_PHYSICS2D_PROPERTY(WheelJoint2D, useMotor, bool, c->GetUseMotor(), c->SetUseMotor(v))
SORVI_PHYSICS2D_STRUCT_PROPERTY(WheelJoint2D, motor, JointMotor2D, c->GetMotor(), c->SetMotor(v))
SORVI_PHYSICS2D_GETTER(WheelJoint2D, jointTranslation, float, c->GetJointTranslation())
SORVI_PHYSICS2D_GETTER(WheelJoint2D, jointSpeed, float, c->GetJointSpeed())
SORVI_JOINT2D_TIME_QUERY(WheelJoint2D, GetMotorTorque, GetMotorTorque)
#undef SORVI_JOINT2D_TIME_QUERY

const void* const kFunctions[] = {
#include "modules/Physics2D/Physics2DBindings.def"
};
} // namespace

const Physics2DBindingFunctions kJoint2DBindings = {kFunctions, std::size(kFunctions)};
