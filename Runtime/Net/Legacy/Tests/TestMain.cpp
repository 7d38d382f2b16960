#include <string>

#include <gtest/gtest.h>

#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Tools/Testing/RegistryTestEnvironment.h"

namespace
{
// The engine's type system as the player builds it, with the manager slot
// types: the legacy networking's tests make their managers as objects.
class NetTypeSystemEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        for (const std::string& complaint : SetUpEngineTestTypeSystem())
            ADD_FAILURE() << complaint;
        GlobalManagerSlots::FillSlotTypes();
    }
    void TearDown() override { TearDownTestTypeSystem(); }
};
} // namespace

int main(int argc, char** argv)
{
    RegisterAreasForTests();
    testing::InitGoogleTest(&argc, argv);
    AddRegistryTestEnvironment();
    testing::AddGlobalTestEnvironment(new NetTypeSystemEnvironment());
    return RUN_ALL_TESTS();
}
