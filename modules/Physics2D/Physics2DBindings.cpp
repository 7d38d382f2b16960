#include "modules/Physics2D/Physics2DBindings.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Runtime/Mono/Bindings/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DContacts.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
Collider2D* ColliderOf(ScriptingObjectPtr wrapper)
{
    return wrapper != nullptr ? ObjectCast<Collider2D>(ScriptingObjectGetNativeObject(wrapper)) : nullptr;
}

Physics2DContactListener* Listener()
{
    Physics2DWorld* world = GetPhysics2DWorld();
    return world != nullptr ? &world->GetContactListener() : nullptr;
}

void SetField(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name, void* value)
{
    if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name))
        ScriptingFieldSetValue(object, field, value);
}

// ---- SorviEngine.Physics2D ---------------------------------------------------

void Physics2D_IgnoreCollision(ScriptingObjectPtr collider1, ScriptingObjectPtr collider2, bool ignore)
{
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->IgnoreCollision(ColliderOf(collider1), ColliderOf(collider2), ignore);
}

bool Physics2D_GetIgnoreCollision(ScriptingObjectPtr collider1, ScriptingObjectPtr collider2)
{
    const Physics2DManager* manager = GetPhysics2DManager();
    return manager != nullptr && manager->GetIgnoreCollision(ColliderOf(collider1), ColliderOf(collider2));
}

bool Physics2D_IsTouching(ScriptingObjectPtr collider1, ScriptingObjectPtr collider2)
{
    Collider2D* a = ColliderOf(collider1);
    Collider2D* b = ColliderOf(collider2);
    Physics2DContactListener* listener = Listener();
    return a != nullptr && b != nullptr && listener != nullptr && listener->IsTouching(*a, *b);
}

bool Physics2D_IsTouchingLayers(ScriptingObjectPtr collider, int32_t layerMask)
{
    Collider2D* a = ColliderOf(collider);
    Physics2DContactListener* listener = Listener();
    return a != nullptr && listener != nullptr && listener->IsTouchingLayers(*a, layerMask);
}

// The collider gizmo settings; their defaults without a settings manager.

#define SORVI_PHYSICS2D_GIZMO(property, Type, Name, initial)                                                           \
    Type Physics2D_get_##property()                                                                                    \
    {                                                                                                                  \
        const Physics2DSettings* settings = GetPhysics2DSettings();                                                    \
        return settings != nullptr ? settings->Get##Name() : initial;                                                  \
    }                                                                                                                  \
    void Physics2D_set_##property(Type value)                                                                          \
    {                                                                                                                  \
        if (Physics2DSettings* settings = GetPhysics2DSettings())                                                      \
            settings->Set##Name(value);                                                                                \
    }
#define SORVI_PHYSICS2D_GIZMO_COLOR(property, Type, Name, initial)                                                     \
    void Physics2D_INTERNAL_get_##property(Type* value)                                                                \
    {                                                                                                                  \
        const Physics2DSettings* settings = GetPhysics2DSettings();                                                    \
        *value = settings != nullptr ? settings->Get##Name() : initial;                                                \
    }                                                                                                                  \
    void Physics2D_INTERNAL_set_##property(const Type* value)                                                          \
    {                                                                                                                  \
        if (Physics2DSettings* settings = GetPhysics2DSettings())                                                      \
            settings->Set##Name(*value);                                                                               \
    }
#include "Runtime/Physics2D/Physics2DGizmoSettings.def"
#undef SORVI_PHYSICS2D_GIZMO_COLOR
#undef SORVI_PHYSICS2D_GIZMO

// ---- SorviEngine.Physics2D settings ------------------------------------------

// The solver's tuning floats by their script names; each setter clamps.
#define SORVI_PHYSICS2D_TUNINGS(X)                                                                                     \
    X(velocityThreshold, kVelocityThreshold)                                                                           \
    X(maxLinearCorrection, kMaxLinearCorrection)                                                                       \
    X(maxAngularCorrection, kMaxAngularCorrection)                                                                     \
    X(maxTranslationSpeed, kMaxTranslationSpeed)                                                                       \
    X(maxRotationSpeed, kMaxRotationSpeed)                                                                             \
    X(minPenetrationForPenalty, kMinPenetrationForPenalty)                                                             \
    X(baumgarteScale, kBaumgarteScale)                                                                                 \
    X(baumgarteTOIScale, kBaumgarteTOIScale)                                                                           \
    X(timeToSleep, kTimeToSleep)                                                                                       \
    X(linearSleepTolerance, kLinearSleepTolerance)                                                                     \
    X(angularSleepTolerance, kAngularSleepTolerance)

