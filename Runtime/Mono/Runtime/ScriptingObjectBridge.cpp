/*
 * Ties engine objects to their managed wrappers and maps managed classes to engine types and back.
 * The field offsets are resolved from the engine's managed base class first; binding then writes
 * the native pointer and, if that field exists, the instance id into the wrapper, and records the
 * wrapper on the engine object. A wrapper is made on first request and reused while its handle has
 * a target, except for script behaviours, which are never given one here. The type mappings climb
 * the base classes on their own side until a counterpart is found.
 */
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ScriptBehaviourInterface.h"

// The word after the header until the engine assembly says otherwise.
size_t s_ScriptingNativePointerOffset = ScriptingObjectHeaderSize();

namespace
{
// The offset of SorviEngine.Object's m_InstanceID, which keeps the instance
// id of the engine object a wrapper was bound to; 0 while the engine
// assembly has no such field.
size_t s_ScriptingInstanceIDOffset = 0;
} // namespace

bool ResolveScriptingNativePointerOffset(ScriptingClassPtr engineObjectClass)
{
    ScriptingFieldPtr field =
        engineObjectClass != nullptr ? ScriptingClassGetFieldFromName(engineObjectClass, "m_CachedPtr") : nullptr;
    // Cleared before the early return, so a failed call turns instance ids off, while the native
    // pointer offset keeps its previous value.
    s_ScriptingInstanceIDOffset = 0;
    if (field == nullptr)
        return false;
    s_ScriptingNativePointerOffset = ScriptingFieldGetOffset(field);
    ScriptingFieldPtr instanceID = ScriptingClassGetFieldFromName(engineObjectClass, "m_InstanceID");
    // Zero can stand for "no field" because offsets count from the start of the object, where the
    // header lies.
    s_ScriptingInstanceIDOffset = instanceID != nullptr ? ScriptingFieldGetOffset(instanceID) : 0;
    return true;
}

// Reads only the wrapper's own memory, so it still works after the engine object is gone. The
// answer is 0 for a null wrapper or while the id field is unresolved.
int32_t ScriptingObjectBoundInstanceID(ScriptingObjectPtr wrapper)
{
    int32_t id = 0;
    if (wrapper != nullptr && s_ScriptingInstanceIDOffset != 0)
        std::memcpy(&id, reinterpret_cast<const char*>(wrapper) + s_ScriptingInstanceIDOffset, sizeof(id));
    return id;
}

void RaiseNullReferenceExceptionForObject(ScriptingObjectPtr wrapper)
{
    // A wrapper whose engine object was destroyed still knows its id; one
    // that was never bound (made with new) has none to name.
    if (ScriptingObjectGetNativeObject(wrapper) != nullptr || ScriptingObjectBoundInstanceID(wrapper) == 0)
    {
        RaiseNullReferenceException();
        return;
    }
    ScriptingClassPtr klass = ScriptingObjectGetClass(wrapper);
    RaiseNullReferenceExceptionFormat(
        "The object of type '%s' has been destroyed but you are still trying to access it.",
        klass != nullptr ? ScriptingClassGetName(klass) : "Object");
}

namespace
{
// Script behaviours (MonoBehaviour and its subclasses), whose type the
// script behaviours' interface answers.
bool IsScriptBehaviourType(uint32_t runtimeTypeIndex)
{
    const TypeDescriptor* behaviourType = ScriptBehaviourSeam().Get().GetBehaviourType();
    // If the interface names no behaviour type, no type counts as a script behaviour.
    return behaviourType != nullptr && TypeDescriptor::IsRuntimeIndexKindOf(runtimeTypeIndex, behaviourType);
}
} // namespace

int32_t ScriptingObjectToInstanceID(ScriptingObjectPtr wrapper)
{
    Object* object = ScriptingObjectGetNativeObject(wrapper);
    // 0 stands for no object, and ResolveOrLoadInstanceID reads it the same way.
    return object != nullptr ? object->GetInstanceID() : 0;
}

ScriptingClassPtr GetScriptingClassForType(const TypeDescriptor* type)
{
    return type != nullptr ? ScriptBehaviourSeam().Get().GetClassForNativeType(type) : nullptr;
}

// Gives the class of the nearest base that has one, so an engine type without its own class is
// wrapped as its parent. The walk stops short of Object, so a type with nothing nearer yields null
// rather than a bare Object wrapper.
ScriptingClassPtr FindScriptingClassForType(const TypeDescriptor* type)
{
    for (const TypeDescriptor* current = type; current != nullptr && current != TypeOf<Object>();
         current = current->base)
        if (ScriptingClassPtr klass = GetScriptingClassForType(current))
            return klass;
    return nullptr;
}

// The first wrapper wins: if the object already has one, that one is returned and managedObject
// stays unbound. Callers must therefore go on with the returned reference, not the one they passed
// in. The object must not be null.
ScriptingObjectPtr BindScriptingWrapper(ScriptingObjectPtr managedObject, Object* object)
{
    // Spans both the check and the binding, so no other holder of the lock can bind the object in
    // between.
    AutoObjectLock lock;
    if (ScriptingObjectPtr existing = object->GetScriptingHandle().GetTarget())
        return existing;
    GetScriptingBackend().SetNativeObjectPointer(managedObject, object);
    if (s_ScriptingInstanceIDOffset != 0)
    {
        const int32_t id = object->GetInstanceID();
        std::memcpy(reinterpret_cast<char*>(managedObject) + s_ScriptingInstanceIDOffset, &id, sizeof(id));
    }
    object->SetManagedWrapper(managedObject);
    return managedObject;
}

