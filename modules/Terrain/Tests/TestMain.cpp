// The main of the terrain module's tests: the engine's areas registered, as
// the player registers them.
#include <gtest/gtest.h>

#include "Tools/Testing/RegistryTestEnvironment.h"

int main(int argc, char** argv)
{
    RegisterAreasForTests();
    testing::InitGoogleTest(&argc, argv);
    AddRegistryTestEnvironment();
    return RUN_ALL_TESTS();
}
