#include "Runtime/Navigation/NavigationModule.h"

#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
// A new, empty navigation mesh data object for a script.
NavMeshData* NavMeshDataInternalCreate()
{
    return Object::Produce<NavMeshData>();
}

const char* const kNavMeshDataBindingNames[] = {"SorviEngine.AI.NavMeshData::Internal_Create", nullptr};
const void* const kNavMeshDataBindingFunctions[] = {reinterpret_cast<const void*>(&NavMeshDataInternalCreate), nullptr};

void RegisterNavigationBindings()
{
    RegisterBindingTable(kNavMeshDataBindingNames, kNavMeshDataBindingFunctions);
}
} // namespace

void RegisterNavigationClasses(TypeRegistry& registry)
{
    RegisterObjectClass<NavMeshProjectSettings>(registry, {126, "NavMeshProjectSettings"});
    RegisterObjectClass<NavMeshData>(registry, {238, "NavMeshData"});
    RegisterObjectClass<NavMeshAgent>(registry, {195, "NavMeshAgent"});
    RegisterObjectClass<NavMeshSettings>(registry, {196, "NavMeshSettings"});
    RegisterObjectClass<OffMeshLink>(registry, {191, "OffMeshLink"});
    RegisterObjectClass<NavMeshObstacle>(registry, {208, "NavMeshObstacle"});
}

void RegisterNavigationModule(TypeRegistry& registry)
{
    RegisterNavigationClasses(registry);
    AddModuleScriptBindingsStep(&RegisterNavigationBindings);
}

const char* const* GetNavMeshDataBindingNames()
{
    return kNavMeshDataBindingNames;
}
