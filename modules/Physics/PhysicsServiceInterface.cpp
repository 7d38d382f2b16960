/*
 * Builds the managed objects that scripts receive from 3D physics and looks after the service
 * object that other modules call. A native contact or controller-hit record comes in, class
 * handles are taken from one table filled on first use, and each managed field is found by name
 * and written through the runtime. The same table is refilled and cleared by callbacks given to
 * the class cache, and cleared again when the service is removed. The terrain collider's data
 * property is bound to scripts here too.
 */
#include "modules/Physics/PhysicsServiceInterface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics3D/Components/ColliderShapeDescription.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/PhysicsReports.h"
#include "Runtime/Physics3D/Components/TerrainCollider.h"

namespace
{
constexpr const char* kEngineAssembly = "SorviEngine.dll";

PhysicsScriptingClasses* s_Classes = nullptr;
// Kept apart from the table pointer because the table can be cleared and filled repeatedly, while
// the callback pair is registered once.
bool s_CacheCallbacksRegistered = false;

// Runs both as the first-use fill and as a registered callback, so the block may already exist. It
// is then reused and reset, which keeps an old handle from surviving a lookup that fails.
void FillPhysicsScriptingClasses()
{
    // One zeroed block under the script manager's label, filled in the
    // table's order (the class lookups and the two query methods).
    if (s_Classes == nullptr)
        s_Classes = NewLabelledObject<PhysicsScriptingClasses>(kMemScriptManager);
    if (s_Classes == nullptr)
        return;
    *s_Classes = PhysicsScriptingClasses();
    s_Classes->collision = GetScriptingTypeChecked(kEngineAssembly, "SorviEngine", "Collision");
    s_Classes->contactPoint = GetScriptingType(kEngineAssembly, "SorviEngine", "ContactPoint");
    s_Classes->controllerColliderHit = GetScriptingTypeChecked(kEngineAssembly, "SorviEngine", "ControllerColliderHit");
    s_Classes->raycast = GetScriptingMethodChecked(kEngineAssembly, "SorviEngine", "Physics", "Raycast");
    s_Classes->raycastAll = GetScriptingMethodChecked(kEngineAssembly, "SorviEngine", "Physics", "RaycastAll");
    s_Classes->raycastHit = GetScriptingType(kEngineAssembly, "SorviEngine", "RaycastHit");
    s_Classes->collider = GetScriptingType(kEngineAssembly, "SorviEngine", "Collider");
}

void ClearPhysicsScriptingClasses()
{
    DeleteLabelledObject(s_Classes, kMemScriptManager);
}

// Writes a value into the field of a managed object by the runtime's offsets.
bool SetField(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name, void* value)
{
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name);
    // A name the managed class lacks leaves the object unchanged. The callers here ignore the
    // result, so a renamed managed field would simply keep its default value.
    if (field == nullptr)
        return false;
    // For a value-type field the runtime reads through the pointer, while for a reference field
    // the pointer is the object itself. Callers therefore pass &impulse for a vector but the
    // wrapper directly for a collider.
    ScriptingFieldSetValue(object, field, value);
    return true;
}

// Copies bytes into a field of a value-type element stored without a header.
void SetElementField(void* element, ScriptingClassPtr klass, const char* name, const void* value, size_t size)
{
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name);
    if (field == nullptr)
        return;
    // Reported offsets count from the start of a boxed object, header included, while array
    // elements have no header. With a 16-byte header, a field reported at 28 lies 12 bytes into
    // the element.
    const size_t offset = ScriptingFieldGetOffset(field) - ScriptingObjectHeaderSize();
    std::memcpy(static_cast<char*>(element) + offset, value, size);
}

ScriptingArrayPtr CreateContactArray(const ScriptCollision& collision, ScriptingClassPtr contactClass)
{
    ScriptingArrayPtr array = ScriptingArrayNew(contactClass, collision.contacts.size());
    if (array == nullptr)
        return nullptr;
    // The stride comes from the managed class and not from sizeof(ScriptContactPoint), since the
    // two layouts are independent.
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
    // Stands in when the block could not be allocated. Its handles are all null, so callers test
    // just the handles they use and not the table.
    static const PhysicsScriptingClasses s_None;
    return s_Classes != nullptr ? *s_Classes : s_None;
}

