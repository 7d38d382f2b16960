// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// The realtime GI module: its start-up and clean-up join the module lists.
void RegisterGIModule(TypeRegistry&)
{
    ModuleCallbacks& callbacks = GetModuleCallbacks();
    callbacks.initialize.Register(&GIModuleInitialize);
    callbacks.cleanup.Register(&GIModuleCleanup);
    if (callbacks.initialized)
        GIModuleInitialize();
}
} // namespace

void RegisterGIArea(RegistrationLevel level)
{
    if (level == RegistrationLevel::kCore)
        AddModuleClassRegistration(&RegisterGIModule);
    else if (level == RegistrationLevel::kScene)
        InstallGIPlayerLoopPhase();
}
