#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
BindingRegistrationFunction s_CoreBindings[kCoreBindingFileCount] = {};
} // namespace

int ProvideCoreBindingRegistration(CoreBindingFile file, BindingRegistrationFunction function)
{
    if (file >= 0 && file < kCoreBindingFileCount)
        s_CoreBindings[file] = function;
    return 0;
}

void RegisterAllScriptBindings()
{
    for (BindingRegistrationFunction registration : s_CoreBindings)
        if (registration != nullptr)
            registration();
    InitializeEngineModules();
    RegisterEngineModuleBindings();
}
