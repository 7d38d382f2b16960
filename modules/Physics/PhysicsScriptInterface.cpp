/*
 * Builds the managed collision objects handed to scripts and exposes native collider, character
 * controller and wheel members to managed code. A native collision is first converted to a
 * ScriptCollision, then written field by field into a new managed object, using class handles from
 * one shared table that is filled on first use. The binding functions turn a managed self into a
 * native component and fall back to a default when there is none. RegisterPhysicsBindings pairs
 * their managed names with their addresses, while InstallPhysicsScriptInterface swaps the
 * converter in as the physics interface until RemovePhysicsScriptInterface puts the former one
 * back.
 */
#include "modules/Physics/PhysicsScriptInterface.h"

#include <cstring>

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Mono/Bindings/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Physics3D/PhysicsClasses.h"
#include "Runtime/Physics3D/PhysicsReports.h"
#include "Runtime/Physics3D/TerrainCollider.h"
#include "Runtime/Physics3D/WheelCollider.h"

namespace
{
// The class and method lookups below name this one assembly, so moving a managed type to another
// assembly means changing its lookup too.
constexpr const char* kEngineAssembly = "SorviEngine.dll";

// Null until the first GetPhysicsScriptingClasses call, or after a failed allocation. Read it
// through that function, which handles both cases.
PhysicsScriptingClasses* s_Classes = nullptr;
// Kept apart from s_Classes because the table can be filled more than once, while its callbacks
// are to be registered a single time.
bool s_CacheCallbacksRegistered = false;

// Serves both as the first-use fill and as a registered cache callback. When the block already
// exists it is reused, so a reference obtained earlier from GetPhysicsScriptingClasses then sees
// the new handles in place. The whole table is reset before the lookups, so no old handle survives
// a refill.
void FillPhysicsScriptingClasses()
{
    // One zeroed block under the script manager's label, filled in the
    // table's order (the class lookups and the two query methods).
    if (s_Classes == nullptr)
        s_Classes = NewLabelledObject<PhysicsScriptingClasses>(kMemScriptManager);
    // After a failed allocation s_Classes stays null, and GetPhysicsScriptingClasses answers with
    // its empty table and tries again on the next call.
    if (s_Classes == nullptr)
        return;
    *s_Classes = PhysicsScriptingClasses();
    // The strings must match the managed names exactly. Code that creates objects from these
    // handles tests them for null before use.
    s_Classes->collision = GetScriptingTypeChecked(kEngineAssembly, "SorviEngine", "Collision");
    s_Classes->contactPoint = GetScriptingType(kEngineAssembly, "SorviEngine", "ContactPoint");
    s_Classes->controllerColliderHit = GetScriptingTypeChecked(kEngineAssembly, "SorviEngine", "ControllerColliderHit");
    // These two entries are method handles, found by class name plus method name, whereas the
    // others in the table are class handles.
    s_Classes->raycast = GetScriptingMethodChecked(kEngineAssembly, "SorviEngine", "Physics", "Raycast");
    s_Classes->raycastAll = GetScriptingMethodChecked(kEngineAssembly, "SorviEngine", "Physics", "RaycastAll");
    s_Classes->raycastHit = GetScriptingType(kEngineAssembly, "SorviEngine", "RaycastHit");
    s_Classes->collider = GetScriptingType(kEngineAssembly, "SorviEngine", "Collider");
}

// Also registered as the cache's clear callback, and called directly by
// RemovePhysicsScriptInterface. References returned by GetPhysicsScriptingClasses must not be used
// after this has run.
void ClearPhysicsScriptingClasses()
{
    // The label has to be the one the block was allocated with in FillPhysicsScriptingClasses.
    DeleteLabelledObject(s_Classes, kMemScriptManager);
}

// Writes a value into the field of a managed object by the runtime's offsets.
bool SetField(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name, void* value)
{
    // The field is looked up by name on each call, so renaming a managed field breaks the link at
    // run time and not at compile time.
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name);
    // A missing field is reported only through the result. The callers here ignore it, so such a
    // field simply keeps the value it had when the object was created.
    if (field == nullptr)
        return false;
    // What value points to depends on the field: for a vector, float or integer the callers pass
    // the address of a local, for a reference field they pass the managed object itself, which may
    // be null.
    ScriptingFieldSetValue(object, field, value);
    return true;
}

