// The native side of the script colliders, physic materials and the
// character controller: each binding reaches the native object (the
// null-reference exception when it is missing) and forwards to it; the
// components store, clamp and refuse values themselves.

#define SORVI_PHYSICS_FUNCTION_Collider(function) SORVI_PHYSICS_TAKE(function)
#include "modules/Physics/PhysicsBindingTable.h"

#include <iterator>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Physics3D/Components/PhysicMaterial.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/PhysicsQuery.h"
#include "modules/Physics/PhysicsServiceInterface.h"

namespace
{
// A value property of any of the module's classes: the getter gives the
// type's zero after the exception.
#define SORVI_COLLIDER_VALUE(Class, property, Type, Getter, Setter)                                                    \
    Type Class##_get_##property(ScriptingObjectPtr self)                                                               \
    {                                                                                                                  \
        Class* object = NativeComponentOf<Class>(self);                                                                \
        return object != nullptr ? Type(object->Getter()) : Type();                                                    \
    }                                                                                                                  \
    void Class##_set_##property(ScriptingObjectPtr self, Type value)                                                   \
    {                                                                                                                  \
        if (Class* object = NativeComponentOf<Class>(self))                                                            \
            object->Setter(value);                                                                                     \
    }
// A value-type property copied through the reference forms.
#define SORVI_COLLIDER_STRUCT(Class, property, Type, Getter, Setter)                                                   \
    void Class##_INTERNAL_get_##property(ScriptingObjectPtr self, Type* value)                                         \
    {                                                                                                                  \
        Class* object = NativeComponentOf<Class>(self);                                                                \
        *value = object != nullptr ? Type(object->Getter()) : Type();                                                  \
    }                                                                                                                  \
    void Class##_INTERNAL_set_##property(ScriptingObjectPtr self, const Type* value)                                   \
    {                                                                                                                  \
        if (Class* object = NativeComponentOf<Class>(self))                                                            \
            object->Setter(*value);                                                                                    \
    }

// The class name is pasted in front, giving names such as Collider_get_isTrigger, so one macro can
// serve several classes whose properties share a name.
SORVI_COLLIDER_VALUE(Collider, enabled, bool, GetEnabled, SetEnabled)
SORVI_COLLIDER_VALUE(Collider, isTrigger, bool, GetIsTrigger, SetIsTrigger)
SORVI_COLLIDER_VALUE(Collider, contactOffset, float, GetContactOffset, SetContactOffset)

ScriptingObjectPtr WrapperOrNull(Object* object)
{
    // Takes the base class, so that bodies, materials and other engine objects go through the same
    // null test before a wrapper is asked for.
    return object != nullptr ? GetScriptingWrapper(object) : nullptr;
}

ScriptingObjectPtr Collider_get_attachedRigidbody(ScriptingObjectPtr self)
{
    const Collider* collider = NativeComponentOf<Collider>(self);
    // Null has two meanings here: the collider is missing, in which case the exception has been
    // raised, or it simply has no rigidbody attached.
    return collider != nullptr ? WrapperOrNull(collider->GetAttachedRigidbody()) : nullptr;
}

ScriptingObjectPtr Collider_get_sharedMaterial(ScriptingObjectPtr self)
{
    // Const is enough: reading the shared material leaves the collider as it is, unlike
    // Collider_get_material below.
    const Collider* collider = NativeComponentOf<Collider>(self);
    return collider != nullptr ? WrapperOrNull(collider->GetSharedMaterial()) : nullptr;
}

// Serves both sharedMaterial and material: the reference is stored as given.
void Collider_set_sharedMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Collider* collider = NativeComponentOf<Collider>(self);
    if (collider == nullptr)
        return;
    // A null material is passed on as null and not refused, so a script can take the material away
    // again.
    Object* native = material != nullptr ? ScriptingObjectGetNativeObject(material) : nullptr;
    collider->SetMaterial(ObjectCast<PhysicMaterial>(native));
}

// The collider's own copy of its material, made on first use.
ScriptingObjectPtr Collider_get_material(ScriptingObjectPtr self)
{
    // Not const, because the first read can give the collider a new material. A script that just
    // wants to look at the values should read sharedMaterial.
    Collider* collider = NativeComponentOf<Collider>(self);
    return collider != nullptr ? WrapperOrNull(collider->GetMaterial()) : nullptr;
}

// The target is written in both cases, so after the exception the caller holds a default box and
// not leftover memory.
void Collider_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* value)
{
    const Collider* collider = NativeComponentOf<Collider>(self);
    *value = collider != nullptr ? collider->GetBounds() : AABB();
}

// The position is read just when there is a collider; otherwise the result is a default vector.
void Collider_INTERNAL_CALL_ClosestPointOnBounds(ScriptingObjectPtr self, const Vector3f* position, Vector3f* result)
{
    const Collider* collider = NativeComponentOf<Collider>(self);
    *result = collider != nullptr ? collider->ClosestPointOnBounds(*position) : Vector3f();
}

