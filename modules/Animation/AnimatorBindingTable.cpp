// SorviEngine.Animator's script calls assembled in their registered order
// from the topic files that implement them.
#include "modules/Animation/AnimatorBindingTable.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// Each SORVI_ANIMATOR_BINDING entry of the .def becomes one string here, so get_speed turns into
// "SorviEngine.Animator::get_speed"; the comma in the macro separates the entries.
#define SORVI_ANIMATOR_BINDING(method) "SorviEngine.Animator::" #method,
const char* const kAnimatorBindingNames[] = {
#include "modules/Animation/AnimatorBindings.def"
    nullptr,
};
#undef SORVI_ANIMATOR_BINDING
// Leaves out the closing nullptr, which strcmp must not be given.
constexpr size_t kAnimatorBindingCount = sizeof(kAnimatorBindingNames) / sizeof(kAnimatorBindingNames[0]) - 1;
// sizeof also counts the terminating zero, hence 23 - 1 = 22; a full name plus 22 points at
// "get_speed".
constexpr size_t kClassPrefixLength = sizeof("SorviEngine.Animator::") - 1;

using PartFunction = const AnimatorBinding* (*)();
const PartFunction kParts[] = {&GetAnimatorSettingBindings, &GetAnimatorRootMotionBindings,
                               &GetAnimatorParameterBindings, &GetAnimatorStateBindings, &GetAnimatorLayerBindings};

bool IsListed(const char* method)
{
    for (size_t i = 0; i < kAnimatorBindingCount; ++i)
        if (std::strcmp(kAnimatorBindingNames[i] + kClassPrefixLength, method) == 0)
            return true;
    return false;
}

void RegisterAnimatorBindingTable()
{
    for (size_t i = 0; i < kAnimatorBindingCount; ++i)
    {
        const void* function = FindAnimatorBindingFunction(kAnimatorBindingNames[i] + kClassPrefixLength);
        // A name without a function is logged and skipped, and the loop goes on with the remaining
        // names.
        if (function == nullptr)
            ErrorString(FormatString("No function for the script call %s", kAnimatorBindingNames[i]));
        else
            ScriptingAddInternalCall(kAnimatorBindingNames[i], function);
    }
}
} // namespace

const void* FindAnimatorBindingFunction(const char* method)
{
    // Parts are searched in kParts order, so the first one wins if two give the same method.
    for (PartFunction part : kParts)
        for (const AnimatorBinding* entry = part(); entry->method != nullptr; ++entry)
            if (std::strcmp(entry->method, method) == 0)
                return entry->function;
    return nullptr;
}

int CountUnlistedAnimatorBindings()
{
    int count = 0;
    // The reverse check of RegisterAnimatorBindingTable, which notices names without functions;
    // this one counts functions without names.
    for (PartFunction part : kParts)
        for (const AnimatorBinding* entry = part(); entry->method != nullptr; ++entry)
            count += IsListed(entry->method) ? 0 : 1;
    return count;
}

const char* const* GetAnimatorBindingNames()
{
    return kAnimatorBindingNames;
}

void AddAnimatorBindingTable()
{
    // Passes the function on as a step instead of registering here.
    AddModuleScriptBindingsStep(&RegisterAnimatorBindingTable);
}