// Copies bytes into a field of a value-type element stored without a header.
void SetElementField(void* element, ScriptingClassPtr klass, const char* name, const void* value, size_t size)
{
    // The size given by the caller must equal the managed field's size. Nothing here checks it,
    // and a larger one would overwrite the field that follows.
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name);
    if (field == nullptr)
        return;
    // The runtime counts field offsets from the start of a boxed object, header included, but
    // array elements of a value type have no header. With a 16-byte header, a field reported at
    // offset 28 therefore lies at byte 12 of the element.
    const size_t offset = ScriptingFieldGetOffset(field) - ScriptingObjectHeaderSize();
    std::memcpy(static_cast<char*>(element) + offset, value, size);
}

// Makes a managed array with one element per contact and fills the elements in place, without
// boxing them. A collision with no contacts asks for an array of length 0, so null is the sign of
// a failed allocation.
ScriptingArrayPtr CreateContactArray(const ScriptCollision& collision, ScriptingClassPtr contactClass)
{
    ScriptingArrayPtr array = ScriptingArrayNew(contactClass, collision.contacts.size());
    if (array == nullptr)
        return nullptr;
    // The element size comes from the runtime, not from sizeof(ScriptContactPoint), since the
    // managed layout is the one being walked and may differ from the native one.
    const int elementSize = ScriptingClassArrayElementSize(contactClass);
    for (size_t i = 0; i < collision.contacts.size(); ++i)
    {
        const ScriptContactPoint& contact = collision.contacts[i];
        // The address is element i of the managed array. With an element size of 36, element 2
        // starts 72 bytes after the first.
        void* element = ScriptingArrayElementPtr(array, i, elementSize);
        SetElementField(element, contactClass, "m_Point", &contact.point, sizeof(contact.point));
        SetElementField(element, contactClass, "m_Normal", &contact.normal, sizeof(contact.normal));
        // Colliders are stored as instance IDs, not as managed references, so a plain byte copy is
        // enough here. ContactPoint_ColliderFromInstanceId turns such an ID into a wrapper when
        // one is wanted.
        SetElementField(element, contactClass, "m_ThisColliderInstanceID", &contact.thisColliderId, 4);
        SetElementField(element, contactClass, "m_OtherColliderInstanceID", &contact.otherColliderId, 4);
        // The literal 4 is the byte width of the managed field, as for the two IDs above; changing
        // the type of any of them means changing the size as well.
        SetElementField(element, contactClass, "m_Separation", &contact.separation, 4);
    }
    return array;
}
} // namespace

// Gives access to the shared table, filling it on first use. The result is a reference and never
// null, but its entries can be, so callers test the handles they need.
const PhysicsScriptingClasses& GetPhysicsScriptingClasses()
{
    // The fill is attempted whenever the table is absent, so a failed attempt is not remembered.
    if (s_Classes == nullptr)
    {
        FillPhysicsScriptingClasses();
        // The callbacks are registered even if the fill has just failed. The flag is not reset
        // elsewhere, so repeated fills do not add the same pair again.
        if (!s_CacheCallbacksRegistered)
        {
            s_CacheCallbacksRegistered = true;
            RegisterScriptingClassCacheCallbacks(&FillPhysicsScriptingClasses, &ClearPhysicsScriptingClasses);
        }
    }
    static const PhysicsScriptingClasses s_None;
    return s_Classes != nullptr ? *s_Classes : s_None;
}

