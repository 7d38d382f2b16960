/*
 * Makes the lookup of a property id from its text callable from scripts, by handing a table of
 * binding names and a parallel table of function pointers to the core bindings.
 */
#include "Runtime/Rendering/Shaders/PropertyNameUtilsBindings.h"

#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"

namespace
{
// Entry i names the function at entry i of kBindingFunctions, so both tables must keep one order.
const char* const kBindingNames[] = {"SorviEngine.PropertyNameUtils::PropertyNameFromString_Injected", nullptr};
const void* const kBindingFunctions[] = {reinterpret_cast<const void*>(&PropertyNameFromString_Injected), nullptr};
} // namespace

void ProvidePropertyNameUtilsBindings()
{
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}

void PropertyNameFromString_Injected(const char* name, int32_t* result)
{
    if (result != nullptr)
        *result = name != nullptr ? GetPropertyIDFromString(name) : -1;
}

const char* const* GetPropertyNameUtilsBindingNames()
{
    return kBindingNames;
}
