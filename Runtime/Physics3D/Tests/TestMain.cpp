#include <string>

#include <gtest/gtest.h>

#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Tools/Testing/RegistryTestEnvironment.h"

namespace
{
// The engine's type system as the player builds it, with the manager slot
// types. The class callbacks start the physics module; it is stopped again
// at once, since the kit tests make a foundation of their own and the manager
// tests start the module for each test.
class Physics3DTypeSystemEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        for (const std::string& complaint : SetUpEngineTestTypeSystem())
            ADD_FAILURE() << complaint;
        GlobalManagerSlots::FillSlotTypes();
        PhysicsManager::CleanupClass();
    }
    void TearDown() override { TearDownTestTypeSystem(); }
};
} // namespace

int main(int argc, char** argv)
{
    RegisterAreasForTests();
    testing::InitGoogleTest(&argc, argv);
    AddRegistryTestEnvironment();
    testing::AddGlobalTestEnvironment(new Physics3DTypeSystemEnvironment());
    return RUN_ALL_TESTS();
}
