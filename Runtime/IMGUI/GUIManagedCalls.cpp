/*
 * Calls the managed GUI library through a cache of looked-up methods, and runs a script's OnGUI on
 * its own object. A cached call fetches its row again each time, packs its arguments into an array
 * and invokes the method without a target object. A row that cannot be found turns the call into a
 * no-op or a neutral answer, so callers need no check of their own. Exceptions come back as
 * objects: BeginGUI and MakeMasterEventCurrent drop them, EndGUI logs them, and InvokeOnGUI leaves
 * them to its caller.
 */
#include "Runtime/IMGUI/GUIManagedCalls.h"

#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// The rows of the GUI module's managed cache.
enum GUICacheEntry
{
    // The values are passed straight to the cache as indices, so renumbering one would fetch a
    // different row.
    kMakeMasterEventCurrent = 0,
    kCallWindowDelegate = 1,
    kGetGUITargetAttrValue = 2,
    kEndGUIFromException = 4,
    kBeginGUI = 6,
    kEndGUI = 7,
    kGUIStyleClass = 9,
};

// Null without a scripting lookup, or when the cache has no row at that index, so a short cache
// reads as a missing method.
const ManagedCacheEntry* Entry(int index)
{
    if (!ScriptingLookupSeam().IsInstalled())
        return nullptr;
    ManagedCallbackCache& cache = GetManagedCallbackCache(kManagedCacheIMGUI).Get();
    return index < cache.GetEntryCount() ? &cache.Entry(index) : nullptr;
}

MonoMethod* Method(int index)
{
    const ManagedCacheEntry* entry = Entry(index);
    return entry != nullptr ? entry->method : nullptr;
}

// The method's own return value is dropped; the answer is the exception, or null when nothing was
// thrown.
ScriptingObjectPtr Invoke(MonoMethod* method, void** arguments)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingMethodInvoke(method, nullptr, arguments, &exception);
    return exception;
}
} // namespace

void GUIManagedCalls::MakeMasterEventCurrent(int32_t displayIndex)
{
    if (MonoMethod* method = Method(kMakeMasterEventCurrent))
    {
        void* arguments[] = {&displayIndex};
        Invoke(method, arguments);
    }
}

void GUIManagedCalls::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t layoutFlag)
{
    if (MonoMethod* method = Method(kBeginGUI))
    {
        void* arguments[] = {&skinMode, &instanceID, &layoutFlag};
        Invoke(method, arguments); // an exception here is ignored
    }
}

void GUIManagedCalls::EndGUI(int32_t layoutFlag)
{
    if (MonoMethod* method = Method(kEndGUI))
    {
        void* arguments[] = {&layoutFlag};
        if (ScriptingObjectPtr exception = Invoke(method, arguments))
            LogScriptingException(exception, 0, nullptr);
    }
}

bool GUIManagedCalls::EndGUIFromException(ScriptingObjectPtr exception)
{
    MonoMethod* method = Method(kEndGUIFromException);
    if (method == nullptr || exception == nullptr)
        return false;
    // An object reference goes into the array as the pointer itself, while value arguments such as
    // displayIndex go in by address.
    void* arguments[] = {exception};
    ScriptingExceptionPtr thrown = nullptr;
    ScriptingObjectPtr result = ScriptingMethodInvoke(method, nullptr, arguments, &thrown);
    // The boxed bool is unboxed only when the call did not throw and gave a result. Otherwise the
    // answer is false, which makes CallWindowDelegate log the original exception.
    return thrown == nullptr && result != nullptr && *static_cast<bool*>(ScriptingObjectUnbox(result));
}

void GUIManagedCalls::CallWindowDelegate(GUIWindowRecord& window)
{
    MonoMethod* method = Method(kCallWindowDelegate);
    if (method == nullptr)
        return;
    // The array holds addresses of these locals and of fields inside the window record, so both
    // must stay alive until the call returns.
    float width = window.rect.width, height = window.rect.height;
    void* arguments[] = {
        window.windowFunction, &window.id, &window.ownerValue, window.skin, &window.forceRect, &width, &height,
        window.style};
    if (ScriptingObjectPtr exception = Invoke(method, arguments))
        if (!EndGUIFromException(exception))
            LogScriptingException(exception, 0, nullptr);
}

int32_t GUIManagedCalls::GetTargetDisplays(ScriptingClassPtr scriptClass)
{
    MonoMethod* method = Method(kGetGUITargetAttrValue);
    if (method == nullptr || scriptClass == nullptr)
        return 1;
    void* arguments[] = {ScriptingClassGetSystemType(scriptClass), ScriptingStringNewUTF8("OnGUI")};
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = ScriptingMethodInvoke(method, nullptr, arguments, &exception);
    if (exception != nullptr || result == nullptr)
        return 1;
    const int32_t mask = *static_cast<int32_t*>(ScriptingObjectUnbox(result));
    // A mask of -1 becomes 1, the same answer as a failed query; a mask of 6 passes through
    // unchanged.
    return mask == -1 ? 1 : mask;
}

ScriptingClassPtr GUIManagedCalls::GetGUIStyleClass()
{
    const ManagedCacheEntry* entry = Entry(kGUIStyleClass);
    return entry != nullptr ? entry->klass : nullptr;
}

void GUIManagedCalls::SetMouseMoved()
{
    if (!ScriptingLookupSeam().IsInstalled())
        return;
    const CommonScriptingClasses* common = PeekCommonScriptingClasses();
    if (common == nullptr || common->SendMouseEvents_SetMouseMoved.IsNull())
        return;
    ManagedCall call(common->SendMouseEvents_SetMouseMoved);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, nullptr);
}

// The method comes from the caller rather than the cache and is passed on unchecked. The exception
// is returned unlogged, so the caller has to end or report it.
ScriptingObjectPtr GUIManagedCalls::InvokeOnGUI(ScriptingObjectPtr target, MonoMethod* method)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingMethodInvoke(method, target, nullptr, &exception);
    return exception;
}
