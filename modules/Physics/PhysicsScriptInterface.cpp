#include "modules/Physics/PhysicsScriptInterface.h"

#include <cstring>

#include "Runtime/Mono/Bindings/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Physics3D/PhysicsClasses.h"
#include "Runtime/Physics3D/PhysicsReports.h"

namespace
{
constexpr const char* kEngineAssembly = "SorviEngine.dll";

PhysicsScriptingClasses* s_Classes = nullptr;
bool s_CacheCallbacksRegistered = false;

void FillPhysicsScriptingClasses()
{
    if (s_Classes == nullptr)
        s_Classes = new PhysicsScriptingClasses();
    s_Classes->collision = GetScriptingTypeChecked(kEngineAssembly, "SorviEngine", "Collision");
    s_Classes->contactPoint = GetScriptingType(kEngineAssembly, "SorviEngine", "ContactPoint");
}

void ClearPhysicsScriptingClasses()
{
    delete s_Classes;
    s_Classes = nullptr;
}

// Writes a value into the field of a managed object by the runtime's offsets.
bool SetField(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name, void* value)
{
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name);
    if (field == nullptr)
        return false;
    ScriptingFieldSetValue(object, field, value);
    return true;
}

// Copies bytes into a field of a value-type element stored without a header.
void SetElementField(void* element, ScriptingClassPtr klass, const char* name, const void* value, size_t size)
{
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name);
    if (field == nullptr)
        return;
    const size_t offset = ScriptingFieldGetOffset(field) - ScriptingObjectHeaderSize();
    std::memcpy(static_cast<char*>(element) + offset, value, size);
}

ScriptingArrayPtr CreateContactArray(const ScriptCollision& collision, ScriptingClassPtr contactClass)
{
    ScriptingArrayPtr array = ScriptingArrayNew(contactClass, collision.contacts.size());
    if (array == nullptr)
        return nullptr;
    const int elementSize = ScriptingClassArrayElementSize(contactClass);
    for (size_t i = 0; i < collision.contacts.size(); ++i)
    {
        const ScriptContactPoint& contact = collision.contacts[i];
        void* element = ScriptingArrayElementPtr(array, i, elementSize);
        SetElementField(element, contactClass, "m_Point", &contact.point, sizeof(contact.point));
        SetElementField(element, contactClass, "m_Normal", &contact.normal, sizeof(contact.normal));
        SetElementField(element, contactClass, "m_ThisColliderInstanceID", &contact.thisColliderId, 4);
        SetElementField(element, contactClass, "m_OtherColliderInstanceID", &contact.otherColliderId, 4);
        SetElementField(element, contactClass, "m_Separation", &contact.separation, 4);
    }
    return array;
}
} // namespace

const PhysicsScriptingClasses& GetPhysicsScriptingClasses()
{
    if (s_Classes == nullptr)
    {
        FillPhysicsScriptingClasses();
        if (!s_CacheCallbacksRegistered)
        {
            s_CacheCallbacksRegistered = true;
            RegisterScriptingClassCacheCallbacks(&FillPhysicsScriptingClasses, &ClearPhysicsScriptingClasses);
        }
    }
    return *s_Classes;
}

ScriptingObjectPtr CreateScriptCollision(const ScriptCollision& collision)
{
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    if (classes.collision == nullptr || classes.contactPoint == nullptr)
        return nullptr;
    ScriptingObjectPtr object = ScriptingObjectNew(classes.collision);
    if (object == nullptr)
        return nullptr;
    Vector3f impulse = collision.impulse;
    Vector3f relativeVelocity = collision.relativeVelocity;
    SetField(object, classes.collision, "m_Impulse", &impulse);
    SetField(object, classes.collision, "m_RelativeVelocity", &relativeVelocity);
    ScriptingObjectPtr rigidbody = PPtrToScriptingWrapper(collision.rigidbodyId);
    ScriptingObjectPtr collider = PPtrToScriptingWrapper(collision.colliderId);
    SetField(object, classes.collision, "m_Rigidbody", rigidbody);
    SetField(object, classes.collision, "m_Collider", collider);
    ScriptingArrayPtr contacts = CreateContactArray(collision, classes.contactPoint);
    SetField(object, classes.collision, "m_Contacts", contacts);
    return object;
}

ScriptingObjectPtr PhysicsScriptInterface::ConvertCollisionToScripting(const Collision& collision)
{
    return CreateScriptCollision(ConvertCollisionForScript(collision));
}

namespace
{
PhysicsScriptInterface s_Interface;
PhysicsInterface* s_Replaced = nullptr;

ScriptingObjectPtr ContactPoint_ColliderFromInstanceId(int32_t instanceID)
{
    return PPtrToScriptingWrapper(instanceID);
}

MeshCollider* MeshColliderOf(ScriptingObjectPtr self)
{
    MeshCollider* collider = self != nullptr ? ObjectCast<MeshCollider>(ScriptingObjectGetNativeObject(self)) : nullptr;
    if (collider == nullptr)
        RaiseNullReferenceException();
    return collider;
}

ScriptingObjectPtr MeshCollider_get_sharedMesh(ScriptingObjectPtr self)
{
    MeshCollider* collider = MeshColliderOf(self);
    Mesh* mesh = collider != nullptr ? collider->GetSharedMesh() : nullptr;
    return mesh != nullptr ? PPtrToScriptingWrapper(mesh->GetInstanceID()) : nullptr;
}

void MeshCollider_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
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
SORVI_MESH_COLLIDER_PROPERTY(convex, bool, GetConvex, SetConvex)
SORVI_MESH_COLLIDER_PROPERTY(inflateMesh, bool, GetInflateMesh, SetInflateMesh)
SORVI_MESH_COLLIDER_PROPERTY(skinWidth, float, GetSkinWidth, SetSkinWidth)
#undef SORVI_MESH_COLLIDER_PROPERTY
} // namespace

void InstallPhysicsScriptInterface()
{
    s_Replaced = GetPhysicsInterface();
    SetPhysicsInterface(&s_Interface);
}

void RemovePhysicsScriptInterface()
{
    if (GetPhysicsInterface() == &s_Interface)
        SetPhysicsInterface(s_Replaced);
    s_Replaced = nullptr;
    ClearPhysicsScriptingClasses();
}

void RegisterPhysicsBindings()
{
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
        nullptr,
    };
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
    };
    RegisterBindingTable(kNames, kFunctions);
}
