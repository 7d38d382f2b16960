// The native side of the script Collider's own members: its trigger flag,
// enabled state, attached body and world bounds.

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Mono/Bindings/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Physics3D/PhysicsClasses.h"
#include "modules/Physics/PhysicsScriptInterface.h"

namespace
{
Collider* ColliderOf(ScriptingObjectPtr self)
{
    return NativeComponentOf<Collider>(self);
}

bool Collider_get_enabled(ScriptingObjectPtr self)
{
    const Collider* collider = ColliderOf(self);
    return collider != nullptr && collider->GetEnabled();
}

void Collider_set_enabled(ScriptingObjectPtr self, bool enabled)
{
    if (Collider* collider = ColliderOf(self))
        collider->SetEnabled(enabled);
}

bool Collider_get_isTrigger(ScriptingObjectPtr self)
{
    const Collider* collider = ColliderOf(self);
    return collider != nullptr && collider->GetIsTrigger();
}

void Collider_set_isTrigger(ScriptingObjectPtr self, bool trigger)
{
    if (Collider* collider = ColliderOf(self))
        collider->SetIsTrigger(trigger);
}

ScriptingObjectPtr Collider_get_attachedRigidbody(ScriptingObjectPtr self)
{
    const Collider* collider = ColliderOf(self);
    Rigidbody* body = collider != nullptr ? collider->GetAttachedRigidbody() : nullptr;
    return body != nullptr ? GetScriptingWrapper(body) : nullptr;
}

void Collider_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* value)
{
    const Collider* collider = ColliderOf(self);
    *value = collider != nullptr ? collider->GetBounds() : AABB();
}
} // namespace

void RegisterColliderBindings()
{
    static const char* const kNames[] = {
        "SorviEngine.Collider::get_enabled",
        "SorviEngine.Collider::set_enabled",
        "SorviEngine.Collider::get_isTrigger",
        "SorviEngine.Collider::set_isTrigger",
        "SorviEngine.Collider::get_attachedRigidbody",
        "SorviEngine.Collider::INTERNAL_get_bounds",
        nullptr,
    };
    static const void* const kFunctions[] = {
        reinterpret_cast<const void*>(&Collider_get_enabled),
        reinterpret_cast<const void*>(&Collider_set_enabled),
        reinterpret_cast<const void*>(&Collider_get_isTrigger),
        reinterpret_cast<const void*>(&Collider_set_isTrigger),
        reinterpret_cast<const void*>(&Collider_get_attachedRigidbody),
        reinterpret_cast<const void*>(&Collider_INTERNAL_get_bounds),
    };
    RegisterBindingTable(kNames, kFunctions);
}
