// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/IMGUI/GUIDispatcher.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// The module's start (the interface, the dispatcher and the contexts) and its
// clean-up.
void RegisterIMGUIModule(TypeRegistry&)
{
    AddModuleInitializeStep(&IMGUIModuleInitialize);
    GetModuleCallbacks().cleanup.Register(&IMGUIModuleCleanup);
}
} // namespace

void RegisterIMGUIArea(RegistrationLevel level)
{
    if (level == RegistrationLevel::kCore)
        AddModuleClassRegistration(&RegisterIMGUIModule);
    else if (level == RegistrationLevel::kScene)
        InstallIMGUIPlayerLoop();
}
