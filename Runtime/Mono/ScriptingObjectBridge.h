#pragma once

#include <cstdint>

#include "Runtime/Mono/ScriptingAPI.h"

class Object;
struct TypeDescriptor;

// The pairing of engine objects with their managed wrappers. A wrapper's
// first field (the word right after the object header) holds the address of
// its engine object; 0 means none.

// The engine object behind a wrapper, or null.
Object* ScriptingObjectGetNativeObject(ScriptingObjectPtr wrapper);
// The instance id behind the wrapper; 0 for null or no engine object.
int32_t ScriptingObjectToInstanceID(ScriptingObjectPtr wrapper);
// The object's wrapper, made when needed (script behaviours get theirs with
// their instance); null for null or a class scripts cannot see.
ScriptingObjectPtr GetScriptingWrapper(Object* object);
// Binds the new managed object under the object lock; answers the wrapper
// that ends up bound (an earlier one wins).
ScriptingObjectPtr BindScriptingWrapper(ScriptingObjectPtr managedObject, Object* object);
// The class registered for exactly that type, or for its nearest base below Object.
ScriptingClassPtr GetScriptingClassForType(const TypeDescriptor* type);
ScriptingClassPtr FindScriptingClassForType(const TypeDescriptor* type);
