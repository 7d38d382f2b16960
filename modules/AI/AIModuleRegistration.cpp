// What the navigation script module installs, level by level (see
// AreaRegistry.h): its script-registration step, which registers the
// component tables, then the query, data and build tables.
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "modules/AI/NavMeshScriptingClasses.h"

namespace
{
void RegisterAIBindings()
{
    RegisterNavMeshComponentBindings();
    RegisterNavMeshQueryBindings();
}
} // namespace

void RegisterAIModuleArea(RegistrationLevel level)
{
    if (level != RegistrationLevel::kCore)
        return;
    AddModuleScriptBindingsStep(&RegisterAIBindings);
}
