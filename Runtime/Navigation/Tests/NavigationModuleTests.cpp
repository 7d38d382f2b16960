/*
 * Gives the test program a callback that registers the navigation classes, then checks each one's
 * class id, name and base class against a table.
 */
#include <gtest/gtest.h>

#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Tests/RegisteredClassExpectations.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
const TypeSystemTestRegistration s_Classes(
    [](TypeRegistry& registry)
    {
        // Behaviour is registered ahead of the navigation classes because three of them derive
        // from it.
        GameManager::RegisterClass(registry);
        Behaviour::RegisterType(registry);
        RegisterNavigationClasses(registry);
    });

TEST(NavigationModuleTest, ClassesAreRegisteredWithTheirIdsAndBases)
{
    const RegisteredClassExpectation cases[] = {
        {126, "NavMeshProjectSettings", "GlobalGameManager", false},
        {238, "NavMeshData", "NamedObject", false},
        {195, "NavMeshAgent", "Behaviour", false},
        {196, "NavMeshSettings", "LevelGameManager", false},
        {191, "OffMeshLink", "Behaviour", false},
        {208, "NavMeshObstacle", "Behaviour", false},
    };
    // Each row holds the id, the name and the base; a changed id would no longer match data stored
    // under the old one.
    for (const RegisteredClassExpectation& c : cases)
        ExpectRegisteredClass(c);
}
} // namespace
