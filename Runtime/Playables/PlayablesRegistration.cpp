// What the playables area installs, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Playables/PlayableBindings.h"
#include "Runtime/Playables/PlayableGraphRegistry.h"

namespace
{
void KeepCallbackTable() {}

// Before the script domain goes, queued requests run and the callback table
// (which names methods of that domain) is dropped.
void DropCallbackTable()
{
    if (PlayableGraphRegistry* registry = GetPlayableGraphRegistry())
        registry->DrainAndClearCallbackTable();
}
} // namespace

void RegisterPlayablesArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kCore:
        CreatePlayableGraphRegistry();
        // At engine shut-down, once every object is gone: the graphs still
        // alive, and those posted for destruction, go with the registry.
        GetModuleCallbacks().cleanup.Register(&DestroyPlayableGraphRegistry);
        ProvidePlayableBindings();
        AddAnimationPlayableBindings();
        RegisterScriptingClassCacheCallbacks(&KeepCallbackTable, &DropCallbackTable);
        break;
    case RegistrationLevel::kScene:
        InstallPlayablePlayerLoopPhases();
        break;
    default:
        break;
    }
}
