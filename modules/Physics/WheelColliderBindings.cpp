// The native side of the script WheelCollider: its stored values and the
// vehicle's current ones; the wheel stores, clamps and refreshes its vehicle
// itself. Its ground contact crosses as the managed WheelGroundHit, written
// at the offsets Mono gives its fields.

#include <cstring>
#include <iterator>

#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Physics3D/Vehicles/WheelCollider.h"
#include "modules/Physics/PhysicsServiceInterface.h"

namespace
{
WheelCollider* WheelOf(ScriptingObjectPtr self)
{
    return NativeComponentOf<WheelCollider>(self);
}

// The script's friction curve: five floats in the native curve's order.
static_assert(sizeof(WheelFrictionCurve) == 5 * sizeof(float), "the curve crosses by copy");
static_assert(sizeof(JointSpring) == 3 * sizeof(float), "the spring crosses by copy");

#define SORVI_WHEEL_VALUE(property, Type, Getter, Setter)                                                              \
    Type WheelCollider_get_##property(ScriptingObjectPtr self)                                                         \
    {                                                                                                                  \
        WheelCollider* wheel = WheelOf(self);                                                                          \
        return wheel != nullptr ? Type(wheel->Getter()) : Type();                                                      \
    }                                                                                                                  \
    void WheelCollider_set_##property(ScriptingObjectPtr self, Type value)                                             \
    {                                                                                                                  \
        if (WheelCollider* wheel = WheelOf(self))                                                                      \
            wheel->Setter(value);                                                                                      \
    }
#define SORVI_WHEEL_STRUCT(property, Type, Getter, Setter)                                                             \
    void WheelCollider_INTERNAL_get_##property(ScriptingObjectPtr self, Type* value)                                   \
    {                                                                                                                  \
        WheelCollider* wheel = WheelOf(self);                                                                          \
        *value = wheel != nullptr ? wheel->Getter() : Type();                                                          \
    }                                                                                                                  \
    void WheelCollider_INTERNAL_set_##property(ScriptingObjectPtr self, const Type* value)                             \
    {                                                                                                                  \
        if (WheelCollider* wheel = WheelOf(self))                                                                      \
            wheel->Setter(*value);                                                                                     \
    }
SORVI_WHEEL_STRUCT(center, Vector3f, GetCenter, SetCenter)
SORVI_WHEEL_VALUE(radius, float, GetRadius, SetRadius)
SORVI_WHEEL_VALUE(suspensionDistance, float, GetSuspensionDistance, SetSuspensionDistance)
SORVI_WHEEL_STRUCT(suspensionSpring, JointSpring, GetSuspensionSpring, SetSuspensionSpring)
SORVI_WHEEL_VALUE(forceAppPointDistance, float, GetForceAppPointDistance, SetForceAppPointDistance)
SORVI_WHEEL_VALUE(mass, float, GetMass, SetMass)
SORVI_WHEEL_VALUE(wheelDampingRate, float, GetWheelDampingRate, SetWheelDampingRate)
SORVI_WHEEL_STRUCT(forwardFriction, WheelFrictionCurve, GetForwardFriction, SetForwardFriction)
SORVI_WHEEL_STRUCT(sidewaysFriction, WheelFrictionCurve, GetSidewaysFriction, SetSidewaysFriction)
SORVI_WHEEL_VALUE(motorTorque, float, GetMotorTorque, SetMotorTorque)
SORVI_WHEEL_VALUE(brakeTorque, float, GetBrakeTorque, SetBrakeTorque)
SORVI_WHEEL_VALUE(steerAngle, float, GetSteerAngle, SetSteerAngle)
#undef SORVI_WHEEL_VALUE
#undef SORVI_WHEEL_STRUCT

bool WheelCollider_get_isGrounded(ScriptingObjectPtr self)
{
    WheelCollider* wheel = WheelOf(self);
    return wheel != nullptr && wheel->IsGrounded();
}

void WheelCollider_ConfigureVehicleSubsteps(ScriptingObjectPtr self, float threshold, int32_t below, int32_t above)
{
    if (WheelCollider* wheel = WheelOf(self))
        wheel->ConfigureVehicleSubsteps(threshold, below, above);
}

float WheelCollider_get_sprungMass(ScriptingObjectPtr self)
{
    WheelCollider* wheel = WheelOf(self);
    return wheel != nullptr ? wheel->GetSprungMass() : 0.0f;
}

// The managed WheelGroundHit's field offsets inside an unboxed value.
struct GroundHitLayout
{
    ScriptingClassPtr klass = nullptr;
    uint32_t point = 0, normal = 0, forward = 0, sideways = 0, force = 0, forwardSlip = 0, sidewaysSlip = 0;
    uint32_t collider = 0;
};

const GroundHitLayout* GetGroundHitLayout()
{
    static GroundHitLayout layout;
    const ScriptingClassPtr klass = GetScriptingType("SorviEngine.dll", "SorviEngine", "WheelGroundHit");
    if (klass == nullptr)
        return nullptr;
    if (layout.klass != klass)
    {
        auto offset = [klass](const char* name) { return ManagedValueFieldOffset(klass, name); };
        layout.point = offset("m_Point");
        layout.normal = offset("m_Normal");
        layout.forward = offset("m_ForwardDir");
        layout.sideways = offset("m_SidewaysDir");
        layout.force = offset("m_Force");
        layout.forwardSlip = offset("m_ForwardSlip");
        layout.sidewaysSlip = offset("m_SidewaysSlip");
        layout.collider = offset("m_Collider");
        layout.klass = klass;
    }
    return &layout;
}

bool WheelCollider_GetGroundHit(ScriptingObjectPtr self, void* out)
{
    WheelCollider* wheel = WheelOf(self);
    const GroundHitLayout* layout = GetGroundHitLayout();
    WheelHit hit;
    if (wheel == nullptr || layout == nullptr || !wheel->GetGroundHit(hit))
        return false;
    char* base = static_cast<char*>(out);
    std::memcpy(base + layout->point, &hit.point, sizeof(hit.point));
    std::memcpy(base + layout->normal, &hit.normal, sizeof(hit.normal));
    std::memcpy(base + layout->forward, &hit.forwardDir, sizeof(hit.forwardDir));
    std::memcpy(base + layout->sideways, &hit.sidewaysDir, sizeof(hit.sidewaysDir));
    std::memcpy(base + layout->force, &hit.force, sizeof(float));
    std::memcpy(base + layout->forwardSlip, &hit.forwardSlip, sizeof(float));
    std::memcpy(base + layout->sidewaysSlip, &hit.sidewaysSlip, sizeof(float));
    ScriptingStoreReference(base + layout->collider,
                            hit.collider != nullptr ? GetScriptingWrapper(hit.collider) : nullptr);
    return true;
}

void WheelCollider_GetWorldPose(ScriptingObjectPtr self, Vector3f* position, Quaternionf* rotation)
{
    *position = Vector3f();
    *rotation = Quaternionf::Identity();
    if (WheelCollider* wheel = WheelOf(self))
        wheel->GetWorldPose(*position, *rotation);
}

float WheelCollider_get_rpm(ScriptingObjectPtr self)
{
    WheelCollider* wheel = WheelOf(self);
    return wheel != nullptr ? wheel->GetRpm() : 0.0f;
}

// The wheel's table, in registration order.
#define SORVI_WHEEL_BINDINGS(X)                                                                                        \
    X(INTERNAL_get_center)                                                                                             \
    X(INTERNAL_set_center)                                                                                             \
    X(get_radius)                                                                                                      \
    X(set_radius)                                                                                                      \
    X(get_suspensionDistance)                                                                                          \
    X(set_suspensionDistance)                                                                                          \
    X(INTERNAL_get_suspensionSpring)                                                                                   \
    X(INTERNAL_set_suspensionSpring)                                                                                   \
    X(get_forceAppPointDistance)                                                                                       \
    X(set_forceAppPointDistance)                                                                                       \
    X(get_mass)                                                                                                        \
    X(set_mass)                                                                                                        \
    X(get_wheelDampingRate)                                                                                            \
    X(set_wheelDampingRate)                                                                                            \
    X(INTERNAL_get_forwardFriction)                                                                                    \
    X(INTERNAL_set_forwardFriction)                                                                                    \
    X(INTERNAL_get_sidewaysFriction)                                                                                   \
    X(INTERNAL_set_sidewaysFriction)                                                                                   \
    X(get_motorTorque)                                                                                                 \
    X(set_motorTorque)                                                                                                 \
    X(get_brakeTorque)                                                                                                 \
    X(set_brakeTorque)                                                                                                 \
    X(get_steerAngle)                                                                                                  \
    X(set_steerAngle)                                                                                                  \
    X(get_isGrounded)                                                                                                  \
    X(ConfigureVehicleSubsteps)                                                                                        \
    X(get_sprungMass)                                                                                                  \
    X(GetGroundHit)                                                                                                    \
    X(GetWorldPose)                                                                                                    \
    X(get_rpm)

#define SORVI_WHEEL_NAME(member) "SorviEngine.WheelCollider::" #member,
#define SORVI_WHEEL_FUNCTION(member) reinterpret_cast<const void*>(&WheelCollider_##member),
const char* const kNames[] = {SORVI_WHEEL_BINDINGS(SORVI_WHEEL_NAME) nullptr};
const void* const kFunctions[] = {SORVI_WHEEL_BINDINGS(SORVI_WHEEL_FUNCTION)};
#undef SORVI_WHEEL_NAME
#undef SORVI_WHEEL_FUNCTION
} // namespace

const char* const* GetWheelColliderBindingNames()
{
    return kNames;
}

void RegisterWheelColliderBindings()
{
    RegisterBindingTable(kNames, kFunctions);
}
