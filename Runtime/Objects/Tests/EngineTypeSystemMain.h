#pragma once

#include <string>

#include <gtest/gtest.h>

#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Tools/Testing/RegistryTestEnvironment.h"

// The engine's type system as the player builds it: every class with the
// program's test classes, the class callbacks, the manager slot types and
// the modules' start-up.
class EngineTypeSystemEnvironment : public ::testing::Environment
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

// The main of a test program that needs the engine's objects: the areas
// through the registry list, then the type system and the modules.
inline int RunEngineTypeSystemTests(int argc, char** argv)
{
    RegisterAreasForTests();
    testing::InitGoogleTest(&argc, argv);
    AddRegistryTestEnvironment();
    testing::AddGlobalTestEnvironment(new EngineTypeSystemEnvironment());
    return RUN_ALL_TESTS();
}