void Collider_INTERNAL_CALL_ClosestPoint(ScriptingObjectPtr self, const Vector3f* position, Vector3f* result)
{
    Collider* collider = NativeComponentOf<Collider>(self);
    *result = collider != nullptr ? collider->ClosestPoint(*position) : Vector3f();
}

// Overlays the ray that the script passes by pointer, so the order of the fields, origin and then
// direction, must stay that of the managed struct.
struct ScriptRay
{
    Vector3f origin;
    Vector3f direction;
};

// Packs the arguments of one cast into a single object, because the query callback takes nothing
// but a void pointer. It owns nothing: the collider and the ray are borrowed from the caller.
struct ColliderRaycast
{
    Collider* collider;
    const ScriptRay* ray;
    float maxDistance;
};

// The callback that ScriptHitFromQuery runs. It casts against a single collider, turns the
// component's hit into the form used by the scene queries, and reports a miss with false, leaving
// the hit untouched.
bool RunColliderRaycast(PhysicsRaycastHit& hit, void* context)
{
    // The context must be a ColliderRaycast, as the void pointer carries no type to check.
    const ColliderRaycast& cast = *static_cast<const ColliderRaycast*>(context);
    RaycastHit found;
    if (!cast.collider->Raycast(cast.ray->origin, cast.ray->direction, cast.maxDistance, found))
        return false;
    hit.point = found.point;
    hit.normal = found.normal;
    hit.distance = found.distance;
    // The component's result is not asked which collider was hit: just one was tested, so it is
    // taken from the cast.
    hit.collider = cast.collider;
    return true;
}

// Clears the script's hit, finds the collider, then lets the shared query helper run the cast and
// fill the hit in.
bool Collider_INTERNAL_CALL_Internal_Raycast(ScriptingObjectPtr self, const ScriptRay* ray, void* hit,
                                             float maxDistance)
{
    // Comes before the instance check, so that neither a missing collider nor a miss leaves the
    // collider of an earlier cast in a hit the script uses again.
    ClearScriptHitCollider(hit);
    Collider* collider = NativeComponentOf<Collider>(self);
    if (collider == nullptr)
        return false;
    // Lives on this stack frame, so the helper may use the context pointer only until it returns.
    ColliderRaycast cast{collider, ray, maxDistance};
    return ScriptHitFromQuery(hit, &RunColliderRaycast, &cast);
}

// Vectors take the STRUCT form and get INTERNAL_ names, such as BoxCollider_INTERNAL_get_center;
// single numbers and flags take the VALUE form, such as SphereCollider_get_radius. The choice must
// match the way the managed side declares the property.
SORVI_COLLIDER_STRUCT(BoxCollider, center, Vector3f, GetCenter, SetCenter)
SORVI_COLLIDER_STRUCT(BoxCollider, size, Vector3f, GetSize, SetSize)
SORVI_COLLIDER_STRUCT(SphereCollider, center, Vector3f, GetCenter, SetCenter)
SORVI_COLLIDER_VALUE(SphereCollider, radius, float, GetRadius, SetRadius)
SORVI_COLLIDER_STRUCT(CapsuleCollider, center, Vector3f, GetCenter, SetCenter)
SORVI_COLLIDER_VALUE(CapsuleCollider, radius, float, GetRadius, SetRadius)
SORVI_COLLIDER_VALUE(CapsuleCollider, height, float, GetHeight, SetHeight)
SORVI_COLLIDER_VALUE(CapsuleCollider, direction, int32_t, GetDirection, SetDirection)

ScriptingObjectPtr MeshCollider_get_sharedMesh(ScriptingObjectPtr self)
{
    const MeshCollider* collider = NativeComponentOf<MeshCollider>(self);
    Mesh* mesh = collider != nullptr ? collider->GetSharedMesh() : nullptr;
    // The wrapper is found through the instance ID, the same kind of handle that the setter below
    // stores.
    return mesh != nullptr ? PPtrToScriptingWrapper(mesh->GetInstanceID()) : nullptr;
}

void MeshCollider_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    // Worked out before the collider is looked up, so the setter call below has just the choice
    // between the ID of a real mesh and 0.
    Object* native = mesh != nullptr ? ScriptingObjectGetNativeObject(mesh) : nullptr;
    // An ID of 0 stands for no mesh, which is how a script's null clears the property.
    if (MeshCollider* collider = NativeComponentOf<MeshCollider>(self))
        collider->SetSharedMesh(native != nullptr ? native->GetInstanceID() : 0);
}

SORVI_COLLIDER_VALUE(MeshCollider, convex, bool, GetConvex, SetConvex)
SORVI_COLLIDER_VALUE(MeshCollider, inflateMesh, bool, GetInflateMesh, SetInflateMesh)
SORVI_COLLIDER_VALUE(MeshCollider, skinWidth, float, GetSkinWidth, SetSkinWidth)

