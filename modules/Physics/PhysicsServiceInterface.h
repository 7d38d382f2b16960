#pragma once

#include <vector>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Physics3D/Components/PhysicsModuleInterface.h"

#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "modules/Physics/PhysicsServiceOperations.h"

struct ScriptCollision;
struct PhysicsRaycastHit;

// The native component of a binding's managed object; null (with the
// null-reference exception raised) when either is missing or of another class.
template <class T> T* NativeComponentOf(ScriptingObjectPtr self)
{
    T* component = self != nullptr ? ObjectCast<T>(ScriptingObjectGetNativeObject(self)) : nullptr;
    if (component == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    return component;
}

// A managed field's offset inside an unboxed value of its class (0 when the
// class has no such field).
inline uint32_t ManagedValueFieldOffset(ScriptingClassPtr klass, const char* name)
{
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name);
    return field != nullptr ? uint32_t(ScriptingFieldGetOffset(field) - ScriptingObjectHeaderSize()) : 0u;
}

class CapsuleCollider;
class Collider;
class Mesh;

// The 3D physics service other modules reach through GetPhysicsInterface:
// the 3D module's operations, the script's Collision built from a contact
// record (its ContactPoint array laid out as the managed struct says), and
// the world-space description of a collider's shape.
class PhysicsServiceInterface final : public PhysicsModuleInterface
{
public:
    ScriptingObjectPtr ConvertCollisionToScripting(const Collision& collision) override;
    ScriptingObjectPtr CreateControllerColliderHit(const ControllerColliderHitRecord& hit) override;
    // Fills the description of a mesh, box, sphere or capsule collider;
    // false for any other object.
    static bool DescribeColliderShape(Object* collider, ColliderShapeDescription& description);
    // The service's operations in slot order (PhysicsServiceOperations.def).
    const PhysicsServiceOperation* GetOperations() const { return m_Operations; }

private:
    const PhysicsServiceOperation* m_Operations = GetPhysicsServiceOperations();
};

// The object as a CapsuleCollider, or null for any other object.
CapsuleCollider* CapsuleColliderCast(Object* object);

// The managed classes the module fills, looked up in the engine assembly on
// first use and forgotten before each domain unload.
struct PhysicsScriptingClasses
{
    ScriptingClassPtr collision = nullptr;
    ScriptingClassPtr contactPoint = nullptr;
    ScriptingClassPtr controllerColliderHit = nullptr;
    ScriptingMethodPtr raycast = nullptr;
    ScriptingMethodPtr raycastAll = nullptr;
    ScriptingClassPtr raycastHit = nullptr;
    ScriptingClassPtr collider = nullptr;
};
const PhysicsScriptingClasses& GetPhysicsScriptingClasses();

// The script's Collision of an already converted record; null without the
// managed classes.
ScriptingObjectPtr CreateScriptCollision(const ScriptCollision& collision);

// The module's steps: install its service object (allocated under the
// physics label, in the place of the 3D module's own), free it and install
// null, and register its bindings.
void InstallPhysicsServiceInterface();
void RemovePhysicsServiceInterface();
void RegisterPhysicsBindings();
// The module's one table (PhysicsBindings.def), null-terminated, in
// registration order.
const char* const* GetPhysicsBindingNames();
// The cloth's table (ClothBindings.cpp), the wheel's (WheelColliderBindings.cpp)
// and the terrain collider's (PhysicsServiceInterface.cpp), each with its
// names in registration order.
void RegisterClothBindings();
const char* const* GetClothBindingNames();
void RegisterWheelColliderBindings();
const char* const* GetWheelColliderBindingNames();
void RegisterTerrainColliderBindings();

// What the query bindings share with the body and collider bindings
// (PhysicsQueryBindings.cpp): the unit direction of a long enough direction;
// a managed RaycastHit array of the hits; a single hit run into the script's
// out argument (its collider cleared first, converted on a hit); and the
// clearing alone.
bool UnitQueryDirection(const Vector3f& direction, Vector3f& unit);
ScriptingArrayPtr ConvertRaycastHits(const std::vector<PhysicsRaycastHit>& hits);
bool ScriptHitFromQuery(void* out, bool (*run)(PhysicsRaycastHit& hit, void* context), void* context);
void ClearScriptHitCollider(void* out);
