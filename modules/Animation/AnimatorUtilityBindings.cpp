// The script calls of AnimatorUtility.
#include "modules/Animation/AnimatorUtilityBindings.h"

#include <vector>

#include "Runtime/Animation/Animator/AnimatorUtility.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "modules/Animation/AnimationBindings.h"

namespace
{
// The texts of a managed string array; a null array or element gives none.
std::vector<String> StringsOf(ScriptingArrayPtr array)
{
    std::vector<String> out;
    const uintptr_t length = ScriptingArrayLength(array);
    // Skipped elements leave no gap, so positions can shift: an array of "a", null, "b" gives two
    // texts, with "b" at index 1.
    for (uintptr_t i = 0; i < length; ++i)
    {
        const auto* slot =
            static_cast<ScriptingStringPtr*>(ScriptingArrayElementPtr(array, i, sizeof(ScriptingStringPtr)));
        if (slot != nullptr && *slot != nullptr)
            out.push_back(ScriptingStringToUTF8(*slot));
    }
    return out;
}

void AnimatorUtility_OptimizeTransformHierarchy(ScriptingObjectPtr gameObject, ScriptingArrayPtr exposed)
{
    GameObject* target = LiveScriptObject<GameObject>(gameObject);
    // Without a live GameObject the call ends here, before any path is converted.
    if (target == nullptr)
        return;
    const std::vector<String> names = StringsOf(exposed);
    // These pointers borrow the buffers of the strings in names. That vector is complete and const
    // before the first CStr() is taken, and it must outlive the native call below.
    std::vector<const char*> paths;
    for (const String& name : names)
        paths.push_back(name.CStr());
    AnimatorUtility::OptimizeTransformHierarchy(*target, paths.data(), paths.size());
}

void AnimatorUtility_DeoptimizeTransformHierarchy(ScriptingObjectPtr gameObject)
{
    if (GameObject* target = LiveScriptObject<GameObject>(gameObject))
        AnimatorUtility::DeoptimizeTransformHierarchy(*target);
}

// Names and functions are paired by position and both tables end with nullptr. A new call needs an
// entry at the same index in both.
const char* const kBindingNames[] = {
    "SorviEngine.AnimatorUtility::OptimizeTransformHierarchy",
    "SorviEngine.AnimatorUtility::DeoptimizeTransformHierarchy",
    nullptr,
};
const void* const kBindingFunctions[] = {
    reinterpret_cast<const void*>(&AnimatorUtility_OptimizeTransformHierarchy),
    reinterpret_cast<const void*>(&AnimatorUtility_DeoptimizeTransformHierarchy),
    nullptr,
};

void RegisterAnimatorUtilityBindings()
{
    RegisterBindingTable(kBindingNames, kBindingFunctions);
}
} // namespace

void AddAnimatorUtilityBindings()
{
    // This only queues the registration function; the binding table is handed over when that step
    // runs.
    AddModuleScriptBindingsStep(&RegisterAnimatorUtilityBindings);
}
