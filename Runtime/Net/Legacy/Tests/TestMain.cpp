#include <gtest/gtest.h>

#include "Runtime/Objects/Tests/EngineTestEnvironment.h"
#include "Tools/Testing/RegistryTestEnvironment.h"

// The legacy networking's tests make their managers as objects: the program
// builds the engine's type system first.
int main(int argc, char** argv)
{
    RegisterAreasForTests();
    testing::InitGoogleTest(&argc, argv);
    AddRegistryTestEnvironment();
    testing::AddGlobalTestEnvironment(new EngineTypeSystemEnvironment());
    return RUN_ALL_TESTS();
}