// Creates the managed Collision and copies the record into it. Null is returned if either class
// handle is missing or the object cannot be created; a field that cannot be found does not stop
// the rest from being written.
ScriptingObjectPtr CreateScriptCollision(const ScriptCollision& collision)
{
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    // The contact class is tested up front as well, because CreateContactArray uses it without a
    // check of its own.
    if (classes.collision == nullptr || classes.contactPoint == nullptr)
        return nullptr;
    ScriptingObjectPtr object = ScriptingObjectNew(classes.collision);
    if (object == nullptr)
        return nullptr;
    // SetField takes a non-const pointer and the record is const, so the vectors are copied to
    // locals whose addresses can be passed.
    Vector3f impulse = collision.impulse;
    Vector3f relativeVelocity = collision.relativeVelocity;
    SetField(object, classes.collision, "m_Impulse", &impulse);
    SetField(object, classes.collision, "m_RelativeVelocity", &relativeVelocity);
    // The record names the body and the collider by instance ID; the wrappers are looked up only
    // now, when the managed object needs real references.
    ScriptingObjectPtr rigidbody = PPtrToScriptingWrapper(collision.rigidbodyId);
    ScriptingObjectPtr collider = PPtrToScriptingWrapper(collision.colliderId);
    // The wrapper is passed as it is, not by address, because the field holds a reference.
    SetField(object, classes.collision, "m_Rigidbody", rigidbody);
    SetField(object, classes.collision, "m_Collider", collider);
    ScriptingArrayPtr contacts = CreateContactArray(collision, classes.contactPoint);
    // If the array could not be created, null is written here and the collision is still returned
    // with its other fields.
    SetField(object, classes.collision, "m_Contacts", contacts);
    return object;
}

// Works in two steps: the native collision becomes a plain ScriptCollision record first, and only
// that record is turned into a managed object. CreateScriptCollision can thus be used with a
// record from any source.
ScriptingObjectPtr PhysicsScriptInterface::ConvertCollisionToScripting(const Collision& collision)
{
    return CreateScriptCollision(ConvertCollisionForScript(collision));
}

namespace
{
// The single instance handed to SetPhysicsInterface. RemovePhysicsScriptInterface compares against
// its address to tell whether it is still the one in use.
PhysicsScriptInterface s_Interface;
// The interface that was active before installation, held only between install and remove.
PhysicsInterface* s_Replaced = nullptr;

ScriptingObjectPtr ContactPoint_ColliderFromInstanceId(int32_t instanceID)
{
    return PPtrToScriptingWrapper(instanceID);
}

// Common entry for the mesh collider bindings. The result can be null, so each caller tests it
// before touching the collider.
MeshCollider* MeshColliderOf(ScriptingObjectPtr self)
{
    return NativeComponentOf<MeshCollider>(self);
}

ScriptingObjectPtr MeshCollider_get_sharedMesh(ScriptingObjectPtr self)
{
    MeshCollider* collider = MeshColliderOf(self);
    // A missing collider and a collider without a mesh both end in a null result for the script.
    Mesh* mesh = collider != nullptr ? collider->GetSharedMesh() : nullptr;
    return mesh != nullptr ? PPtrToScriptingWrapper(mesh->GetInstanceID()) : nullptr;
}

void MeshCollider_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    // A null mesh and a managed mesh with no native object behind it both become ID 0, which is
    // how the collider is told that it has no mesh.
    Object* native = mesh != nullptr ? ScriptingObjectGetNativeObject(mesh) : nullptr;
    if (MeshCollider* collider = MeshColliderOf(self))
        collider->SetSharedMesh(native != nullptr ? native->GetInstanceID() : 0);
}

// The collider's value properties: a getter (the type's zero for a null
// collider, after the exception) and a setter each.
#define SORVI_MESH_COLLIDER_PROPERTY(property, Type, Getter, Setter)                                                   \
    Type MeshCollider_get_##property(ScriptingObjectPtr self)                                                          \
    {                                                                                                                  \
        MeshCollider* collider = MeshColliderOf(self);                                                                 \
        return collider != nullptr ? collider->Getter() : Type();                                                      \
    }                                                                                                                  \
    void MeshCollider_set_##property(ScriptingObjectPtr self, Type value)                                              \
    {                                                                                                                  \
        if (MeshCollider* collider = MeshColliderOf(self))                                                             \
            collider->Setter(value);                                                                                   \
    }
// Each use produces two functions. This one gives MeshCollider_get_convex and
// MeshCollider_set_convex, the names listed in RegisterPhysicsBindings, and the getter's fallback
// bool() is false; for skinWidth float() is 0.0f.
SORVI_MESH_COLLIDER_PROPERTY(convex, bool, GetConvex, SetConvex)
SORVI_MESH_COLLIDER_PROPERTY(inflateMesh, bool, GetInflateMesh, SetInflateMesh)
SORVI_MESH_COLLIDER_PROPERTY(skinWidth, float, GetSkinWidth, SetSkinWidth)
#undef SORVI_MESH_COLLIDER_PROPERTY

