#pragma once

#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/BaseObject.h"

// The engine object of class T behind a script's object; raises
// NullReferenceException (and the binding returns its failure value) when
// there is none or it is of another class.
template <class T> T* NativeObjectOrRaise(ScriptingObjectPtr wrapper)
{
    T* object = ObjectCast<T>(ScriptingObjectGetNativeObject(wrapper));
    if (object == nullptr)
        RaiseNullReferenceExceptionForObject(wrapper);
    return object;
}

// The engine object of class T behind a script's argument; null for a null,
// destroyed or other object, without raising.
template <class T> T* NativeObjectOrNull(ScriptingObjectPtr wrapper)
{
    return wrapper != nullptr ? ObjectCast<T>(ScriptingObjectGetNativeObject(wrapper)) : nullptr;
}
