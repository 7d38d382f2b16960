/*
 * Covers how a fatal error is reported and ends the process, and how a command line is split into
 * arguments. The fixture redirects termination to RecordExit, so FatalError returns to the test
 * and the exit code can be read. The dialog switch and the command line are shared by the whole
 * process and are reset after each test. The accumulated start-up messages and the last shown
 * error text are not, so the tests compare those with what was there before.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Foundation/Utilities/Tests/TerminateCapture.h"
#include "Runtime/Shell/Services/ErrorDialogs.h"
#include "Runtime/Shell/Startup/ProcessCommandLine.h"
#include "Runtime/Shell/Tests/ShellTestProcesses.h"

namespace
{
// The value -1 means that no exit was requested, which keeps it apart from the 1 that FatalError
// passes.
int s_ExitCode = -1;
void RecordExit(int exitCode)
{
    s_ExitCode = exitCode;
}

// The command-line reader turns dialogs off for either option.
void ReadDialogOptions()
{
    SetNoDialogs(HasCommandLineArgument(CommandLineOption::SilentCrashes) ||
                 HasCommandLineArgument(CommandLineOption::NoDialogs));
}

class ErrorDialogsFixture : public testing::Test
{
protected:
    void SetUp() override { s_ExitCode = -1; }
    void TearDown() override
    {
        // Dialogs left off would silence the error output that another test expects to capture.
        SetNoDialogs(false);
        static const char* const kNoArguments[] = {""};
        SetupCommandLine(1, kNoArguments);
    }

    ScopedTerminateRedirect m_Exit{&RecordExit};
};

TEST_F(ErrorDialogsFixture, FatalErrorWithoutDialogsShowsNothingAndEndsWithOne)
{
    static const char* const kArguments[] = {"", "/games/Demo.x86_64", "-No-Dialogs"};
    SetupCommandLine(3, kArguments);
    ReadDialogOptions();
    ASSERT_TRUE(GetNoDialogs());
    // An earlier test may have left a text here, so the check is for no change and not for an
    // empty string.
    const std::string shownBefore = GetShownErrorText().CStr();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    FatalError("Data folder not found");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(s_ExitCode, 1);
    EXPECT_EQ(shownBefore, GetShownErrorText().CStr());
}

TEST_F(ErrorDialogsFixture, StartUpMessagesAccumulateAndBecomeTheDialogsDetails)
{
    // Before any start-up message a fatal error is a plain message box.
    if (GetAccumulatedPlayerMessages().Empty())
    {
        // This branch runs only if nothing has been accumulated yet. With start-up messages
        // present the output takes the longer form with details, checked further down.
        testing::internal::CaptureStderr();
        FatalError("SSE2 required");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fatal error: SSE2 required\n");
        EXPECT_EQ(s_ExitCode, 1);
    }
    const std::string before = GetAccumulatedPlayerMessages().CStr();
    testing::internal::CaptureStdout();
    // On standard output a message ends with a plain line feed, while the accumulated text joins
    // messages with a carriage return and line feed. A line break inside the message is kept as it
    // is in both.
    LogPlayerMessage("There should be '%s_Data'\r\nfolder next to the executable", "Demo");
    LogPlayerMessage("Failed to load mono");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "There should be 'Demo_Data'\r\nfolder next to the executable\nFailed to load mono\n");
    const std::string added = "There should be 'Demo_Data'\r\nfolder next to the executable\r\nFailed to load mono";
    EXPECT_EQ(std::string(GetAccumulatedPlayerMessages().CStr()), before.empty() ? added : before + "\r\n" + added);

    // Reset because the first part may have left a 1, which would satisfy the last exit check
    // without a new exit.
    s_ExitCode = -1;
    testing::internal::CaptureStderr();
    FatalError("Data folder not found");
    const std::string shown = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // output begins.
    EXPECT_EQ(shown.rfind("Error: Data folder not found\nDetails:\n", 0), 0u) << shown;
    // In the shown details the carriage returns are gone, and the messages are separated by line
    // feeds alone.
    EXPECT_NE(shown.find("There should be 'Demo_Data'\nfolder next to the executable\nFailed to load mono\n"),
              std::string::npos)
        << shown;
    EXPECT_EQ(s_ExitCode, 1);
    // Only the error itself is kept as the shown text, without the details.
    EXPECT_STREQ(GetShownErrorText().CStr(), "Data folder not found");
}

// The splitter gets a writable copy of the text, and the results are copied into strings before
// that copy goes out of scope.
std::vector<std::string> Split(const char* commandLine)
{
    std::string text(commandLine);
    std::vector<const char*> arguments;
    SplitCommandLine(text.data(), arguments);
    return std::vector<std::string>(arguments.begin(), arguments.end());
}

// The result has an empty argument in front of the program path, and this is the only one left
// when the line is empty or a lone quote.
TEST(CommandLineSplitTest, SplitsByTheDesktopRules)
{
    const struct
    {
        const char* commandLine;
        std::vector<std::string> arguments;
    } cases[] = {
        {"\"C:\\My Games\\Demo.exe\" -logfile \"C:\\My Logs\\log.txt\" -batchmode",
         {"", "C:\\My Games\\Demo.exe", "-logfile", "C:\\My Logs\\log.txt", "-batchmode"}},
        // A quoted argument that is never closed loses its last character.
        {"demo.exe -logfile \"unclosed", {"", "demo.exe", "-logfile", "unclose"}},
        // In a later quoted argument a backslash and a quote stay as they are.
        {"demo.exe \"a\\\"b c\"", {"", "demo.exe", "a\\\"b c"}},
        // Inside the program path a quote ends the quoting and disappears.
        {"\"C:\\Games\\\"Demo.exe -x", {"", "C:\\Games\\Demo.exe", "-x"}},
        {" \t demo.exe\t\t-popupwindow \r\n", {"", "demo.exe", "-popupwindow"}},
        {"", {""}},
        {"\"", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split(c.commandLine), c.arguments) << c.commandLine;
}
TEST(CommandLineSplitTest, TheProcessArgumentsReachTheQueries)
{
    // A separate process is started so that the arguments arrive the way they do at a real program
    // start. The path with a space must come through as one argument.
    HelperProcess helper;
    ASSERT_TRUE(helper.Start(GetTestProgramPath(), "command-line", {"-BatchMode", "-logfile", "/tmp/my log.txt"}));
    std::string line;
    ASSERT_TRUE(helper.ReadLine(line));
    EXPECT_EQ(line, "1 /tmp/my log.txt");
    EXPECT_EQ(helper.Wait(), 0);
}
} // namespace