CharacterController* CharacterControllerOf(ScriptingObjectPtr self)
{
    return NativeComponentOf<CharacterController>(self);
}

// The motion vector arrives by pointer and is read only when a controller exists. The native
// result is passed on as a plain integer, with 0 when there is no controller.
int32_t CharacterController_INTERNAL_Move(ScriptingObjectPtr self, const Vector3f* motion)
{
    CharacterController* controller = CharacterControllerOf(self);
    return controller != nullptr ? int32_t(controller->Move(*motion)) : 0;
}

bool CharacterController_INTERNAL_SimpleMove(ScriptingObjectPtr self, const Vector3f* speed)
{
    CharacterController* controller = CharacterControllerOf(self);
    // The short circuit keeps SimpleMove from being called on a null controller, and false is
    // returned in that case.
    return controller != nullptr && controller->SimpleMove(*speed);
}

bool CharacterController_get_isGrounded(ScriptingObjectPtr self)
{
    CharacterController* controller = CharacterControllerOf(self);
    return controller != nullptr && controller->IsGrounded();
}

int32_t CharacterController_INTERNAL_get_collisionFlags(ScriptingObjectPtr self)
{
    CharacterController* controller = CharacterControllerOf(self);
    // The flags cross to managed code as a 32-bit integer, and 0 means that no flag is set.
    return controller != nullptr ? int32_t(controller->GetCollisionFlags()) : 0;
}

// Vectors are returned through a pointer. It is written on both paths, so the caller's variable
// never keeps an old value when the controller is missing.
void CharacterController_INTERNAL_get_velocity(ScriptingObjectPtr self, Vector3f* value)
{
    CharacterController* controller = CharacterControllerOf(self);
    *value = controller != nullptr ? controller->GetVelocity() : Vector3f();
}

void CharacterController_INTERNAL_get_center(ScriptingObjectPtr self, Vector3f* value)
{
    CharacterController* controller = CharacterControllerOf(self);
    *value = controller != nullptr ? controller->GetCenter() : Vector3f();
}

// With no controller the call does nothing, and value is not read.
void CharacterController_INTERNAL_set_center(ScriptingObjectPtr self, const Vector3f* value)
{
    if (CharacterController* controller = CharacterControllerOf(self))
        controller->SetCenter(*value);
}

// The controller's value properties, as the mesh collider's.
#define SORVI_CHARACTER_CONTROLLER_PROPERTY(property, Type, Getter, Setter)                                            \
    Type CharacterController_get_##property(ScriptingObjectPtr self)                                                   \
    {                                                                                                                  \
        CharacterController* controller = CharacterControllerOf(self);                                                 \
        return controller != nullptr ? controller->Getter() : Type();                                                  \
    }                                                                                                                  \
    void CharacterController_set_##property(ScriptingObjectPtr self, Type value)                                       \
    {                                                                                                                  \
        if (CharacterController* controller = CharacterControllerOf(self))                                             \
            controller->Setter(value);                                                                                 \
    }
// A new property needs a line here plus its getter and setter in both tables of
// RegisterPhysicsBindings. The use for radius, for example, yields CharacterController_get_radius
// and CharacterController_set_radius.
SORVI_CHARACTER_CONTROLLER_PROPERTY(radius, float, GetRadius, SetRadius)
SORVI_CHARACTER_CONTROLLER_PROPERTY(height, float, GetHeight, SetHeight)
SORVI_CHARACTER_CONTROLLER_PROPERTY(slopeLimit, float, GetSlopeLimit, SetSlopeLimit)
SORVI_CHARACTER_CONTROLLER_PROPERTY(stepOffset, float, GetStepOffset, SetStepOffset)
SORVI_CHARACTER_CONTROLLER_PROPERTY(skinWidth, float, GetSkinWidth, SetSkinWidth)
SORVI_CHARACTER_CONTROLLER_PROPERTY(minMoveDistance, float, GetMinMoveDistance, SetMinMoveDistance)
SORVI_CHARACTER_CONTROLLER_PROPERTY(detectCollisions, bool, GetDetectCollisions, SetDetectCollisions)
SORVI_CHARACTER_CONTROLLER_PROPERTY(enableOverlapRecovery, bool, GetEnableOverlapRecovery, SetEnableOverlapRecovery)
#undef SORVI_CHARACTER_CONTROLLER_PROPERTY

