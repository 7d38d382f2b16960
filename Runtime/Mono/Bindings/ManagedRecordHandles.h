// Engine records owned by managed handle objects: the record pointer sits in
// the object's "m_Ptr" field (its offset read from Mono), made by the managed
// constructor and freed by the finalizer.
#pragma once

#include <new>
#include <utility>

#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"

template <class T, class... Args> T* CreateManagedRecord(Args&&... args)
{
    return NewLabelledReported<T>(kMemScriptManager, static_cast<Args&&>(args)...);
}

template <class T> void DestroyManagedRecord(T* value)
{
    DeleteLabelled(value, kMemScriptManager);
}

// The managed object's record pointer slot; null without an object or field.
inline void** ManagedRecordSlot(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return nullptr;
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(ScriptingObjectGetClass(self), "m_Ptr");
    if (field == nullptr)
        return nullptr;
    return reinterpret_cast<void**>(reinterpret_cast<uint8_t*>(self) + ScriptingFieldGetOffset(field));
}

// The record behind a handle object; raises "GetRef" when there is none.
template <class T> T* ManagedRecordOf(ScriptingObjectPtr self)
{
    void** slot = ManagedRecordSlot(self);
    T* record = slot != nullptr ? static_cast<T*>(*slot) : nullptr;
    if (record == nullptr)
        RaiseNullReferenceExceptionFormat("GetRef");
    return record;
}
