#include "Runtime/Foundation/Scripting/ManagedHandle.h"

#include "Runtime/Foundation/Scripting/ScriptingBackend.h"

void ManagedHandle::AcquireStrong(ScriptingObjectPtr object)
{
    Release();
    if (object == nullptr)
        return;
    handle = GetScriptingBackend().NewHandle(object, kStrong);
    if (handle == kInvalidHandle)
        return;
    kind = kStrong;
    cachedObject = object;
}

void ManagedHandle::Acquire(ScriptingObjectPtr object, int32_t handleKind)
{
    Release();
    kind = handleKind;
    if (object == nullptr)
        return;
    const Kind made = handleKind == kWeak ? kWeak : kStrong;
    handle = GetScriptingBackend().NewHandle(object, made);
    if (handle != kInvalidHandle && made == kStrong)
        cachedObject = object;
}

ScriptingObjectPtr ManagedHandle::GetTarget() const
{
    if (handle == kInvalidHandle)
        return nullptr;
    if (kind == kStrong && cachedObject != nullptr)
        return cachedObject;
    return ManagedHandleGetTarget(handle);
}

void ManagedHandle::Release()
{
    if (handle != kInvalidHandle)
        GetScriptingBackend().FreeHandle(handle);
    handle = kInvalidHandle;
    kind = kNone;
    cachedObject = nullptr;
}

ScriptingObjectPtr ManagedHandleGetTarget(int32_t handle)
{
    return GetScriptingBackend().GetHandleTarget(handle);
}
