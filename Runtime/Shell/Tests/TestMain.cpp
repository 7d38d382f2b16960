#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Tools/Testing/RegistryTestEnvironment.h"

#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Shell/Tests/ShellTestProcesses.h"

namespace
{
// The program's one type system: the engine's classes and every test file's
// test classes, built before the first test, then the manager slot types and
// the modules' start-up step, as the player takes them after registration.
class ShellTypeSystemEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        for (const std::string& complaint : SetUpEngineTestTypeSystem())
            ADD_FAILURE() << complaint;
        GlobalManagerSlots::FillSlotTypes();
        InitializeEngineModules();
    }

    void TearDown() override { TearDownTestTypeSystem(); }
};
} // namespace

// Runs the tests, or, when started as a helper of a test, the helper's role.
int main(int argc, char** argv)
{
    RegisterAreasForTests();
    if (argc >= 3 && strcmp(argv[1], kShellHelperOption) == 0)
        return RunShellTestHelper(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    AddRegistryTestEnvironment();
    testing::AddGlobalTestEnvironment(new ShellTypeSystemEnvironment());
    return RUN_ALL_TESTS();
}
