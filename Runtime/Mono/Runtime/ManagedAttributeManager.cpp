/*
 * Answers questions about script classes by calling static managed methods, each given the class's
 * System.Type object. The three queries share one helper, which reports through a flag whether the
 * call ran without an exception, and they turn its result into an array, a class or a number. The
 * single manager instance exists between the create and destroy calls.
 */
#include "Runtime/Mono/Runtime/ManagedAttributeManager.h"

#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"

namespace
{
ManagedAttributeManager* s_Manager = nullptr;

// Calls the static method with the class's System.Type object.
ScriptingObjectPtr AskAboutClass(ScriptingMethod CommonScriptingClasses::*method, ScriptingClassPtr klass, bool* ok)
{
    *ok = false;
    // Peeking never fills the cache, so a query made before the first fill gets the default
    // answer.
    const CommonScriptingClasses* common = PeekCommonScriptingClasses();
    if (common == nullptr || (common->*method).IsNull() || klass == nullptr)
        return nullptr;
    ManagedCall call(common->*method);
    call.AddObject(ScriptingClassToSystemType(klass));
    // A managed method may rightly return null, so the exception slot, not the result, decides
    // whether the call succeeded.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    *ok = exception == nullptr;
    return result;
}
} // namespace

ScriptingArrayPtr ManagedAttributeManager::GetRequiredComponents(ScriptingClassPtr klass) const
{
    bool ok = false;
    ScriptingObjectPtr result =
        AskAboutClass(&CommonScriptingClasses::AttributeHelperEngine_GetRequiredComponents, klass, &ok);
    return ok ? reinterpret_cast<ScriptingArrayPtr>(result) : nullptr;
}

ScriptingClassPtr ManagedAttributeManager::GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) const
{
    bool ok = false;
    ScriptingObjectPtr result = AskAboutClass(
        &CommonScriptingClasses::AttributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, klass, &ok);
    return ok && result != nullptr ? ScriptingClassFromSystemType(result) : nullptr;
}

int32_t ManagedAttributeManager::GetDefaultExecutionOrderFor(ScriptingClassPtr klass) const
{
    bool ok = false;
    ScriptingObjectPtr result =
        AskAboutClass(&CommonScriptingClasses::AttributeHelperEngine_GetDefaultExecutionOrderFor, klass, &ok);
    // The result is a boxed integer that must be unboxed; null gives order 0, the same as a failed
    // call.
    return ok && result != nullptr ? *static_cast<int32_t*>(ScriptingObjectUnbox(result)) : 0;
}

ManagedAttributeManager* GetManagedAttributeManager()
{
    return s_Manager;
}

void CreateManagedAttributeManager()
{
    // A second create keeps the existing instance.
    if (s_Manager == nullptr)
        s_Manager = new ManagedAttributeManager();
}

void DestroyManagedAttributeManager()
{
    // Resetting the pointer makes the getter return null and lets a later create build a new
    // instance.
    delete s_Manager;
    s_Manager = nullptr;
}
