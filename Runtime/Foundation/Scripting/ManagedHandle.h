#pragma once

#include <cstdint>

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

// The link from an engine object to its managed wrapper: a handle of the
// scripting runtime's handle table, its kind and the cached managed object.
struct ManagedHandle
{
    enum Kind : int32_t
    {
        kNone = 0,
        kWeak = 1,
        kStrong = 2,
    };
    static constexpr int32_t kInvalidHandle = -1;

    int32_t handle = kInvalidHandle;
    int32_t kind = kNone;
    ScriptingObjectPtr cachedObject = nullptr;

    bool IsEmpty() const { return handle == kInvalidHandle; }
    // Makes a strong handle to the object; null leaves the handle empty.
    // A handle held before is released first.
    void AcquireStrong(ScriptingObjectPtr object);
    // Kind 1 makes a weak handle (no cached target), any other a strong one;
    // the kind is kept even for a null object.
    void Acquire(ScriptingObjectPtr object, int32_t handleKind);
    // The managed object: the cached target of a strong handle, else the
    // handle table's target; null for an empty handle.
    ScriptingObjectPtr GetTarget() const;
    // Frees the handle and resets the record.
    void Release();
};

// The managed object a handle of the handle table refers to, or null.
ScriptingObjectPtr ManagedHandleGetTarget(int32_t handle);
