/*
 * Checks both ends of process termination: a redirected request reaches the installed recorder
 * with its code, and the default handler really exits with the code after flushing its output.
 */
#include "Runtime/Foundation/Utilities/Terminator.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "Runtime/Foundation/Utilities/Tests/TerminateCapture.h"

namespace
{
TEST(TerminatorTest, AnInstalledTerminatorObservesTheCodeAndTheProcessOneIsPutBack)
{
    EXPECT_EQ(TerminatorSeam().Installed(), nullptr);
    {
        TerminateCapture capture;
        TerminateProcess(42);
        EXPECT_EQ(capture.Calls(), 1);
        EXPECT_EQ(capture.LastExitCode(), 42);
    }
    EXPECT_EQ(TerminatorSeam().Installed(), nullptr);
}

TEST(TerminatorDeathTest, DefaultHandlerEndsTheProcessWithTheCodeAndKeepsOutput)
{
    // The statement runs in a child process, so the new stderr buffering and the cleared handler
    // do not affect the test runner.
    EXPECT_EXIT(
        {
            // Fully buffered, so the text only appears if the handler flushes.
            static char buffer[256];
            setvbuf(stderr, buffer, _IOFBF, sizeof(buffer));
            TerminatorSeam().Install(nullptr);
            fprintf(stderr, "buffered before exit");
            TerminateProcess(3);
        },
        testing::ExitedWithCode(3), "buffered before exit");
}
} // namespace
