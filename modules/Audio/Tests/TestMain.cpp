// The main of the audio module's tests: the engine's type system and one
// scripting runtime, as the scripting runtime's own tests have them.
#include <gtest/gtest.h>

#include "Tools/Testing/RegistryTestEnvironment.h"

#include "Runtime/Mono/Tests/MonoTestSupport.h"

// Mono keeps its own bookkeeping (allocated through its glib layer) until the
// process ends; only those blocks are left out of the leak report.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:monoeg_g_calloc\nleak:monoeg_malloc\nleak:monoeg_realloc\nleak:monoeg_g_malloc\n";
}

int main(int argc, char** argv)
{
    RegisterAreasForTests();
    testing::InitGoogleTest(&argc, argv);
    AddRegistryTestEnvironment();
    AddMonoTypeSystemEnvironment();
    return RUN_ALL_TESTS();
}
