// SorviEngine.WeakListenerBindings and SorviEngine.SorviEventQueueSystem: the
// callbacks of an event, and the process-wide event queue for plug-ins.
#include "Runtime/Foundation/Scripting/ManagedHandle.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Objects/PluginPreload.h"
#include "modules/Core/CoreBindingFunctions.h"

// The handle refers to an array of method handles (one pointer each); each
// method runs on the target with the parameters in array order, and one that
// throws has its exception logged without stopping the others.
void WeakListenerBindings_InvokeCallbacks(ScriptingObjectPtr target, intptr_t methodsHandle,
                                          ScriptingArrayPtr parameters)
{
    if (target == nullptr)
        return;
    ScriptingArrayPtr methods =
        reinterpret_cast<ScriptingArrayPtr>(ManagedHandleGetTarget(static_cast<int32_t>(methodsHandle)));
    if (methods == nullptr)
        return;
    void** arguments = ScriptingArrayLength(parameters) > 0
                           ? static_cast<void**>(ScriptingArrayElementPtr(parameters, 0, sizeof(void*)))
                           : nullptr;
    const uintptr_t count = ScriptingArrayLength(methods);
    for (uintptr_t i = 0; i < count; ++i)
    {
        ScriptingMethodHandle method =
            *static_cast<ScriptingMethodHandle*>(ScriptingArrayElementPtr(methods, i, sizeof(ScriptingMethodHandle)));
        if (method == nullptr)
            continue;
        ScriptingExceptionPtr exception = nullptr;
        ScriptingMethodInvoke(method, target, arguments, &exception);
        if (exception != nullptr)
            LogScriptingException(exception, 0, "Error Invoking SorviEvent");
    }
}

void SorviEventQueueSystem_INTERNAL_CALL_GetGlobalEventQueue(void** queue)
{
    *queue = NativePluginEventQueueSeam()->GetEventQueue();
}