#define SORVI_PHYSICS2D_TUNING(property, which)                                                                        \
    float Physics2D_get_##property()                                                                                   \
    {                                                                                                                  \
        const Physics2DSettings* settings = GetPhysics2DSettings();                                                    \
        return settings != nullptr ? settings->GetTuning(Physics2DSettings::which) : 0.0f;                             \
    }                                                                                                                  \
    void Physics2D_set_##property(float value)                                                                         \
    {                                                                                                                  \
        if (Physics2DSettings* settings = GetPhysics2DSettings())                                                      \
            settings->SetTuning(Physics2DSettings::which, value);                                                      \
    }
SORVI_PHYSICS2D_TUNINGS(SORVI_PHYSICS2D_TUNING)
#undef SORVI_PHYSICS2D_TUNING

// The other settings, read and written through the settings object.
#define SORVI_PHYSICS2D_SETTINGS(X)                                                                                    \
    X(velocityIterations, int32_t, GetVelocityIterations, SetVelocityIterations)                                       \
    X(positionIterations, int32_t, GetPositionIterations, SetPositionIterations)                                       \
    X(queriesHitTriggers, bool, GetQueriesHitTriggers, SetQueriesHitTriggers)                                          \
    X(queriesStartInColliders, bool, GetQueriesStartInColliders, SetQueriesStartInColliders)                           \
    X(changeStopsCallbacks, bool, GetChangeStopsCallbacks, SetChangeStopsCallbacks)                                    \
    X(contactArrowScale, float, GetContactArrowScale, SetContactArrowScale)

#define SORVI_PHYSICS2D_SETTING(property, Type, Getter, Setter)                                                        \
    Type Physics2D_get_##property()                                                                                    \
    {                                                                                                                  \
        const Physics2DSettings* settings = GetPhysics2DSettings();                                                    \
        return settings != nullptr ? Type(settings->Getter()) : Type();                                                \
    }                                                                                                                  \
    void Physics2D_set_##property(Type value)                                                                          \
    {                                                                                                                  \
        if (Physics2DSettings* settings = GetPhysics2DSettings())                                                      \
            settings->Setter(value);                                                                                   \
    }
SORVI_PHYSICS2D_SETTINGS(SORVI_PHYSICS2D_SETTING)
#undef SORVI_PHYSICS2D_SETTING

void Physics2D_INTERNAL_get_gravity(Vector2f* value)
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    *value = settings != nullptr ? settings->GetGravity() : Vector2f();
}

void Physics2D_INTERNAL_set_gravity(const Vector2f* value)
{
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->SetGravity(*value);
}

// The layer matrix: the settings object refuses layers outside 0 to 31.
void Physics2D_IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore)
{
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->IgnoreLayerCollision(layer1, layer2, ignore);
}

bool Physics2D_GetIgnoreLayerCollision(int32_t layer1, int32_t layer2)
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings != nullptr && settings->GetIgnoreLayerCollision(layer1, layer2);
}

void Physics2D_SetLayerCollisionMask(int32_t layer, int32_t mask)
{
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->SetLayerCollisionMask(layer, uint32_t(mask));
}

int32_t Physics2D_GetLayerCollisionMask(int32_t layer)
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings != nullptr ? int32_t(settings->GetLayerCollisionMask(layer)) : 0;
}

// ---- SorviEngine.Collider2D and SorviEngine.Rigidbody2D --------------------

Rigidbody2D* RigidbodyOf(ScriptingObjectPtr wrapper)
{
    return wrapper != nullptr ? ObjectCast<Rigidbody2D>(ScriptingObjectGetNativeObject(wrapper)) : nullptr;
}

bool Collider2D_IsTouching(ScriptingObjectPtr self, ScriptingObjectPtr collider)
{
    const Collider2D* own = ColliderOf(self);
    return own != nullptr && own->IsTouching(ColliderOf(collider));
}

bool Collider2D_IsTouchingLayers(ScriptingObjectPtr self, int32_t layerMask)
{
    const Collider2D* own = ColliderOf(self);
    return own != nullptr && own->IsTouchingLayers(layerMask);
}

bool Rigidbody2D_IsTouching(ScriptingObjectPtr self, ScriptingObjectPtr collider)
{
    const Rigidbody2D* own = RigidbodyOf(self);
    return own != nullptr && own->IsTouching(ColliderOf(collider));
}

bool Rigidbody2D_IsTouchingLayers(ScriptingObjectPtr self, int32_t layerMask)
{
    const Rigidbody2D* own = RigidbodyOf(self);
    return own != nullptr && own->IsTouchingLayers(layerMask);
}

// The wrapper of a live object of the instance id, or null; the managed
// Collision2D reads its colliders and rigidbodies through it.
ScriptingObjectPtr Physics2D_GetObjectFromInstanceID(int32_t instanceID)
{
    Object* object = instanceID != 0 ? Object::FindByInstanceID(instanceID) : nullptr;
    return object != nullptr ? GetScriptingWrapper(object) : nullptr;
}

