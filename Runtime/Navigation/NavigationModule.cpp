#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Navigation/System/NavigationSystem.h"

#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/TypeRegistry.h"

void RegisterNavigationClasses(TypeRegistry& registry)
{
    RegisterObjectClass<NavMeshProjectSettings>(registry, {126, "NavMeshProjectSettings"});
    RegisterObjectClass<NavMeshData>(registry, {238, "NavMeshData"});
    // The agent's class carries the module's lifetime: the navigation system
    // and its player-loop phases.
    ObjectClassInfo agent{195, "NavMeshAgent"};
    agent.initCallback = &InitializeNavigationModule;
    agent.cleanupCallback = &CleanupNavigationModule;
    RegisterObjectClass<NavMeshAgent>(registry, agent);
    RegisterObjectClass<NavMeshSettings>(registry, {196, "NavMeshSettings"});
    RegisterObjectClass<OffMeshLink>(registry, {191, "OffMeshLink"});
    ObjectClassInfo obstacle{208, "NavMeshObstacle"};
    obstacle.initCallback = &NavMeshObstacle::InitializeClass;
    RegisterObjectClass<NavMeshObstacle>(registry, obstacle);
}

void RegisterNavigationModule(TypeRegistry& registry)
{
    // The navigation script API is the navigation script module's (modules/AI).
    RegisterNavigationClasses(registry);
}
