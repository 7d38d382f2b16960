/*
 * Keeps one heap record of engine classes and methods found by name, and builds it on first
 * demand. The fill and clear functions are also handed to the class-cache callbacks, so the record
 * can be dropped and rebuilt from outside. All functions share a plain pointer with no lock.
 */
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
constexpr const char* kEngineAssembly = "SorviEngine.dll";
CommonScriptingClasses* s_Common = nullptr;
bool s_Registered = false;

ScriptingClassPtr LookUpClass(const char* nameSpace, const char* className, bool silent)
{
    return silent ? GetScriptingType(kEngineAssembly, nameSpace, className)
                  : GetScriptingTypeChecked(kEngineAssembly, nameSpace, className);
}

// The checked lookup yields a raw handle, which is wrapped so that both branches return a
// ScriptingMethod.
ScriptingMethod LookUpMethod(const char* nameSpace, const char* className, const char* methodName, bool silent)
{
    return silent ? GetScriptingMethod(kEngineAssembly, nameSpace, className, methodName)
                  : ScriptingMethodFromHandle(
                        GetScriptingMethodChecked(kEngineAssembly, nameSpace, className, methodName));
}
} // namespace

void FillCommonScriptingClasses()
{
    // A record still held (a fill without a clear before it) is replaced.
    DeleteLabelledObject(s_Common, kMemScriptManager);
    s_Common = NewLabelledObject<CommonScriptingClasses>(kMemScriptManager);
    // Without a record the pointer stays null, and the getter falls back to its empty one.
    if (s_Common == nullptr)
        return;
    CommonScriptingClasses& common = *s_Common;
#define SORVI_COMMON_FILL_CLASS(field, nameSpace, className, methodName, silent)                                       \
    common.field = LookUpClass(nameSpace, className, silent);
#define SORVI_COMMON_FILL_METHOD(field, nameSpace, className, methodName, silent)                                      \
    common.field = LookUpMethod(nameSpace, className, methodName, silent);
#define SORVI_COMMON_FILL(kind, field, nameSpace, className, methodName, silent)                                       \
    SORVI_COMMON_FILL_##kind(field, nameSpace, className, methodName, silent)
    // The kind of each list row is pasted into the macro name: a METHOD row becomes a LookUpMethod
    // assignment, while a CLASS row ignores its methodName.
    SORVI_COMMON_SCRIPTING_CLASSES(SORVI_COMMON_FILL)
#undef SORVI_COMMON_FILL
#undef SORVI_COMMON_FILL_METHOD
#undef SORVI_COMMON_FILL_CLASS
}

void ClearCommonScriptingClasses()
{
    DeleteLabelledObject(s_Common, kMemScriptManager);
}

// The reference points into the heap record, so it must not be kept across a fill or clear.
const CommonScriptingClasses& GetCommonScriptingClasses()
{
    if (s_Common == nullptr)
    {
        FillCommonScriptingClasses();
        // The flag outlives a clear, so a later refill here does not register the callbacks twice.
        if (!s_Registered)
        {
            s_Registered = true;
            RegisterScriptingClassCacheCallbacks(&FillCommonScriptingClasses, &ClearCommonScriptingClasses);
        }
    }
    static const CommonScriptingClasses kEmpty;
    return s_Common != nullptr ? *s_Common : kEmpty;
}

const CommonScriptingClasses* PeekCommonScriptingClasses()
{
    return s_Common;
}
