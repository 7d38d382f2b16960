#include <cstring>
#include <gtest/gtest.h>

#include "Runtime/Shell/Tests/ShellTestProcesses.h"

// Runs the tests, or, when started as a helper of a test, the helper's role.
int main(int argc, char** argv)
{
    if (argc >= 3 && strcmp(argv[1], kShellHelperOption) == 0)
        return RunShellTestHelper(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