ScriptingObjectPtr CreateScriptCollision(const ScriptCollision& collision)
{
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    // Both classes are tested before anything is created, so a missing ContactPoint class yields
    // no object instead of a Collision without contacts.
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

ScriptingObjectPtr PhysicsServiceInterface::ConvertCollisionToScripting(const Collision& collision)
{
    return CreateScriptCollision(ConvertCollisionForScript(collision));
}

namespace
{
PhysicsServiceInterface* s_Interface = nullptr;

TerrainCollider* TerrainColliderOf(ScriptingObjectPtr self)
{
    return NativeComponentOf<TerrainCollider>(self);
}

ScriptingObjectPtr TerrainCollider_get_terrainData(ScriptingObjectPtr self)
{
    TerrainCollider* terrain = TerrainColliderOf(self);
    Object* data = terrain != nullptr ? terrain->GetTerrainData() : nullptr;
    return data != nullptr ? GetScriptingWrapper(data) : nullptr;
}

void TerrainCollider_set_terrainData(ScriptingObjectPtr self, ScriptingObjectPtr data)
{
    // A null argument is passed on as instance ID 0. Without a native component the exception is
    // raised and nothing is set.
    if (TerrainCollider* terrain = TerrainColliderOf(self))
        terrain->SetTerrainData(data != nullptr ? ScriptingObjectToInstanceID(data) : 0);
}

} // namespace

ScriptingObjectPtr PhysicsServiceInterface::CreateControllerColliderHit(const ControllerColliderHitRecord& hit)
{
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    if (classes.controllerColliderHit == nullptr)
        return nullptr;
    ScriptingObjectPtr object = ScriptingObjectNew(classes.controllerColliderHit);
    if (object == nullptr)
        return nullptr;
    ScriptingClassPtr klass = classes.controllerColliderHit;
    SetField(object, klass, "m_Controller", hit.controller != nullptr ? GetScriptingWrapper(hit.controller) : nullptr);
    SetField(object, klass, "m_Collider", hit.collider != nullptr ? GetScriptingWrapper(hit.collider) : nullptr);
    Vector3f point = hit.point, normal = hit.normal, direction = hit.moveDirection;
    float length = hit.moveLength;
    int32_t push = 0;
    SetField(object, klass, "m_Point", &point);
    SetField(object, klass, "m_Normal", &normal);
    SetField(object, klass, "m_MoveDirection", &direction);
    SetField(object, klass, "m_MoveLength", &length);
    SetField(object, klass, "m_Push", &push);
    return object;
}

void InstallPhysicsServiceInterface()
{
    // Repeated calls reuse the one object but hand it to SetPhysicsInterface each time, so calling
    // this again puts the service back in place.
    if (s_Interface == nullptr)
        s_Interface = NewLabelledObject<PhysicsServiceInterface>(kMemPhysics);
    SetPhysicsInterface(s_Interface);
}

void RemovePhysicsServiceInterface()
{
    // The global pointer is cleared before the delete so that GetPhysicsInterface cannot hand out
    // a freed object.
    SetPhysicsInterface(nullptr);
    DeleteLabelledObject(s_Interface, kMemPhysics);
    ClearPhysicsScriptingClasses();
}

CapsuleCollider* CapsuleColliderCast(Object* object)
{
    return ObjectCast<CapsuleCollider>(object);
}

// Static, so the operation table reaches it without an installed instance. An object that is not a
// Component gives false and leaves the description unwritten.
bool PhysicsServiceInterface::DescribeColliderShape(Object* object, ColliderShapeDescription& description)
{
    Component* component = ObjectCast<Component>(object);
    return component != nullptr && DescribeColliderShapeOf(*component, description);
}

void RegisterTerrainColliderBindings()
{
    // Names and functions pair up by index, so a new binding needs the same position in both
    // lists. The null that ends kNames has no partner in kFunctions.
    static const char* const kNames[] = {
        "SorviEngine.TerrainCollider::get_terrainData",
        "SorviEngine.TerrainCollider::set_terrainData",
        nullptr,
    };
    static const void* const kFunctions[] = {
        reinterpret_cast<const void*>(&TerrainCollider_get_terrainData),
        reinterpret_cast<const void*>(&TerrainCollider_set_terrainData),
    };
    RegisterBindingTable(kNames, kFunctions);
}
