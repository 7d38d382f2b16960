#pragma once

#include <gtest/gtest.h>

#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Tools/Testing/RegistryTestEnvironment.h"

// The main of a script module's tests: the engine's areas registered as the
// player registers them, the type system the player builds before scripting
// loads, and one scripting runtime for the program (see MonoTestSupport.h).
// A module's TestMain.cpp includes this header once.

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
