#pragma once

#include <gtest/gtest.h>

#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Tests/EngineTestEnvironment.h"
#include "Tools/Testing/RegistryTestEnvironment.h"

// The engine's type system with the modules started on it (their interfaces
// and player-loop phases), stopped before the type system goes.
class EngineModulesEnvironment : public EngineTypeSystemEnvironment
{
public:
    void SetUp() override
    {
        EngineTypeSystemEnvironment::SetUp();
        InitializeEngineModules();
    }
    void TearDown() override
    {
        EngineTypeSystemEnvironment::TearDown();
        CleanupEngineModules();
    }
};

// The main of a test program that needs the engine's objects and modules:
// the areas through the registry list, then the type system and the modules.
inline int RunEngineTypeSystemTests(int argc, char** argv)
{
    RegisterAreasForTests();
    testing::InitGoogleTest(&argc, argv);
    AddRegistryTestEnvironment();
    testing::AddGlobalTestEnvironment(new EngineModulesEnvironment());
    return RUN_ALL_TESTS();
}
