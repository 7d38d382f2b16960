#pragma once

#include <string>

#include <gtest/gtest.h>

#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"

// A test program's one type system: the engine's classes and every test
// file's test classes, built before the first test, then the manager slot
// types. A program adds it once:
//     ::testing::AddGlobalTestEnvironment(new EngineTypeSystemEnvironment());
class EngineTypeSystemEnvironment : public ::testing::Environment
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
