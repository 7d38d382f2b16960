// What the web request script module installs, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "modules/WebRequest/WebRequestBindings.h"

void RegisterWebRequestModuleArea(RegistrationLevel level)
{
    if (level == RegistrationLevel::kServices)
        WebRequestBindings::InstallManagedRedirects();
    if (level != RegistrationLevel::kCore)
        return;
    AddModuleScriptBindingsStep(&WebRequestBindings::RegisterBindings);
    GetModuleCallbacks().cleanup.Register(&WebRequestBindings::ReleaseScriptOwnedObjects);
}
