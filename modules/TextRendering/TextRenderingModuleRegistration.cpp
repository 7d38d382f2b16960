// What the text rendering script module installs, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "modules/TextRendering/TextRenderingBindings.h"

void RegisterTextRenderingModuleArea(RegistrationLevel level)
{
    if (level != RegistrationLevel::kCore)
        return;
    AddModuleScriptBindingsStep(&TextRenderingModule::RegisterBindings);
}
