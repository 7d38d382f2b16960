#include <gtest/gtest.h>

#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
const TypeSystemTestRegistration s_Classes(
    [](TypeRegistry& registry)
    {
        GameManager::RegisterClass(registry);
        Behaviour::RegisterType(registry);
        RegisterNavigationClasses(registry);
    });

TEST(NavigationModuleTest, ClassesAreRegisteredWithTheirIdsAndBases)
{
    struct Case
    {
        int32_t id;
        const char* name;
        const char* base;
    };
    const Case cases[] = {
        {126, "NavMeshProjectSettings", "GlobalGameManager"},
        {238, "NavMeshData", "NamedObject"},
        {195, "NavMeshAgent", "Behaviour"},
        {196, "NavMeshSettings", "LevelGameManager"},
        {191, "OffMeshLink", "Behaviour"},
        {208, "NavMeshObstacle", "Behaviour"},
    };
    for (const Case& c : cases)
    {
        const TypeDescriptor* type = GetTypeRegistry()->FindByPersistentTypeID(c.id);
        ASSERT_NE(type, nullptr) << c.name;
        EXPECT_STREQ(type->className, c.name);
        ASSERT_NE(type->base, nullptr) << c.name;
        EXPECT_STREQ(type->base->className, c.base);
        EXPECT_NE(type->factory, nullptr) << c.name;
    }
    EXPECT_STREQ(GetNavMeshDataBindingNames()[0], "SorviEngine.AI.NavMeshData::Internal_Create");
}
} // namespace
