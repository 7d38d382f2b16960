#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Mono/Runtime/ScriptingAPI.h"

class Object;
struct TypeDescriptor;

// The pairing of engine objects with their managed wrappers. A wrapper's
// SorviEngine.Object field m_CachedPtr holds the address of its engine
// object; 0 means none.

// The offset of m_CachedPtr inside a wrapper (the object header included),
// as the runtime lays out the engine assembly's SorviEngine.Object; read
// again each time the engine assembly loads.
extern size_t s_ScriptingNativePointerOffset;
// Reads the offset from the loaded SorviEngine.Object class; false (the
// offset kept) when the class has no such field.
bool ResolveScriptingNativePointerOffset(ScriptingClassPtr engineObjectClass);

// The engine object behind a wrapper, or null. Inline: it is on the path of
// every internal call.
inline Object* ScriptingObjectGetNativeObject(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    Object* object = nullptr;
    std::memcpy(&object, reinterpret_cast<const char*>(wrapper) + s_ScriptingNativePointerOffset, sizeof(object));
    return object;
}
// The instance id behind the wrapper; 0 for null or no engine object.
int32_t ScriptingObjectToInstanceID(ScriptingObjectPtr wrapper);
// The instance id of the engine object the wrapper was bound to, kept after
// that object is destroyed; 0 for null or a wrapper never bound.
int32_t ScriptingObjectBoundInstanceID(ScriptingObjectPtr wrapper);
// The null-reference exception of a binding whose object has no engine
// object: for a wrapper whose engine object was destroyed its message names
// the wrapper's class and says so; otherwise it is empty.
void RaiseNullReferenceExceptionForObject(ScriptingObjectPtr wrapper);
// The object's wrapper, made when needed (script behaviours get theirs with
// their instance); null for null or a class scripts cannot see.
ScriptingObjectPtr GetScriptingWrapper(Object* object);
// Binds the new managed object under the object lock; answers the wrapper
// that ends up bound (an earlier one wins).
ScriptingObjectPtr BindScriptingWrapper(ScriptingObjectPtr managedObject, Object* object);
// The class registered for exactly that type, or for its nearest base below Object.
ScriptingClassPtr GetScriptingClassForType(const TypeDescriptor* type);
ScriptingClassPtr FindScriptingClassForType(const TypeDescriptor* type);

class MonoBehaviour;
struct ManagedHandle;
template <class T> class PPtr;

// The object of the id, loaded from its file when it is not in memory.
Object* ResolveOrLoadInstanceID(int32_t instanceID);
// The wrapper of the object of a persistent pointer (loaded when needed).
ScriptingObjectPtr PPtrToScriptingWrapper(int32_t instanceID);
// The engine type objects of the managed class are made of; null for a class
// that does not derive from SorviEngine.Object.
const TypeDescriptor* GetNativeTypeForScriptingClass(ScriptingClassPtr klass);
// Whether the object's managed class derives from the class (interfaces too).
bool IsObjectOfScriptingClass(uint32_t runtimeTypeIndex, Object* object, ScriptingClassPtr klass);
// A new managed array of the class holding the references in order.
ScriptingArrayPtr ScriptingObjectArrayFromList(ScriptingObjectPtr const* references, size_t count,
                                               ScriptingClassPtr elementClass);
// The managed object of a native record that is not an engine object.
ScriptingObjectPtr GetTrackedReferenceWrapper(void* record, ManagedHandle* handle, ScriptingClassPtr klass);