// ---- The effectors' properties ----------------------------------------------

constexpr float kBound = 1000000.0f;
constexpr float kAngleBound = 359.9999f;

void StoreClamped(float& field, float value, float low, float high)
{
    if (!std::isnan(value))
        field = std::clamp(value, low, high);
}

template <class T> T* ComponentOf(ScriptingObjectPtr self)
{
    T* component = self != nullptr ? ObjectCast<T>(ScriptingObjectGetNativeObject(self)) : nullptr;
    if (component == nullptr)
        RaiseNullReferenceException();
    return component;
}

#define SORVI_EFFECTOR_READ_ONLY(Class, property, Type, getter)                                                        \
    Type Class##_get_##property(ScriptingObjectPtr self)                                                               \
    {                                                                                                                  \
        Class* e = ComponentOf<Class>(self);                                                                           \
        return e != nullptr ? Type(getter) : Type();                                                                   \
    }
#define SORVI_EFFECTOR_PROPERTY(Class, property, Type, getter, setter)                                                 \
    SORVI_EFFECTOR_READ_ONLY(Class, property, Type, getter)                                                            \
    void Class##_set_##property(ScriptingObjectPtr self, Type v)                                                       \
    {                                                                                                                  \
        if (Class* e = ComponentOf<Class>(self))                                                                       \
            setter;                                                                                                    \
    }
#include "modules/Physics2D/EffectorProperties.def"
#undef SORVI_EFFECTOR_PROPERTY
#undef SORVI_EFFECTOR_READ_ONLY

