/*
 * Describes the navigation classes to the type registry, each with an id and a name plus the facts
 * and callbacks it needs. RegisterNavigationModule is the entry point, queued at the core level by
 * RegisterNavigationArea, and hands the registry on to RegisterNavigationClasses. Each record is
 * filled in completely before it is passed on, and no state is kept here between calls.
 */
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Navigation/System/NavigationSystem.h"

#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TypeRegistry.h"

void RegisterNavigationClasses(TypeRegistry& registry)
{
    ObjectClassInfo projectSettings{126, "NavMeshProjectSettings"};
    projectSettings.facts.globalManagerSlot = kNavMeshProjectSettingsSlot;
    RegisterObjectClass<NavMeshProjectSettings>(registry, projectSettings);
    RegisterObjectClass<NavMeshData>(registry, {238, "NavMeshData"});
    // The agent's class carries the module's lifetime: the navigation system
    // and its player-loop phases.
    ObjectClassInfo agent{195, "NavMeshAgent"};
    agent.initCallback = &InitializeNavigationModule;
    agent.cleanupCallback = &CleanupNavigationModule;
    RegisterObjectClass<NavMeshAgent>(registry, agent);
    ObjectClassInfo settings{196, "NavMeshSettings"};
    // A manager class of its own, so it needs a different slot from NavMeshProjectSettings.
    settings.facts.globalManagerSlot = kNavMeshSettingsSlot;
    RegisterObjectClass<NavMeshSettings>(registry, settings);
    ObjectClassInfo info{191, "OffMeshLink"};
    info.facts.allowMultiple = true;
    RegisterObjectClass<OffMeshLink>(registry, info);
    ObjectClassInfo obstacle{208, "NavMeshObstacle"};
    // Unlike the agent, this class sets no cleanup callback.
    obstacle.initCallback = &NavMeshObstacle::InitializeClass;
    RegisterObjectClass<NavMeshObstacle>(registry, obstacle);
}

void RegisterNavigationModule(TypeRegistry& registry)
{
    // The navigation script API is the navigation script module's (modules/AI).
    RegisterNavigationClasses(registry);
}
