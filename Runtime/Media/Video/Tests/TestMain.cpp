#include <string>

#include <gtest/gtest.h>

#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Tools/Testing/RegistryTestEnvironment.h"

namespace
{
// The engine's type system as the player builds it, the manager slot types
// and the modules' start-up (the audio interface whose movie hooks reach the video textures).
class MediaTypeSystemEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        for (const std::string& complaint : SetUpEngineTestTypeSystem())
            ADD_FAILURE() << complaint;
        GlobalManagerSlots::FillSlotTypes();
        InitializeEngineModules();
    }
    void TearDown() override
    {
        TearDownTestTypeSystem();
        CleanupEngineModules();
    }
};
} // namespace

int main(int argc, char** argv)
{
    RegisterAreasForTests();
    testing::InitGoogleTest(&argc, argv);
    AddRegistryTestEnvironment();
    testing::AddGlobalTestEnvironment(new MediaTypeSystemEnvironment());
    return RUN_ALL_TESTS();
}
