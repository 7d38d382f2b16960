// What the immediate-mode GUI script module installs, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "modules/IMGUI/IMGUIBindings.h"

void RegisterIMGUIModuleArea(RegistrationLevel level)
{
    if (level != RegistrationLevel::kCore)
        return;
    AddModuleScriptBindingsStep(&IMGUIModule::RegisterBindings);
}