TerrainCollider* TerrainColliderOf(ScriptingObjectPtr self)
{
    return NativeComponentOf<TerrainCollider>(self);
}

ScriptingObjectPtr TerrainCollider_get_terrainData(ScriptingObjectPtr self)
{
    TerrainCollider* terrain = TerrainColliderOf(self);
    Object* data = terrain != nullptr ? terrain->GetTerrainData() : nullptr;
    // The wrapper is fetched from the object itself, unlike the mesh getter, which goes through
    // the instance ID.
    return data != nullptr ? GetScriptingWrapper(data) : nullptr;
}

void TerrainCollider_set_terrainData(ScriptingObjectPtr self, ScriptingObjectPtr data)
{
    // Null data is passed on as ID 0. The ID is taken straight from the managed object, so this
    // setter does not fetch the native object first as the mesh setter does.
    if (TerrainCollider* terrain = TerrainColliderOf(self))
        terrain->SetTerrainData(data != nullptr ? ScriptingObjectToInstanceID(data) : 0);
}

WheelCollider* WheelColliderOf(ScriptingObjectPtr self)
{
    return NativeComponentOf<WheelCollider>(self);
}

// The wheel's value properties, as the controller's.
#define SORVI_WHEEL_PROPERTY(property, Getter, Setter)                                                                 \
    float WheelCollider_get_##property(ScriptingObjectPtr self)                                                        \
    {                                                                                                                  \
        WheelCollider* wheel = WheelColliderOf(self);                                                                  \
        return wheel != nullptr ? wheel->Getter() : 0.0f;                                                              \
    }                                                                                                                  \
    void WheelCollider_set_##property(ScriptingObjectPtr self, float value)                                            \
    {                                                                                                                  \
        if (WheelCollider* wheel = WheelColliderOf(self))                                                              \
            wheel->Setter(value);                                                                                      \
    }
// No type argument is needed because each of these properties is a float, with 0.0f as the
// getter's answer for a missing wheel.
SORVI_WHEEL_PROPERTY(radius, GetRadius, SetRadius)
SORVI_WHEEL_PROPERTY(suspensionDistance, GetSuspensionDistance, SetSuspensionDistance)
SORVI_WHEEL_PROPERTY(forceAppPointDistance, GetForceAppPointDistance, SetForceAppPointDistance)
SORVI_WHEEL_PROPERTY(mass, GetMass, SetMass)
SORVI_WHEEL_PROPERTY(wheelDampingRate, GetWheelDampingRate, SetWheelDampingRate)
SORVI_WHEEL_PROPERTY(motorTorque, GetMotorTorque, SetMotorTorque)
SORVI_WHEEL_PROPERTY(brakeTorque, GetBrakeTorque, SetBrakeTorque)
SORVI_WHEEL_PROPERTY(steerAngle, GetSteerAngle, SetSteerAngle)
#undef SORVI_WHEEL_PROPERTY

bool WheelCollider_get_isGrounded(ScriptingObjectPtr self)
{
    WheelCollider* wheel = WheelColliderOf(self);
    // A missing wheel counts as not grounded.
    return wheel != nullptr && wheel->IsGrounded();
}

// Like GetSprungMass below, this value has a getter but no setter in the binding tables, so
// scripts can only read it.
float WheelCollider_get_rpm(ScriptingObjectPtr self)
{
    WheelCollider* wheel = WheelColliderOf(self);
    return wheel != nullptr ? wheel->GetRpm() : 0.0f;
}

float WheelCollider_get_sprungMass(ScriptingObjectPtr self)
{
    WheelCollider* wheel = WheelColliderOf(self);
    return wheel != nullptr ? wheel->GetSprungMass() : 0.0f;
}

// Writes the zero vector when there is no wheel, so the output is set in either case.
void WheelCollider_INTERNAL_get_center(ScriptingObjectPtr self, Vector3f* value)
{
    WheelCollider* wheel = WheelColliderOf(self);
    *value = wheel != nullptr ? wheel->GetCenter() : Vector3f();
}

