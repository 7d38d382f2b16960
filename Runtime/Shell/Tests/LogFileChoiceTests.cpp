/*
 * Checks how the log path is chosen from the command line, what happens to a previous log, where
 * the low-integrity log goes and what a crash copies. Each test works in its own temporary data
 * folder, with the environment override removed and termination redirected into a variable. The
 * chosen path is process-wide state, so teardown resets it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Foundation/Utilities/Tests/TerminateCapture.h"
#include "Runtime/Shell/Services/ErrorDialogs.h"
#include "Runtime/Shell/Crash/LogFileChoice.h"
#include "Runtime/Shell/Tests/ShellTestProcesses.h"

namespace fs = std::filesystem;

namespace
{
// Holds the code given to the redirected exit; -100 means that no exit was asked for.
int s_ExitCode = -100;

class LogFileChoiceTest : public ::testing::Test
{
protected:
    void SetUp() override { s_ExitCode = -100; }
    void TearDown() override { SetLogFilePath(nullptr); }

    String Choose(std::vector<std::string> options)
    {
        m_CommandLine.Set(options);
        return ChooseLogFile(String(m_Data.Path().c_str()));
    }
    std::string DefaultLog() const { return m_Data.Path() + "/output_log.txt"; }

    // Clears the variable for the test, so the environment of the person running it cannot change
    // the chosen path.
    ScopedEnvironment m_NoOverride{"SORVI_LOG_FILE", nullptr};
    TemporaryFolder m_Data;
    ScopedTerminateRedirect m_Exit{[](int code) { s_ExitCode = code; }};
    TestCommandLine m_CommandLine;
};

TEST_F(LogFileChoiceTest, OptionsChooseThePath)
{
    const std::string chosen = m_Data.Path() + "/chosen.txt";
    struct Case
    {
        std::vector<std::string> options;
        std::string expected;
    };
    // "-nolog" wins over "-logfile" and gives an empty path, even when a file is named.
    const Case cases[] = {
        {{}, DefaultLog()},
        {{"-logfile", chosen}, chosen},
        {{"-logfile"}, DefaultLog()}, // without a value: the default
        {{"-nolog", "-logfile", chosen}, ""},
        {{"-nolog"}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(Choose(c.options).CStr()), c.expected) << c.options.size();
}

TEST_F(LogFileChoiceTest, PreviousLogIsDeleted)
{
    std::ofstream(DefaultLog()) << "previous run\n";
    EXPECT_EQ(std::string(Choose({}).CStr()), DefaultLog());
    EXPECT_FALSE(fs::exists(DefaultLog()));
}

TEST_F(LogFileChoiceTest, OnlyARegularFileIsRemovedAsThePreviousLog)
{
    // A log path naming a link (or a device such as /dev/null) is not deleted.
    const std::string target = m_Data.Path() + "/kept.txt";
    const std::string link = m_Data.Path() + "/link.txt";
    std::ofstream(target) << "kept\n";
    fs::create_symlink(target, link);
    EXPECT_EQ(std::string(Choose({"-logfile", link}).CStr()), link);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(target));
}

// The low-integrity log's folder below the data home, in a program of its
// own: the data home is read once a process and kept. Answers 0 when the
// path and its folder are right, after removing the program's folders.
void CheckLowIntegrityLogFolder(const std::string& dataFolder, const std::string& dataHome)
{
    const std::string path = GetLowIntegrityLogPath(String(dataFolder.c_str())).CStr();
    // Each dot and slash of "../../Escape/Game" becomes an underscore: the six leading characters
    // give six underscores and the later slash one more. The product name therefore stays a single
    // folder below "Acme".
    const fs::path expectedFolder = fs::path(dataHome) / "Acme" / "______Escape_Game";
    const bool sound =
        path == (expectedFolder / "output_log.txt").string() && fs::is_directory(expectedFolder) && s_ExitCode == -100;
    if (!sound)
        std::fprintf(stderr, "log path '%s', expected below '%s'\n", path.c_str(), expectedFolder.c_str());
    // std::_Exit runs no destructors, so the temporary folders of this process must be removed by
    // hand.
    fs::remove_all(dataFolder);
    fs::remove_all(dataHome);
    std::_Exit(sound ? 0 : 1);
}

TEST_F(LogFileChoiceTest, LowIntegrityFolderFromAppInfoWithSafeNames)
{
    TemporaryFolder dataHome;
    ScopedEnvironment home("XDG_DATA_HOME", dataHome.Path().c_str());
    std::ofstream(m_Data.Path() + "/app.info") << "Acme\n../../Escape/Game";
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // The threadsafe style starts the test program afresh for the child, which therefore reads
    // XDG_DATA_HOME itself. A plain fork would inherit a data home that an earlier test had
    // already made the process read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CheckLowIntegrityLogFolder(m_Data.Path(), dataHome.Path()), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(LogFileChoiceTest, LowIntegrityWithoutAppInfoIsFatal)
{
    // Two ways to lack the information: no file at all, and a file with a company line but no
    // product line.
    for (const char* contents : {static_cast<const char*>(nullptr), "only a company"})
    {
        // Reset on each pass, otherwise the 1 left by the first pass would satisfy the second.
        s_ExitCode = -100;
        fs::remove(m_Data.Path() + "/app.info");
        if (contents != nullptr)
            std::ofstream(m_Data.Path() + "/app.info") << contents;
        EXPECT_TRUE(GetLowIntegrityLogPath(String(m_Data.Path().c_str())).Empty());
        EXPECT_EQ(s_ExitCode, 1);
        EXPECT_EQ(GetShownErrorText(), "Missing 'app.info' in Data folder");
    }
}

TEST_F(LogFileChoiceTest, CrashCopiesTheDataFolderLogIntoTheCrashFolder)
{
    // The log is sent elsewhere on purpose: the crash still copies output_log.txt from the data
    // folder, not the file chosen here.
    Choose({"-logfile", m_Data.Path() + "/elsewhere.txt"});
    std::ofstream(DefaultLog()) << "the data folder's log\n";
    TemporaryFolder crash;
    OnPlayerCrash(crash.Path().c_str());
    EXPECT_EQ(ReadFileText(crash.Path() + "/output_log.txt"), "the data folder's log\n");
}
} // namespace
