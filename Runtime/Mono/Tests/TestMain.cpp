#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"

namespace
{
// The engine's type system, as the player builds it before scripting loads.
class MonoTypeSystemEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        for (const std::string& complaint : SetUpEngineTestTypeSystem())
            ADD_FAILURE() << complaint;
        GlobalManagerSlots::FillSlotTypes();
    }
};
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && strcmp(argv[1], kMonoChildOption) == 0)
    {
        for (const std::string& complaint : SetUpEngineTestTypeSystem())
            fprintf(stderr, "%s\n", complaint.c_str());
        GlobalManagerSlots::FillSlotTypes();
        return RunMonoChild(argc, argv);
    }
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new MonoTypeSystemEnvironment());
    return RUN_ALL_TESTS();
}