void WheelCollider_INTERNAL_set_center(ScriptingObjectPtr self, const Vector3f* value)
{
    if (WheelCollider* wheel = WheelColliderOf(self))
        wheel->SetCenter(*value);
}

// Both outputs are given defaults before the wheel is looked up, so they hold a usable pose even
// without one. The rotation starts as the identity because a quaternion of four zeros is not a
// rotation.
void WheelCollider_GetWorldPose(ScriptingObjectPtr self, Vector3f* position, Quaternionf* rotation)
{
    *position = Vector3f();
    *rotation = Quaternionf::Identity();
    if (WheelCollider* wheel = WheelColliderOf(self))
        wheel->GetWorldPose(*position, *rotation);
}

// Hands the threshold and the two step counts to the wheel unchanged; no range check is made at
// this level.
void WheelCollider_ConfigureVehicleSubsteps(ScriptingObjectPtr self, float threshold, int32_t below, int32_t above)
{
    if (WheelCollider* wheel = WheelColliderOf(self))
        wheel->ConfigureVehicleSubsteps(threshold, below, above);
}
} // namespace

// Builds the managed hit object from the native record, in the same way as CreateScriptCollision:
// null if the class or the object is missing, otherwise an object with the fields that could be
// found.
ScriptingObjectPtr PhysicsScriptInterface::CreateControllerColliderHit(const ControllerColliderHitRecord& hit)
{
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    if (classes.controllerColliderHit == nullptr)
        return nullptr;
    ScriptingObjectPtr object = ScriptingObjectNew(classes.controllerColliderHit);
    if (object == nullptr)
        return nullptr;
    ScriptingClassPtr klass = classes.controllerColliderHit;
    // The record holds native pointers here, not instance IDs, and either may be null; a null one
    // is stored as a null reference.
    SetField(object, klass, "m_Controller", hit.controller != nullptr ? GetScriptingWrapper(hit.controller) : nullptr);
    SetField(object, klass, "m_Collider", hit.collider != nullptr ? GetScriptingWrapper(hit.collider) : nullptr);
    // Copies are needed for the same reason as in CreateScriptCollision: the record is const and
    // SetField wants a writable address.
    Vector3f point = hit.point, normal = hit.normal, direction = hit.moveDirection;
    float length = hit.moveLength;
    // The record supplies no value for this field, so each new hit starts with 0.
    int32_t push = 0;
    SetField(object, klass, "m_Point", &point);
    SetField(object, klass, "m_Normal", &normal);
    SetField(object, klass, "m_MoveDirection", &direction);
    SetField(object, klass, "m_MoveLength", &length);
    SetField(object, klass, "m_Push", &push);
    return object;
}

// Remembers the current interface and then puts this one in its place; the order matters, since
// afterwards the former interface could no longer be read. There is room for one predecessor only,
// so each call should be matched by RemovePhysicsScriptInterface.
void InstallPhysicsScriptInterface()
{
    s_Replaced = GetPhysicsInterface();
    SetPhysicsInterface(&s_Interface);
}

void RemovePhysicsScriptInterface()
{
    // The former interface is restored only if ours is still active. If another one has been set
    // in the meantime, it is left in place.
    if (GetPhysicsInterface() == &s_Interface)
        SetPhysicsInterface(s_Replaced);
    s_Replaced = nullptr;
    // The class table is released even when the interface was not ours to restore.
    ClearPhysicsScriptingClasses();
}

