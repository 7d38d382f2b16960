// The native side of the script Rigidbody and ConstantForce: each binding
// reaches the native component (the null-reference exception when it is
// missing) and forwards to the body, which clamps and refuses values itself.

#define SORVI_PHYSICS_FUNCTION_Rigidbody(function) SORVI_PHYSICS_TAKE(function)
#include "modules/Physics/PhysicsBindingTable.h"

#include <iterator>
#include <vector>

#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Physics3D/Components/PhysicsQuery.h"
#include "modules/Physics/PhysicsServiceInterface.h"

namespace
{
// The Rigidbody bindings reach their component through this function. The exception for a missing
// component belongs to the script side and does not unwind the C++ caller: control comes back here
// with a null pointer. So each caller tests the result before using it, then returns a default or
// does nothing. A new binding that left the test out would dereference null right after the
// exception was raised.
Rigidbody* BodyOf(ScriptingObjectPtr self)
{
    return NativeComponentOf<Rigidbody>(self);
}

// A value property: the getter gives the type's zero after the exception.
#define SORVI_RIGIDBODY_VALUE(property, Type, Getter, Setter)                                                          \
    Type Rigidbody_get_##property(ScriptingObjectPtr self)                                                             \
    {                                                                                                                  \
        Rigidbody* body = BodyOf(self);                                                                                \
        return body != nullptr ? Type(body->Getter()) : Type();                                                        \
    }                                                                                                                  \
    void Rigidbody_set_##property(ScriptingObjectPtr self, Type value)                                                 \
    {                                                                                                                  \
        if (Rigidbody* body = BodyOf(self))                                                                            \
            body->Setter(value);                                                                                       \
    }
// Each line makes a getter and setter pair; this one gives Rigidbody_get_drag and
// Rigidbody_set_drag. The property word is pasted into both function names, so it has to match the
// spelling the binding list uses. The getter converts its result with Type(...), which lets a
// native getter with another return type, an enum for instance, leave as the int32_t the script
// expects. The setter passes the value on without a cast, so the native parameter must accept Type
// directly.
SORVI_RIGIDBODY_VALUE(drag, float, GetDrag, SetDrag)
SORVI_RIGIDBODY_VALUE(angularDrag, float, GetAngularDrag, SetAngularDrag)
SORVI_RIGIDBODY_VALUE(mass, float, GetMass, SetMass)
SORVI_RIGIDBODY_VALUE(useGravity, bool, GetUseGravity, SetUseGravity)
SORVI_RIGIDBODY_VALUE(maxDepenetrationVelocity, float, GetMaxDepenetrationVelocity, SetMaxDepenetrationVelocity)
SORVI_RIGIDBODY_VALUE(isKinematic, bool, GetIsKinematic, SetIsKinematic)
SORVI_RIGIDBODY_VALUE(freezeRotation, bool, GetFreezeRotation, SetFreezeRotation)
SORVI_RIGIDBODY_VALUE(constraints, int32_t, GetConstraints, SetConstraints)
SORVI_RIGIDBODY_VALUE(collisionDetectionMode, int32_t, GetCollisionDetectionMode, SetCollisionDetectionMode)
SORVI_RIGIDBODY_VALUE(detectCollisions, bool, GetDetectCollisions, SetDetectCollisions)
SORVI_RIGIDBODY_VALUE(interpolation, int32_t, GetInterpolation, SetInterpolation)
SORVI_RIGIDBODY_VALUE(solverIterations, int32_t, GetSolverIterations, SetSolverIterations)
SORVI_RIGIDBODY_VALUE(solverVelocityIterations, int32_t, GetSolverVelocityIterations, SetSolverVelocityIterations)
SORVI_RIGIDBODY_VALUE(sleepThreshold, float, GetSleepThreshold, SetSleepThreshold)
SORVI_RIGIDBODY_VALUE(maxAngularVelocity, float, GetMaxAngularVelocity, SetMaxAngularVelocity)
#undef SORVI_RIGIDBODY_VALUE

// A value-type property copied through the reference forms.
#define SORVI_RIGIDBODY_STRUCT(property, Type, Getter, Setter)                                                         \
    void Rigidbody_INTERNAL_get_##property(ScriptingObjectPtr self, Type* value)                                       \
    {                                                                                                                  \
        Rigidbody* body = BodyOf(self);                                                                                \
        *value = body != nullptr ? body->Getter() : Type();                                                            \
    }                                                                                                                  \
    void Rigidbody_INTERNAL_set_##property(ScriptingObjectPtr self, const Type* value)                                 \
    {                                                                                                                  \
        if (Rigidbody* body = BodyOf(self))                                                                            \
            body->Setter(*value);                                                                                      \
    }
SORVI_RIGIDBODY_STRUCT(velocity, Vector3f, GetVelocity, SetVelocity)
SORVI_RIGIDBODY_STRUCT(angularVelocity, Vector3f, GetAngularVelocity, SetAngularVelocity)
SORVI_RIGIDBODY_STRUCT(centerOfMass, Vector3f, GetCenterOfMass, SetCenterOfMass)
SORVI_RIGIDBODY_STRUCT(inertiaTensorRotation, Quaternionf, GetInertiaTensorRotation, SetInertiaTensorRotation)
SORVI_RIGIDBODY_STRUCT(inertiaTensor, Vector3f, GetInertiaTensor, SetInertiaTensor)
SORVI_RIGIDBODY_STRUCT(position, Vector3f, GetPosition, SetPosition)
SORVI_RIGIDBODY_STRUCT(rotation, Quaternionf, GetRotation, SetRotation)
#undef SORVI_RIGIDBODY_STRUCT

void Rigidbody_INTERNAL_get_worldCenterOfMass(ScriptingObjectPtr self, Vector3f* value)
{
    // Written by hand because the property can only be read: the struct macro above would also
    // make a setter. As there, the out value is assigned on both paths, so the script never reads
    // an unset vector.
    Rigidbody* body = BodyOf(self);
    *value = body != nullptr ? body->GetWorldCenterOfMass() : Vector3f();
}

// Settings the kit has no use for: 0 or false after the null check.
#define SORVI_RIGIDBODY_UNUSED(property, Type)                                                                         \
    Type Rigidbody_get_##property(ScriptingObjectPtr self)                                                             \
    {                                                                                                                  \
        BodyOf(self);                                                                                                  \
        return Type();                                                                                                 \
    }                                                                                                                  \
    void Rigidbody_set_##property(ScriptingObjectPtr self, Type)                                                       \
    {                                                                                                                  \
        BodyOf(self);                                                                                                  \
    }
// The call to BodyOf is kept for its exception alone, and its result is dropped. Scripts still get
// the error for a missing body, but a value that is set is not stored: after sleepVelocity is set
// to 5, reading it gives 0.
SORVI_RIGIDBODY_UNUSED(useConeFriction, bool)
SORVI_RIGIDBODY_UNUSED(sleepVelocity, float)
SORVI_RIGIDBODY_UNUSED(sleepAngularVelocity, float)
#undef SORVI_RIGIDBODY_UNUSED

// Calls without a result, forwarded as they come.
#define SORVI_RIGIDBODY_CALL(name, call, ...)                                                                          \
    void Rigidbody_INTERNAL_CALL_##name(ScriptingObjectPtr self __VA_OPT__(, ) __VA_ARGS__)                            \
    {                                                                                                                  \
        if (Rigidbody* body = BodyOf(self))                                                                            \
            body->call;                                                                                                \
    }
SORVI_RIGIDBODY_CALL(SetDensity, SetDensity(density), float density)
SORVI_RIGIDBODY_CALL(AddForce, AddForce(*force, mode), const Vector3f* force, int32_t mode)
SORVI_RIGIDBODY_CALL(AddRelativeForce, AddRelativeForce(*force, mode), const Vector3f* force, int32_t mode)
SORVI_RIGIDBODY_CALL(AddTorque, AddTorque(*torque, mode), const Vector3f* torque, int32_t mode)
SORVI_RIGIDBODY_CALL(AddRelativeTorque, AddRelativeTorque(*torque, mode), const Vector3f* torque, int32_t mode)
SORVI_RIGIDBODY_CALL(AddForceAtPosition, AddForceAtPosition(*force, *position, mode), const Vector3f* force,
                     const Vector3f* position, int32_t mode)
SORVI_RIGIDBODY_CALL(AddExplosionForce, AddExplosionForce(force, *position, radius, upwards, mode), float force,
                     const Vector3f* position, float radius, float upwards, int32_t mode)
SORVI_RIGIDBODY_CALL(MovePosition, MovePosition(*position), const Vector3f* position)
SORVI_RIGIDBODY_CALL(MoveRotation, MoveRotation(*rotation), const Quaternionf* rotation)
SORVI_RIGIDBODY_CALL(Sleep, Sleep())
SORVI_RIGIDBODY_CALL(WakeUp, WakeUp())
SORVI_RIGIDBODY_CALL(ResetCenterOfMass, ResetCenterOfMass())
SORVI_RIGIDBODY_CALL(ResetInertiaTensor, ResetInertiaTensor())
#undef SORVI_RIGIDBODY_CALL

bool Rigidbody_INTERNAL_CALL_IsSleeping(ScriptingObjectPtr self)
{
    // Not made with the call macro above, since that one returns nothing.
    Rigidbody* body = BodyOf(self);
    // The null test must come first, as && stops there when the body is missing. False therefore
    // means either awake or no body; only the raised exception tells the two apart.
    return body != nullptr && body->IsSleeping();
}

// Point queries: the result through the out argument, zero without a body.
#define SORVI_RIGIDBODY_POINT(name, call)                                                                              \
    void Rigidbody_INTERNAL_CALL_##name(ScriptingObjectPtr self, const Vector3f* point, Vector3f* result)              \
    {                                                                                                                  \
        Rigidbody* body = BodyOf(self);                                                                                \
        *result = body != nullptr ? body->call(*point) : Vector3f();                                                   \
    }
// The first word names the binding and the second the native method; they happen to be equal on
// these lines but could differ. The point is read only when there is a body, while the result is
// written either way.
SORVI_RIGIDBODY_POINT(ClosestPointOnBounds, ClosestPointOnBounds)
SORVI_RIGIDBODY_POINT(GetRelativePointVelocity, GetRelativePointVelocity)
SORVI_RIGIDBODY_POINT(GetPointVelocity, GetPointVelocity)
#undef SORVI_RIGIDBODY_POINT

struct SweepArguments
{
    // Stays null until the direction has been accepted. RunSweep dereferences it without a test,
    // so it must be set before the sweep is handed over.
    Rigidbody* body;
    // The direction as UnitQueryDirection wrote it, not the vector the script passed.
    Vector3f direction;
    // Handed to the query as the script gave it; nothing is clamped here.
    float maxDistance;
    // Passed through to the query as a plain number, without a range check.
    int32_t trigger;
};

// The callback that ScriptHitFromQuery is given to fill a native hit. The plain function pointer
// cannot carry the sweep's arguments, so they travel behind the context pointer. It returns
// whether the query found something.
bool RunSweep(PhysicsRaycastHit& hit, void* context)
{
    // The cast is unchecked: the context has to point to a SweepArguments. That object lives on
    // the stack of the SweepTest binding, so this callback may run only while that binding has not
    // returned.
    const SweepArguments& sweep = *static_cast<const SweepArguments*>(context);
    // Without a physics manager there is no scene to ask, and the sweep reports no hit instead of
    // failing.
    PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr &&
           manager->GetPhysicsQuery().SweepTest(*sweep.body, sweep.direction, sweep.maxDistance, hit, sweep.trigger);
}

// A too short direction answers before the body is reached.
bool Rigidbody_INTERNAL_CALL_SweepTest(ScriptingObjectPtr self, const Vector3f* direction, void* hit, float maxDistance,
                                       int32_t trigger)
{
    // Comes before both early returns below, so a sweep that never reaches the query has still had
    // the caller's hit treated the same way.
    ClearScriptHitCollider(hit);
    // The body starts as null and the direction is a placeholder; both are filled in below, in the
    // order the checks need.
    SweepArguments sweep{nullptr, Vector3f(), maxDistance, trigger};
    // On success this also writes the accepted direction into the arguments. On refusal the
    // function ends before BodyOf is called, so a sweep along (0, 0, 0) on a destroyed body gives
    // false and raises no exception. Moving the body lookup above this line would change that for
    // scripts.
    if (!UnitQueryDirection(*direction, sweep.direction))
        return false;
    // From here on a missing body does raise its exception.
    sweep.body = BodyOf(self);
    // The null test guards the dereference in RunSweep. The address of the local arguments is
    // enough, since the answer is needed before this function returns.
    return sweep.body != nullptr && ScriptHitFromQuery(hit, &RunSweep, &sweep);
}

// The form that returns all hits. It keeps the order of SweepTest, direction first and body
// second, but needs no callback, because the query returns its hits as a list that is converted in
// one step.
ScriptingArrayPtr Rigidbody_INTERNAL_CALL_SweepTestAll(ScriptingObjectPtr self, const Vector3f* direction,
                                                       float maxDistance, int32_t trigger)
{
    Vector3f unit;
    // A refused direction goes through the same converter as a real result, with an empty list, so
    // the script gets its answer in the same form. No exception is raised, even for a destroyed
    // body.
    if (!UnitQueryDirection(*direction, unit))
        return ConvertRaycastHits({});
    // Looked up before the manager is tested, so a missing body raises its exception whether or
    // not there is a manager.
    Rigidbody* body = BodyOf(self);
    PhysicsManager* manager = GetPhysicsManager();
    // Both pointers are dereferenced below, so either one missing ends in the empty result.
    if (body == nullptr || manager == nullptr)
        return ConvertRaycastHits({});
    // The unit vector is passed, not the script's own: a direction of (0, 0, 10) sweeps along (0,
    // 0, 1), and its length does not stretch maxDistance.
    return ConvertRaycastHits(manager->GetPhysicsQuery().SweepTestAll(*body, unit, maxDistance, trigger));
}

// The counterpart of BodyOf for the ConstantForce bindings, under the same rule: null comes back
// after the exception, and the caller has to test for it.
ConstantForce* ConstantForceOf(ScriptingObjectPtr self)
{
    return NativeComponentOf<ConstantForce>(self);
}

// Works like the struct macro for the body, but with the type fixed to Vector3f, as the four
// properties below are all vectors. The getter writes zero when the component is missing; the
// setter then leaves everything as it is.
#define SORVI_CONSTANT_FORCE_VECTOR(property, Getter, Setter)                                                          \
    void ConstantForce_INTERNAL_get_##property(ScriptingObjectPtr self, Vector3f* value)                               \
    {                                                                                                                  \
        ConstantForce* component = ConstantForceOf(self);                                                              \
        *value = component != nullptr ? component->Getter() : Vector3f();                                              \
    }                                                                                                                  \
    void ConstantForce_INTERNAL_set_##property(ScriptingObjectPtr self, const Vector3f* value)                         \
    {                                                                                                                  \
        if (ConstantForce* component = ConstantForceOf(self))                                                          \
            component->Setter(*value);                                                                                 \
    }
// This line gives ConstantForce_INTERNAL_get_force and ConstantForce_INTERNAL_set_force. The other
// three follow the same pattern, which makes eight functions in all.
SORVI_CONSTANT_FORCE_VECTOR(force, GetForce, SetForce)
SORVI_CONSTANT_FORCE_VECTOR(relativeForce, GetRelativeForce, SetRelativeForce)
SORVI_CONSTANT_FORCE_VECTOR(torque, GetTorque, SetTorque)
SORVI_CONSTANT_FORCE_VECTOR(relativeTorque, GetRelativeTorque, SetRelativeTorque)
#undef SORVI_CONSTANT_FORCE_VECTOR

const void* const kFunctions[] = {
#include "modules/Physics/PhysicsBindings.def"
};
} // namespace

// The count is taken from the array itself, so it follows when entries are added to or removed
// from the included list.
const PhysicsBindingFunctions kRigidbodyBindings = {kFunctions, std::size(kFunctions)};
