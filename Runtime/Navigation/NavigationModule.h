#pragma once

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Navigation/Data/NavMeshData.h"
#include "Runtime/Navigation/Data/NavMeshProjectSettings.h"
#include "Runtime/Objects/NamedObject.h"

class TypeRegistry;

// The navigation classes as the module registers them.
#include "Runtime/Navigation/System/NavMeshAgent.h"
#include "Runtime/Navigation/System/NavMeshObstacle.h"
#include "Runtime/Navigation/System/OffMeshLink.h"

// Registers the six classes in the module's order: NavMeshProjectSettings,
// NavMeshData, NavMeshAgent, NavMeshSettings, OffMeshLink, NavMeshObstacle.
void RegisterNavigationClasses(TypeRegistry& registry);
// The module's registration: its classes (the navigation script module,
// modules/AI, holds the script API).
void RegisterNavigationModule(TypeRegistry& registry);
