// The main of the test programs that have none of their own.
#include <gtest/gtest.h>

#include "Tools/Testing/RegistryTestEnvironment.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    RegisterAreasForTests();
    AddRegistryTestEnvironment();
    return RUN_ALL_TESTS();
}