// Registers the bindings defined above from two parallel tables, then calls the functions that
// register the queries, joints, cloth and general colliders.
void RegisterPhysicsBindings()
{
    // Entry i here belongs to entry i of kFunctions: index 3, get_convex, goes with
    // MeshCollider_get_convex. Additions and removals must be made at the same position in both.
    // The closing null marks the end of the names and has no partner in the other table.
    static const char* const kNames[] = {
        "SorviEngine.ContactPoint::ColliderFromInstanceId",
        "SorviEngine.MeshCollider::get_sharedMesh",
        "SorviEngine.MeshCollider::set_sharedMesh",
        "SorviEngine.MeshCollider::get_convex",
        "SorviEngine.MeshCollider::set_convex",
        "SorviEngine.MeshCollider::get_inflateMesh",
        "SorviEngine.MeshCollider::set_inflateMesh",
        "SorviEngine.MeshCollider::get_skinWidth",
        "SorviEngine.MeshCollider::set_skinWidth",
        "SorviEngine.CharacterController::INTERNAL_Move",
        "SorviEngine.CharacterController::INTERNAL_SimpleMove",
        "SorviEngine.CharacterController::get_isGrounded",
        "SorviEngine.CharacterController::INTERNAL_get_collisionFlags",
        "SorviEngine.CharacterController::INTERNAL_get_velocity",
        "SorviEngine.CharacterController::INTERNAL_get_center",
        "SorviEngine.CharacterController::INTERNAL_set_center",
        "SorviEngine.CharacterController::get_radius",
        "SorviEngine.CharacterController::set_radius",
        "SorviEngine.CharacterController::get_height",
        "SorviEngine.CharacterController::set_height",
        "SorviEngine.CharacterController::get_slopeLimit",
        "SorviEngine.CharacterController::set_slopeLimit",
        "SorviEngine.CharacterController::get_stepOffset",
        "SorviEngine.CharacterController::set_stepOffset",
        "SorviEngine.CharacterController::get_skinWidth",
        "SorviEngine.CharacterController::set_skinWidth",
        "SorviEngine.CharacterController::get_minMoveDistance",
        "SorviEngine.CharacterController::set_minMoveDistance",
        "SorviEngine.CharacterController::get_detectCollisions",
        "SorviEngine.CharacterController::set_detectCollisions",
        "SorviEngine.CharacterController::get_enableOverlapRecovery",
        "SorviEngine.CharacterController::set_enableOverlapRecovery",
        "SorviEngine.TerrainCollider::get_terrainData",
        "SorviEngine.TerrainCollider::set_terrainData",
        "SorviEngine.WheelCollider::get_radius",
        "SorviEngine.WheelCollider::set_radius",
        "SorviEngine.WheelCollider::get_suspensionDistance",
        "SorviEngine.WheelCollider::set_suspensionDistance",
        "SorviEngine.WheelCollider::get_forceAppPointDistance",
        "SorviEngine.WheelCollider::set_forceAppPointDistance",
        "SorviEngine.WheelCollider::get_mass",
        "SorviEngine.WheelCollider::set_mass",
        "SorviEngine.WheelCollider::get_wheelDampingRate",
        "SorviEngine.WheelCollider::set_wheelDampingRate",
        "SorviEngine.WheelCollider::get_motorTorque",
        "SorviEngine.WheelCollider::set_motorTorque",
        "SorviEngine.WheelCollider::get_brakeTorque",
        "SorviEngine.WheelCollider::set_brakeTorque",
        "SorviEngine.WheelCollider::get_steerAngle",
        "SorviEngine.WheelCollider::set_steerAngle",
        "SorviEngine.WheelCollider::get_isGrounded",
        "SorviEngine.WheelCollider::get_rpm",
        "SorviEngine.WheelCollider::get_sprungMass",
        "SorviEngine.WheelCollider::INTERNAL_get_center",
        "SorviEngine.WheelCollider::INTERNAL_set_center",
        "SorviEngine.WheelCollider::GetWorldPose",
        "SorviEngine.WheelCollider::ConfigureVehicleSubsteps",
        nullptr,
    };
    // The casts drop the signatures, so the compiler cannot notice a swapped pair or a parameter
    // list that differs from the managed declaration. An error of that kind would show only when a
    // script makes the call.
    static const void* const kFunctions[] = {
        reinterpret_cast<const void*>(&ContactPoint_ColliderFromInstanceId),
        reinterpret_cast<const void*>(&MeshCollider_get_sharedMesh),
        reinterpret_cast<const void*>(&MeshCollider_set_sharedMesh),
        reinterpret_cast<const void*>(&MeshCollider_get_convex),
        reinterpret_cast<const void*>(&MeshCollider_set_convex),
        reinterpret_cast<const void*>(&MeshCollider_get_inflateMesh),
        reinterpret_cast<const void*>(&MeshCollider_set_inflateMesh),
        reinterpret_cast<const void*>(&MeshCollider_get_skinWidth),
        reinterpret_cast<const void*>(&MeshCollider_set_skinWidth),
        reinterpret_cast<const void*>(&CharacterController_INTERNAL_Move),
        reinterpret_cast<const void*>(&CharacterController_INTERNAL_SimpleMove),
        reinterpret_cast<const void*>(&CharacterController_get_isGrounded),
        reinterpret_cast<const void*>(&CharacterController_INTERNAL_get_collisionFlags),
        reinterpret_cast<const void*>(&CharacterController_INTERNAL_get_velocity),
        reinterpret_cast<const void*>(&CharacterController_INTERNAL_get_center),
        reinterpret_cast<const void*>(&CharacterController_INTERNAL_set_center),
        reinterpret_cast<const void*>(&CharacterController_get_radius),
        reinterpret_cast<const void*>(&CharacterController_set_radius),
        reinterpret_cast<const void*>(&CharacterController_get_height),
        reinterpret_cast<const void*>(&CharacterController_set_height),
        reinterpret_cast<const void*>(&CharacterController_get_slopeLimit),
        reinterpret_cast<const void*>(&CharacterController_set_slopeLimit),
        reinterpret_cast<const void*>(&CharacterController_get_stepOffset),
        reinterpret_cast<const void*>(&CharacterController_set_stepOffset),
        reinterpret_cast<const void*>(&CharacterController_get_skinWidth),
        reinterpret_cast<const void*>(&CharacterController_set_skinWidth),
        reinterpret_cast<const void*>(&CharacterController_get_minMoveDistance),
        reinterpret_cast<const void*>(&CharacterController_set_minMoveDistance),
        reinterpret_cast<const void*>(&CharacterController_get_detectCollisions),
        reinterpret_cast<const void*>(&CharacterController_set_detectCollisions),
        reinterpret_cast<const void*>(&CharacterController_get_enableOverlapRecovery),
        reinterpret_cast<const void*>(&CharacterController_set_enableOverlapRecovery),
        reinterpret_cast<const void*>(&TerrainCollider_get_terrainData),
        reinterpret_cast<const void*>(&TerrainCollider_set_terrainData),
        reinterpret_cast<const void*>(&WheelCollider_get_radius),
        reinterpret_cast<const void*>(&WheelCollider_set_radius),
        reinterpret_cast<const void*>(&WheelCollider_get_suspensionDistance),
        reinterpret_cast<const void*>(&WheelCollider_set_suspensionDistance),
        reinterpret_cast<const void*>(&WheelCollider_get_forceAppPointDistance),
        reinterpret_cast<const void*>(&WheelCollider_set_forceAppPointDistance),
        reinterpret_cast<const void*>(&WheelCollider_get_mass),
        reinterpret_cast<const void*>(&WheelCollider_set_mass),
        reinterpret_cast<const void*>(&WheelCollider_get_wheelDampingRate),
        reinterpret_cast<const void*>(&WheelCollider_set_wheelDampingRate),
        reinterpret_cast<const void*>(&WheelCollider_get_motorTorque),
        reinterpret_cast<const void*>(&WheelCollider_set_motorTorque),
        reinterpret_cast<const void*>(&WheelCollider_get_brakeTorque),
        reinterpret_cast<const void*>(&WheelCollider_set_brakeTorque),
        reinterpret_cast<const void*>(&WheelCollider_get_steerAngle),
        reinterpret_cast<const void*>(&WheelCollider_set_steerAngle),
        reinterpret_cast<const void*>(&WheelCollider_get_isGrounded),
        reinterpret_cast<const void*>(&WheelCollider_get_rpm),
        reinterpret_cast<const void*>(&WheelCollider_get_sprungMass),
        reinterpret_cast<const void*>(&WheelCollider_INTERNAL_get_center),
        reinterpret_cast<const void*>(&WheelCollider_INTERNAL_set_center),
        reinterpret_cast<const void*>(&WheelCollider_GetWorldPose),
        reinterpret_cast<const void*>(&WheelCollider_ConfigureVehicleSubsteps),
    };
    // Both tables are static, so their storage remains valid after this function returns.
    RegisterBindingTable(kNames, kFunctions);
    RegisterPhysicsQueryBindings();
    RegisterJointBindings();
    RegisterClothBindings();
    RegisterColliderBindings();
}