ScriptingObjectPtr GetScriptingWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // Comes before the behaviour test, so a behaviour that already has its wrapper still gets it
    // back.
    if (ScriptingObjectPtr existing = object->GetScriptingHandle().GetTarget())
        return existing;
    // A script behaviour's wrapper is made with the behaviour, never here.
    if (IsScriptBehaviourType(object->GetRuntimeTypeIndex()))
        return nullptr;
    ScriptingClassPtr klass = FindScriptingClassForType(object->GetType());
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = ScriptingObjectNew(klass);
    // The result may be another wrapper than the new one, if the object was bound since the check
    // above.
    return wrapper != nullptr ? BindScriptingWrapper(wrapper, object) : nullptr;
}

// ---- Script operations on objects ------------------------------------------------

Object* ResolveOrLoadInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // Objects already in memory are preferred; loading is only tried for an id that is not found
    // there.
    if (Object* object = Object::FindByInstanceID(instanceID))
        return object;
    return Object::LoadByInstanceID(instanceID);
}

ScriptingObjectPtr PPtrToScriptingWrapper(int32_t instanceID)
{
    // Asking for a wrapper can therefore load the object as a side effect.
    return GetScriptingWrapper(ResolveOrLoadInstanceID(instanceID));
}

// Climbs from klass through its managed parents until a class name matches a registered engine
// type of the right kind. A script class Player derived from MonoBehaviour has no engine type of
// its own name, so the next step finds MonoBehaviour. Null means no registry, a class outside the
// engine's Object hierarchy, or no match.
const TypeDescriptor* GetNativeTypeForScriptingClass(ScriptingClassPtr klass)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const TypeRegistry* registry = GetTypeRegistry();
    if (registry == nullptr)
        return nullptr;
    for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
    {
        if (common.Object == nullptr || !ScriptingClassIsSubclassOf(current, common.Object))
            return nullptr;
        const char* name = ScriptingClassGetName(current);
        // Scriptable objects share the engine type MonoBehaviour. The namespace test keeps a
        // user's own class of that name from being renamed.
        if (strcmp(name, "ScriptableObject") == 0 && strcmp(ScriptingClassGetNamespace(current), "SorviEngine") == 0)
            name = "MonoBehaviour";
        const TypeDescriptor* type = registry->FindByName(name);
        const bool scriptLike =
            (common.MonoBehaviour != nullptr && ScriptingClassIsSubclassOf(current, common.MonoBehaviour)) ||
            (common.ScriptableObject != nullptr && ScriptingClassIsSubclassOf(current, common.ScriptableObject));
        // Both sides must agree on being script-like. A script called Camera could match an engine
        // type of that name, but only the script side is script-like, so the walk continues to its
        // parent.
        if (type != nullptr && IsScriptBehaviourType(type->runtimeIndex) == scriptLike)
            return type;
    }
    return nullptr;
}

// Behaviours are asked per object, because many script classes share one engine type; other
// objects are answered by their type. Unlike the wrapper lookup this does not climb the engine
// types, so a type without its own class gives false. klass may also be an interface.
bool IsObjectOfScriptingClass(uint32_t runtimeTypeIndex, Object* object, ScriptingClassPtr klass)
{
    if (object == nullptr || klass == nullptr)
        return false;
    ScriptingClassPtr own = nullptr;
    const ScriptBehaviourInterface& behaviours = ScriptBehaviourSeam().Get();
    if (IsScriptBehaviourType(runtimeTypeIndex))
        own = behaviours.GetBehaviourClass(*object);
    else
        own = behaviours.GetClassForNativeType(object->GetType());
    return own != nullptr && ScriptingClassIsSubclassOfWithInterfaces(own, klass);
}

ScriptingArrayPtr ScriptingObjectArrayFromList(ScriptingObjectPtr const* references, size_t count,
                                               ScriptingClassPtr elementClass)
{
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, count);
    // The null test sits in the loop condition, so a failed allocation skips the stores and null
    // is returned.
    for (size_t i = 0; array != nullptr && i < count; ++i)
        ScriptingArraySetRef(array, i, references[i]);
    return array;
}

ScriptingObjectPtr GetTrackedReferenceWrapper(void* record, ManagedHandle* handle, ScriptingClassPtr klass)
{
    if (record == nullptr || handle == nullptr)
        return nullptr;
    if (ScriptingObjectPtr live = handle->GetTarget())
        return live;
    // The old target is gone, so the handle is given up before a new one is taken. If creation
    // then fails, the handle stays released and a later call can try again.
    handle->Release();
    ScriptingObjectPtr made = ScriptingObjectNew(klass);
    if (made == nullptr)
        return nullptr;
    // The strong handle keeps the new wrapper from being collected for as long as the handle is
    // held.
    handle->AcquireStrong(made);
    GetScriptingBackend().SetNativeObjectPointer(made, record);
    return made;
}