void PhysicMaterial_Internal_CreateDynamicsMaterial(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    PhysicMaterial* material = Object::Produce<PhysicMaterial>();
    // The script object stays unbound in this case, so later calls on it find no native material.
    if (material == nullptr)
        return;
    // Sets the defaults first, so that OnCreatedOrLoaded starts from defined values.
    material->Reset();
    material->OnCreatedOrLoaded(kAwakeModeCloned);
    // A null name leaves the name as it is. The converted string is a temporary that lasts to the
    // end of the SetName statement, so its pointer must not be kept beyond that.
    if (name != nullptr)
        material->SetName(ScriptingStringToEngineString(name).CStr());
    // Done last, so the script object is not tied to a material that is still half set up.
    BindScriptingWrapper(self, material);
}

// The three coefficients cross as floats, the two combine modes as int32_t. The setters pass a
// mode on as the plain number the script gave, without a range check at this level.
SORVI_COLLIDER_VALUE(PhysicMaterial, dynamicFriction, float, GetDynamicFriction, SetDynamicFriction)
SORVI_COLLIDER_VALUE(PhysicMaterial, staticFriction, float, GetStaticFriction, SetStaticFriction)
SORVI_COLLIDER_VALUE(PhysicMaterial, bounciness, float, GetBounciness, SetBounciness)
SORVI_COLLIDER_VALUE(PhysicMaterial, frictionCombine, int32_t, GetFrictionCombine, SetFrictionCombine)
SORVI_COLLIDER_VALUE(PhysicMaterial, bounceCombine, int32_t, GetBounceCombine, SetBounceCombine)

// Values the kit has no use for: 0, without an instance check.
float PhysicMaterial_get_unused(ScriptingObjectPtr)
{
    return 0.0f;
}

// Takes the value and drops it, so a script that writes such a property reads 0 again afterwards.
void PhysicMaterial_set_unused(ScriptingObjectPtr, float) {}

int32_t CharacterController_INTERNAL_CALL_Move(ScriptingObjectPtr self, const Vector3f* motion)
{
    CharacterController* controller = NativeComponentOf<CharacterController>(self);
    // The collision flags cross as a plain integer, in the same form that collisionFlags reads
    // later. After the exception the script gets 0, the value that has no flag set.
    return controller != nullptr ? int32_t(controller->Move(*motion)) : 0;
}

bool CharacterController_INTERNAL_CALL_SimpleMove(ScriptingObjectPtr self, const Vector3f* speed)
{
    CharacterController* controller = NativeComponentOf<CharacterController>(self);
    // The test on the left comes first, so without a controller nothing is moved and the answer is
    // false.
    return controller != nullptr && controller->SimpleMove(*speed);
}

bool CharacterController_get_isGrounded(ScriptingObjectPtr self)
{
    const CharacterController* controller = NativeComponentOf<CharacterController>(self);
    return controller != nullptr && controller->IsGrounded();
}

int32_t CharacterController_get_collisionFlags(ScriptingObjectPtr self)
{
    const CharacterController* controller = NativeComponentOf<CharacterController>(self);
    return controller != nullptr ? int32_t(controller->GetCollisionFlags()) : 0;
}

void CharacterController_INTERNAL_get_velocity(ScriptingObjectPtr self, Vector3f* value)
{
    // Read through a const pointer: asking for the velocity does not move or change the
    // controller.
    const CharacterController* controller = NativeComponentOf<CharacterController>(self);
    *value = controller != nullptr ? controller->GetVelocity() : Vector3f();
}

// The radius, height and center repeat property names of the capsule, but the class prefix keeps
// the functions apart, as in CharacterController_get_radius and CapsuleCollider_get_radius.
SORVI_COLLIDER_VALUE(CharacterController, radius, float, GetRadius, SetRadius)
SORVI_COLLIDER_VALUE(CharacterController, height, float, GetHeight, SetHeight)
SORVI_COLLIDER_STRUCT(CharacterController, center, Vector3f, GetCenter, SetCenter)
SORVI_COLLIDER_VALUE(CharacterController, slopeLimit, float, GetSlopeLimit, SetSlopeLimit)
SORVI_COLLIDER_VALUE(CharacterController, stepOffset, float, GetStepOffset, SetStepOffset)
SORVI_COLLIDER_VALUE(CharacterController, skinWidth, float, GetSkinWidth, SetSkinWidth)
SORVI_COLLIDER_VALUE(CharacterController, minMoveDistance, float, GetMinMoveDistance, SetMinMoveDistance)
SORVI_COLLIDER_VALUE(CharacterController, detectCollisions, bool, GetDetectCollisions, SetDetectCollisions)
SORVI_COLLIDER_VALUE(CharacterController, enableOverlapRecovery, bool, GetEnableOverlapRecovery,
                     SetEnableOverlapRecovery)
#undef SORVI_COLLIDER_VALUE
#undef SORVI_COLLIDER_STRUCT

const void* const kFunctions[] = {
#include "modules/Physics/PhysicsBindings.def"
};
} // namespace

// The functions stand in the order of PhysicsBindings.def, not in the order of their definitions
// above, so a new binding needs an entry there as well. The count is taken from the array itself
// and follows such a change without further edits.
const PhysicsBindingFunctions kColliderBindings = {kFunctions, std::size(kFunctions)};
