#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Tools/Testing/RegistryTestEnvironment.h"

#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"

// Mono keeps its own bookkeeping (allocated through its glib layer) until the
// process ends; only those blocks are left out of the leak report.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:monoeg_g_calloc\nleak:monoeg_malloc\nleak:monoeg_realloc\nleak:monoeg_g_malloc\n";
}

int main(int argc, char** argv)
{
    RegisterAreasForTests();
    if (argc >= 3 && strcmp(argv[1], kMonoChildOption) == 0)
    {
        for (const std::string& complaint : SetUpEngineTestTypeSystem())
            fprintf(stderr, "%s\n", complaint.c_str());
        GlobalManagerSlots::FillSlotTypes();
        return RunMonoChild(argc, argv);
    }
    testing::InitGoogleTest(&argc, argv);
    AddRegistryTestEnvironment();
    AddMonoTypeSystemTestEnvironment();
    return RUN_ALL_TESTS();
}