const char* const kNames[] = {
#define SORVI_PHYSICS2D_PAIR_NAMES(property, ...)                                                                      \
    "SorviEngine.Physics2D::get_" #property, "SorviEngine.Physics2D::set_" #property,
    SORVI_PHYSICS2D_SETTINGS(SORVI_PHYSICS2D_PAIR_NAMES) SORVI_PHYSICS2D_TUNINGS(SORVI_PHYSICS2D_PAIR_NAMES)
#undef SORVI_PHYSICS2D_PAIR_NAMES
        "SorviEngine.Physics2D::INTERNAL_get_gravity",
    "SorviEngine.Physics2D::INTERNAL_set_gravity",
    "SorviEngine.Physics2D::IgnoreLayerCollision",
    "SorviEngine.Physics2D::GetIgnoreLayerCollision",
    "SorviEngine.Physics2D::SetLayerCollisionMask",
    "SorviEngine.Physics2D::GetLayerCollisionMask",
    "SorviEngine.Physics2D::IgnoreCollision",
    "SorviEngine.Physics2D::GetIgnoreCollision",
    "SorviEngine.Physics2D::IsTouching",
    "SorviEngine.Physics2D::IsTouchingLayers",
    "SorviEngine.Physics2D::GetObjectFromInstanceID",
    "SorviEngine.Collider2D::IsTouching",
    "SorviEngine.Collider2D::IsTouchingLayers",
    "SorviEngine.Rigidbody2D::IsTouching",
    "SorviEngine.Rigidbody2D::IsTouchingLayers",
#define SORVI_PHYSICS2D_GIZMO(property, Type, Name, initial)                                                           \
    "SorviEngine.Physics2D::get_" #property, "SorviEngine.Physics2D::set_" #property,
#define SORVI_PHYSICS2D_GIZMO_COLOR(property, Type, Name, initial)                                                     \
    "SorviEngine.Physics2D::INTERNAL_get_" #property, "SorviEngine.Physics2D::INTERNAL_set_" #property,
#include "Runtime/Physics2D/Physics2DGizmoSettings.def"
#undef SORVI_PHYSICS2D_GIZMO_COLOR
#undef SORVI_PHYSICS2D_GIZMO
#define SORVI_EFFECTOR_READ_ONLY(Class, property, Type, getter) "SorviEngine." #Class "::get_" #property,
#define SORVI_EFFECTOR_PROPERTY(Class, property, Type, getter, setter)                                                 \
    SORVI_EFFECTOR_READ_ONLY(Class, property, Type, getter) "SorviEngine." #Class "::set_" #property,
#include "modules/Physics2D/EffectorProperties.def"
#undef SORVI_EFFECTOR_PROPERTY
#undef SORVI_EFFECTOR_READ_ONLY
    nullptr,
};
const void* const kFunctions[] = {
#define SORVI_PHYSICS2D_PAIR_FUNCTIONS(property, ...)                                                                  \
    reinterpret_cast<const void*>(&Physics2D_get_##property), reinterpret_cast<const void*>(&Physics2D_set_##property),
    SORVI_PHYSICS2D_SETTINGS(SORVI_PHYSICS2D_PAIR_FUNCTIONS) SORVI_PHYSICS2D_TUNINGS(SORVI_PHYSICS2D_PAIR_FUNCTIONS)
#undef SORVI_PHYSICS2D_PAIR_FUNCTIONS
        reinterpret_cast<const void*>(&Physics2D_INTERNAL_get_gravity),
    reinterpret_cast<const void*>(&Physics2D_INTERNAL_set_gravity),
    reinterpret_cast<const void*>(&Physics2D_IgnoreLayerCollision),
    reinterpret_cast<const void*>(&Physics2D_GetIgnoreLayerCollision),
    reinterpret_cast<const void*>(&Physics2D_SetLayerCollisionMask),
    reinterpret_cast<const void*>(&Physics2D_GetLayerCollisionMask),
    reinterpret_cast<const void*>(&Physics2D_IgnoreCollision),
    reinterpret_cast<const void*>(&Physics2D_GetIgnoreCollision),
    reinterpret_cast<const void*>(&Physics2D_IsTouching),
    reinterpret_cast<const void*>(&Physics2D_IsTouchingLayers),
    reinterpret_cast<const void*>(&Physics2D_GetObjectFromInstanceID),
    reinterpret_cast<const void*>(&Collider2D_IsTouching),
    reinterpret_cast<const void*>(&Collider2D_IsTouchingLayers),
    reinterpret_cast<const void*>(&Rigidbody2D_IsTouching),
    reinterpret_cast<const void*>(&Rigidbody2D_IsTouchingLayers),
#define SORVI_PHYSICS2D_GIZMO(property, Type, Name, initial)                                                           \
    reinterpret_cast<const void*>(&Physics2D_get_##property), reinterpret_cast<const void*>(&Physics2D_set_##property),
#define SORVI_PHYSICS2D_GIZMO_COLOR(property, Type, Name, initial)                                                     \
    reinterpret_cast<const void*>(&Physics2D_INTERNAL_get_##property),                                                 \
        reinterpret_cast<const void*>(&Physics2D_INTERNAL_set_##property),
#include "Runtime/Physics2D/Physics2DGizmoSettings.def"
#undef SORVI_PHYSICS2D_GIZMO_COLOR
#undef SORVI_PHYSICS2D_GIZMO
#define SORVI_EFFECTOR_READ_ONLY(Class, property, Type, getter) reinterpret_cast<const void*>(&Class##_get_##property),
#define SORVI_EFFECTOR_PROPERTY(Class, property, Type, getter, setter)                                                 \
    SORVI_EFFECTOR_READ_ONLY(Class, property, Type, getter) reinterpret_cast<const void*>(&Class##_set_##property),
#include "modules/Physics2D/EffectorProperties.def"
#undef SORVI_EFFECTOR_PROPERTY
#undef SORVI_EFFECTOR_READ_ONLY
    nullptr,
};
static_assert(std::size(kNames) == std::size(kFunctions));
} // namespace

ScriptingObjectPtr Physics2DScriptObjects::CreateCollision2D(const Collision2DData& data)
{
    ScriptingClassPtr klass = EngineClass("SorviEngine", "Collision2D");
    ScriptingClassPtr contactClass = EngineClass("SorviEngine", "ContactPoint2D");
    if (klass == nullptr || contactClass == nullptr)
        return nullptr;
    ScriptingObjectPtr collision = ScriptingObjectNew(klass);
    if (collision == nullptr)
        return nullptr;
    Collision2DData fields = data;
    int32_t enabled = data.enabled ? 1 : 0;
    SetField(collision, klass, "m_Collider", &fields.otherCollider);
    SetField(collision, klass, "m_OtherCollider", &fields.collider);
    SetField(collision, klass, "m_Rigidbody", &fields.otherRigidbody);
    SetField(collision, klass, "m_OtherRigidbody", &fields.rigidbody);
    SetField(collision, klass, "m_RelativeVelocity", &fields.relativeVelocity);
    SetField(collision, klass, "m_Enabled", &enabled);
    if (ScriptingClassArrayElementSize(contactClass) == static_cast<int>(sizeof(Collision2DContact)))
    {
        ScriptingArrayPtr contacts = NewScriptingValueArray(contactClass, data.contacts.data(), data.contacts.size());
        // A reference field takes the reference itself (the runtime stores
        // the value it is given for object types).
        SetField(collision, klass, "m_Contacts", contacts);
    }
    return collision;
}

Physics2DScriptObjects& GetPhysics2DScriptObjects()
{
    static Physics2DScriptObjects objects;
    return objects;
}

void RegisterPhysics2DBindings()
{
    RegisterBindingTable(kNames, kFunctions);
}

const char* const* GetPhysics2DBindingNames()
{
    return kNames;
}
