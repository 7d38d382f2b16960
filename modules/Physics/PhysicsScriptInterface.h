#pragma once

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Foundation/Utilities/ModuleInterfaces.h"

#include "Runtime/Mono/Bindings/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"

struct ScriptCollision;

// The native component of a binding's managed object; null (with the
// null-reference exception raised) when either is missing or of another class.
template <class T> T* NativeComponentOf(ScriptingObjectPtr self)
{
    T* component = self != nullptr ? ObjectCast<T>(ScriptingObjectGetNativeObject(self)) : nullptr;
    if (component == nullptr)
        RaiseNullReferenceException();
    return component;
}

// A managed field's offset inside an unboxed value of its class (0 when the
// class has no such field).
inline uint32_t ManagedValueFieldOffset(ScriptingClassPtr klass, const char* name)
{
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name);
    return field != nullptr ? uint32_t(ScriptingFieldGetOffset(field) - ScriptingObjectHeaderSize()) : 0u;
}

// The physics script module's object of the physics interface: the 3D
// module's operations, and the script's Collision built from a contact
// record (its ContactPoint array laid out as the managed struct says).
class PhysicsScriptInterface final : public PhysicsInterface
{
public:
    ScriptingObjectPtr ConvertCollisionToScripting(const Collision& collision) override;
    ScriptingObjectPtr CreateControllerColliderHit(const ControllerColliderHitRecord& hit) override;
};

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

// The module's steps: install its interface object (after the 3D module's),
// take it away, and register its bindings.
void InstallPhysicsScriptInterface();
void RemovePhysicsScriptInterface();
void RegisterPhysicsBindings();
// The bindings of SorviEngine.Physics and RaycastHit (PhysicsQueryBindings.cpp)
// and of the joints (JointBindings.cpp), registered with the module's others.
void RegisterPhysicsQueryBindings();
void RegisterJointBindings();
// The cloth's members (ClothBindings.cpp).
void RegisterClothBindings();
// The script Collider's own members (ColliderBindings.cpp).
void RegisterColliderBindings();
