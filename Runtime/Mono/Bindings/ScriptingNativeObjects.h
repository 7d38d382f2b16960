#pragma once

#include "Runtime/Mono/Bindings/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/BaseObject.h"

// The engine object of a binding's managed self: raises the null-reference
// exception and answers null when it is missing, destroyed or of another class.
template <class T> T* ScriptingNativeOf(ScriptingObjectPtr self)
{
    T* object = ObjectCast<T>(ScriptingObjectGetNativeObject(self));
    if (object == nullptr)
        RaiseNullReferenceException();
    return object;
}

// The engine object of a managed argument; null for a null or destroyed one.
template <class T> T* ScriptingNativeOrNull(ScriptingObjectPtr object)
{
    return object != nullptr ? ObjectCast<T>(ScriptingObjectGetNativeObject(object)) : nullptr;
}
