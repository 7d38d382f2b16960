#include <string>

#include <gtest/gtest.h>

#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"

namespace
{
// The program's one type system: the engine's classes, built before the
// first test, with the manager slot types.
class DevicesTypeSystemEnvironment : public ::testing::Environment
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
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new DevicesTypeSystemEnvironment());
    return RUN_ALL_TESTS();
}
