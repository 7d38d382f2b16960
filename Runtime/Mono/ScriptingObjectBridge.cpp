/*
 * Moves between engine objects and their managed wrappers in both directions. From a wrapper, the
 * engine address is read straight out of managed memory; from an object, its scripting handle is
 * asked first and a new wrapper is made only when that gives none. The class for a new wrapper
 * comes from the manager's type table, searched up the base chain.
 */
#include "Runtime/Mono/ScriptingObjectBridge.h"

#include <cstring>

#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/BaseObject.h"

Object* ScriptingObjectGetNativeObject(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    Object* object = nullptr;
    memcpy(&object, reinterpret_cast<const char*>(wrapper) + ScriptingObjectHeaderSize(), sizeof(object));
    return object;
}

int32_t ScriptingObjectToInstanceID(ScriptingObjectPtr wrapper)
{
    Object* object = ScriptingObjectGetNativeObject(wrapper);
    return object != nullptr ? object->GetInstanceID() : 0;
}

ScriptingClassPtr GetScriptingClassForType(const TypeDescriptor* type)
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr && type != nullptr ? manager->GetClassForNativeType(type) : nullptr;
}

ScriptingClassPtr FindScriptingClassForType(const TypeDescriptor* type)
{
    // The walk ends before Object itself, so a type with no class registered below it gets null
    // and therefore no wrapper.
    for (const TypeDescriptor* current = type; current != nullptr && current != TypeOf<Object>();
         current = current->base)
        if (ScriptingClassPtr klass = GetScriptingClassForType(current))
            return klass;
    return nullptr;
}

ScriptingObjectPtr BindScriptingWrapper(ScriptingObjectPtr managedObject, Object* object)
{
    AutoObjectLock lock;
    // Asked again under the lock: two threads may both have made a wrapper in GetScriptingWrapper,
    // and the later one must give up its own for the one already bound.
    if (ScriptingObjectPtr existing = object->GetScriptingHandle().GetTarget())
        return existing;
    GetScriptingBackend().SetNativeObjectPointer(managedObject, object);
    object->SetManagedWrapper(managedObject);
    return managedObject;
}

ScriptingObjectPtr GetScriptingWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr existing = object->GetScriptingHandle().GetTarget())
        return existing;
    if (object->Is<MonoBehaviour>())
        return nullptr;
    ScriptingClassPtr klass = FindScriptingClassForType(object->GetType());
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = ScriptingObjectNew(klass);
    return wrapper != nullptr ? BindScriptingWrapper(wrapper, object) : nullptr;
}
