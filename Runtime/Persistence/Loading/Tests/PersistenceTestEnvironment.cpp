#include <gtest/gtest.h>
#include <string>

#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"

namespace
{
// The program's one type system: the engine's classes and every test file's
// test classes, built before the first test, then the manager slot types.
class PersistenceTypeSystemEnvironment : public ::testing::Environment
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

::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new PersistenceTypeSystemEnvironment());
} // namespace
