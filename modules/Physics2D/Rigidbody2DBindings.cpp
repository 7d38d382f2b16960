// The native side of SorviEngine.Rigidbody2D: each binding reaches the body
// of its managed object (raising the null-reference exception without one)
// and passes values to the body, which clamps and refuses them with the
// messages scripts see.

#define SORVI_PHYSICS2D_FUNCTION_Rigidbody2D(function) SORVI_PHYSICS2D_TAKE(function)
#include "modules/Physics2D/Physics2DBindingTable.h"

#include <iterator>

#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "modules/Physics2D/Physics2DBindingHelpers.h"

namespace
{
using Body = Rigidbody2D;

// Each property row supplies the C++ type that crosses the boundary, a read expression and a write
// expression. In those expressions c is the body and v the incoming value. Struct rows such as
// position appear in the table as INTERNAL_get_position and INTERNAL_set_position, while scalar
// rows such as rotation appear as plain get_rotation and set_rotation, so moving a property
// between the two macros changes its registered names.
SORVI_PHYSICS2D_STRUCT_PROPERTY(Rigidbody2D, position, Vector2f, c->GetPosition(), c->SetPosition(v))
SORVI_PHYSICS2D_PROPERTY(Rigidbody2D, rotation, float, c->GetRotation(), c->SetRotation(v))

void Rigidbody2D_INTERNAL_CALL_MovePosition(ScriptingObjectPtr self, const Vector2f* position)
{
    if (Body* c = Native2DComponentOf<Body>(self))
        c->MovePosition(*position);
}

// The angle travels by value although the name carries the INTERNAL_CALL_ prefix, which elsewhere
// here goes with pointer arguments. The prefix has to stay, since the binding is registered under
// that exact name.
void Rigidbody2D_INTERNAL_CALL_MoveRotation(ScriptingObjectPtr self, float angle)
{
    if (Body* c = Native2DComponentOf<Body>(self))
        c->MoveRotation(angle);
}

// Most rows here pass plain values, but two differ. The sharedMaterial getter first resolves the
// body's stored reference and then hands out the managed wrapper of the result, and its setter
// goes the opposite way, from wrapper to native material. worldCenterOfMass uses the getter-only
// macro, so it adds one name to the table where centerOfMass adds two.
SORVI_PHYSICS2D_STRUCT_PROPERTY(Rigidbody2D, velocity, Vector2f, c->GetVelocity(), c->SetVelocity(v))
SORVI_PHYSICS2D_PROPERTY(Rigidbody2D, angularVelocity, float, c->GetAngularVelocity(), c->SetAngularVelocity(v))
SORVI_PHYSICS2D_PROPERTY(Rigidbody2D, useAutoMass, bool, c->GetUseAutoMass(), c->SetUseAutoMass(v))
SORVI_PHYSICS2D_PROPERTY(Rigidbody2D, mass, float, c->GetMass(), c->SetMass(v))
SORVI_PHYSICS2D_PROPERTY(Rigidbody2D, sharedMaterial, ScriptingObjectPtr, Wrapper2DOf(c->GetSharedMaterial().Resolve()),
                         c->SetSharedMaterial(Native2DObjectOf<PhysicsMaterial2D>(v)))
SORVI_PHYSICS2D_STRUCT_PROPERTY(Rigidbody2D, centerOfMass, Vector2f, c->GetCenterOfMass(), c->SetCenterOfMass(v))
SORVI_PHYSICS2D_STRUCT_GETTER(Rigidbody2D, worldCenterOfMass, Vector2f, c->GetWorldCenterOfMass())
SORVI_PHYSICS2D_PROPERTY(Rigidbody2D, inertia, float, c->GetInertia(), c->SetInertia(v))
SORVI_PHYSICS2D_PROPERTY(Rigidbody2D, drag, float, c->GetDrag(), c->SetDrag(v))
SORVI_PHYSICS2D_PROPERTY(Rigidbody2D, angularDrag, float, c->GetAngularDrag(), c->SetAngularDrag(v))
SORVI_PHYSICS2D_PROPERTY(Rigidbody2D, gravityScale, float, c->GetGravityScale(), c->SetGravityScale(v))
SORVI_PHYSICS2D_PROPERTY(Rigidbody2D, bodyType, int32_t, c->GetBodyType(), c->SetBodyType(v, false))

void Rigidbody2D_SetDragBehaviour(ScriptingObjectPtr self, bool dragged)
{
    if (Body* c = Native2DComponentOf<Body>(self))
        c->SetDragBehaviour(dragged);
}

// fixedAngle and freezeRotation call the same getter and setter, so the two script names cannot
// drift apart. A change to one row has to be made to the other as well.
SORVI_PHYSICS2D_PROPERTY(Rigidbody2D, useFullKinematicContacts, bool, c->GetUseFullKinematicContacts(),
                         c->SetUseFullKinematicContacts(v))
// fixedAngle and freezeRotation are the rotation bit of the constraints.
SORVI_PHYSICS2D_PROPERTY(Rigidbody2D, fixedAngle, bool, c->GetFreezeRotation(), c->SetFreezeRotation(v))
SORVI_PHYSICS2D_PROPERTY(Rigidbody2D, freezeRotation, bool, c->GetFreezeRotation(), c->SetFreezeRotation(v))
SORVI_PHYSICS2D_PROPERTY(Rigidbody2D, constraints, int32_t, c->GetConstraints(), c->SetConstraints(v))

bool Rigidbody2D_IsSleeping(ScriptingObjectPtr self)
{
    const Body* c = Native2DComponentOf<Body>(self);
    // The null test must come first: && stops there when no body was found, and the script gets
    // false instead of a call through a null pointer. The other bool queries below rely on the
    // same order.
    return c != nullptr && c->IsSleeping();
}

// This asks the body directly instead of negating IsSleeping. Without a body both return false, so
// a false from one does not imply a true from the other.
bool Rigidbody2D_IsAwake(ScriptingObjectPtr self)
{
    const Body* c = Native2DComponentOf<Body>(self);
    return c != nullptr && c->IsAwake();
}

void Rigidbody2D_Sleep(ScriptingObjectPtr self)
{
    if (Body* c = Native2DComponentOf<Body>(self))
        c->Sleep();
}

void Rigidbody2D_WakeUp(ScriptingObjectPtr self)
{
    if (Body* c = Native2DComponentOf<Body>(self))
        c->WakeUp();
}

// The three modes cross as int32_t and go on unchecked from here; any range check is left to the
// body's setters.
SORVI_PHYSICS2D_PROPERTY(Rigidbody2D, simulated, bool, c->GetSimulated(), c->SetSimulated(v))
SORVI_PHYSICS2D_PROPERTY(Rigidbody2D, interpolation, int32_t, c->GetInterpolation(), c->SetInterpolation(v))
SORVI_PHYSICS2D_PROPERTY(Rigidbody2D, sleepMode, int32_t, c->GetSleepMode(), c->SetSleepMode(v))
SORVI_PHYSICS2D_PROPERTY(Rigidbody2D, collisionDetectionMode, int32_t, c->GetCollisionDetectionMode(),
                         c->SetCollisionDetectionMode(v))

bool Rigidbody2D_IsTouching(ScriptingObjectPtr self, ScriptingObjectPtr collider)
{
    const Body* c = Native2DComponentOf<Body>(self);
    // The collider is looked up only once the body is known to exist, because it is an argument of
    // the call on the right of &&.
    return c != nullptr && c->IsTouching(Native2DObjectOf<Collider2D>(collider));
}

// Three bindings share the IsTouching idea and are told apart by name alone: IsTouching takes a
// collider, this one a collider and a filter, and INTERNAL_CALL_IsTouching a filter without a
// collider. The filter arrives as an untyped pointer and is turned into a QueryFilter2D before the
// body sees it.
bool Rigidbody2D_INTERNAL_CALL_Internal_IsTouching(ScriptingObjectPtr self, ScriptingObjectPtr collider,
                                                   const void* filter)
{
    const Body* c = Native2DComponentOf<Body>(self);
    return c != nullptr && c->IsTouching(Native2DObjectOf<Collider2D>(collider), ReadQueryFilter2D(filter));
}

bool Rigidbody2D_INTERNAL_CALL_IsTouching(ScriptingObjectPtr self, const void* filter)
{
    const Body* c = Native2DComponentOf<Body>(self);
    return c != nullptr && c->IsTouching(ReadQueryFilter2D(filter));
}

bool Rigidbody2D_IsTouchingLayers(ScriptingObjectPtr self, int32_t layerMask)
{
    const Body* c = Native2DComponentOf<Body>(self);
    return c != nullptr && c->IsTouchingLayers(layerMask);
}

bool Rigidbody2D_INTERNAL_CALL_OverlapPoint(ScriptingObjectPtr self, const Vector2f* point)
{
    const Body* c = Native2DComponentOf<Body>(self);
    // The point is dereferenced without a null test, so the caller must pass a valid address; the
    // same holds for the other Vector2f pointers in these bindings.
    return c != nullptr && c->OverlapPoint(*point);
}

// Note the argument order: results comes before distance here, but last in Internal_Cast. Without
// a body the result is 0 and the array is left alone.
int32_t Rigidbody2D_INTERNAL_CALL_Cast(ScriptingObjectPtr self, const Vector2f* direction, ScriptingArrayPtr results,
                                       float distance)
{
    const Body* c = Native2DComponentOf<Body>(self);
    if (c == nullptr)
        return 0;
    // The helper is given the managed array and a callback; the callback fills native hits at out,
    // with n passed on to the body as the room available. The lambda captures by reference, so it
    // is valid only while this call is running.
    return CastIntoRaycastHit2DArray(results,
                                     [&](QueryHit2D* out, size_t n) { return c->Cast(*direction, distance, out, n); });
}

int32_t Rigidbody2D_INTERNAL_CALL_Internal_Cast(ScriptingObjectPtr self, const Vector2f* direction, float distance,
                                                const void* filter, ScriptingArrayPtr results)
{
    const Body* c = Native2DComponentOf<Body>(self);
    if (c == nullptr)
        return 0;
    // The filter is converted once into a local, which the lambda then uses by reference. Unlike
    // the lookup of the body, this happens after the null test, so a call without a body never
    // reads the filter.
    const QueryFilter2D f = ReadQueryFilter2D(filter);
    return CastIntoRaycastHit2DArray(results, [&](QueryHit2D* out, size_t n)
                                     { return c->Cast(*direction, distance, f, out, n); });
}

void Rigidbody2D_INTERNAL_CALL_AddForce(ScriptingObjectPtr self, const Vector2f* force, int32_t mode)
{
    // The mode is forwarded as the raw integer from the script; this layer does not interpret it.
    if (Body* c = Native2DComponentOf<Body>(self))
        c->AddForce(*force, mode);
}

void Rigidbody2D_INTERNAL_CALL_AddRelativeForce(ScriptingObjectPtr self, const Vector2f* force, int32_t mode)
{
    if (Body* c = Native2DComponentOf<Body>(self))
        c->AddRelativeForce(*force, mode);
}

void Rigidbody2D_INTERNAL_CALL_AddForceAtPosition(ScriptingObjectPtr self, const Vector2f* force,
                                                  const Vector2f* position, int32_t mode)
{
    if (Body* c = Native2DComponentOf<Body>(self))
        c->AddForceAtPosition(*force, *position, mode);
}

void Rigidbody2D_AddTorque(ScriptingObjectPtr self, float torque, int32_t mode)
{
    if (Body* c = Native2DComponentOf<Body>(self))
        c->AddTorque(torque, mode);
}

// The point and vector conversions: (body, value, out result).
#define SORVI_RIGIDBODY2D_CONVERSION(Name, Method)                                                                     \
    void Rigidbody2D_INTERNAL_CALL_Internal_##Name(ScriptingObjectPtr self, const Vector2f* value, Vector2f* out)      \
    {                                                                                                                  \
        if (const Body* c = Native2DComponentOf<Body>(self))                                                           \
            *out = c->Method(*value);                                                                                  \
    }
// The first argument builds the binding's name and the second picks the body's method, so GetPoint
// expands to Rigidbody2D_INTERNAL_CALL_Internal_GetPoint calling c->GetPoint. Without a body, *out
// is not written and keeps what the caller put there.
SORVI_RIGIDBODY2D_CONVERSION(GetPoint, GetPoint)
SORVI_RIGIDBODY2D_CONVERSION(GetRelativePoint, GetRelativePoint)
SORVI_RIGIDBODY2D_CONVERSION(GetVector, GetVector)
SORVI_RIGIDBODY2D_CONVERSION(GetRelativeVector, GetRelativeVector)
SORVI_RIGIDBODY2D_CONVERSION(GetPointVelocity, GetPointVelocity)
SORVI_RIGIDBODY2D_CONVERSION(GetRelativePointVelocity, GetRelativePointVelocity)
#undef SORVI_RIGIDBODY2D_CONVERSION

const void* const kFunctions[] = {
#include "modules/Physics2D/Physics2DBindings.def"
};
} // namespace

// The count is taken from the array itself, so it follows the list in the .def file without a
// second number to maintain. The array has static storage, which keeps the stored pointer valid
// for the life of the program.
const Physics2DBindingFunctions kRigidbody2DBindings = {kFunctions, std::size(kFunctions)};
