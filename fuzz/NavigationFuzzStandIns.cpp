// What the navigation data asset reaches beyond itself, for the fuzz
// programs: no navigation system runs here, so a destroyed asset has no
// loaded instances to take along.

#include "Runtime/Navigation/System/NavigationSystem.h"

NavigationSystem* GetNavigationSystem()
{
    return nullptr;
}

void NavigationSystem::RemoveNavMeshDataObject(const NavMeshData&) {}
