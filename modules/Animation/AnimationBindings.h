#pragma once

#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"

// Registers the animation classes' script calls with the module bindings.
void AddAnimationBindings();

// The 32-bit hash of a parameter, state or layer name: the CRC-32 of its
// UTF-8 bytes; 0 for null (and so for "").
uint32_t ScriptingStringToHash(ScriptingStringPtr name);

// The engine object behind a wrapper; null (with NullReferenceException
// raised) when the wrapper is null, unbound, dead or of another class.
template <class T> T* LiveScriptObject(ScriptingObjectPtr object)
{
    T* value = ObjectCast<T>(ScriptingObjectGetNativeObject(object));
    if (value == nullptr)
        RaiseNullReferenceExceptionForObject(object);
    return value;
}
