#pragma once

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshProjectSettings.h"
#include "Runtime/Objects/NamedObject.h"

class TypeRegistry;

// The navigation classes as the module registers them; their data and
// behaviour come with the navigation subsystem.

// "NavMeshAgent", 195.
// STAND-IN: NavMeshAgent: no steering, paths or crowd membership; registered class only
class NavMeshAgent : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(NavMeshAgent, Behaviour)
    NavMeshAgent(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    // Joining the navigation system comes with the navigation subsystem.
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// "OffMeshLink", 191.
// STAND-IN: OffMeshLink: no link data or traversal; registered class only
class OffMeshLink : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(OffMeshLink, Behaviour)
    OffMeshLink(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    // Joining the navigation system comes with the navigation subsystem.
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// "NavMeshObstacle", 208.
// STAND-IN: NavMeshObstacle: no carving or avoidance; registered class only
class NavMeshObstacle : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(NavMeshObstacle, Behaviour)
    NavMeshObstacle(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    // Joining the navigation system comes with the navigation subsystem.
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// Registers the six classes in the module's order: NavMeshProjectSettings,
// NavMeshData, NavMeshAgent, NavMeshSettings, OffMeshLink, NavMeshObstacle.
void RegisterNavigationClasses(TypeRegistry& registry);
// The module's registration: its classes and its script bindings.
void RegisterNavigationModule(TypeRegistry& registry);

// The module's binding table that begins with NavMeshData's creation,
// null-terminated.
const char* const* GetNavMeshDataBindingNames();
