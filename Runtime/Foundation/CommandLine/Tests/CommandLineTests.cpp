/*
 * Checks option matching, value lists, run flags and the stack trace option against made-up
 * argument vectors. Each test hands its arguments to the fixture's Setup, which keeps them in
 * m_Args because the command line stores only a pointer to them. That pointer and the stack trace
 * policies are shared by the whole process, so the fixture saves the policies before a test, then
 * empties the command line and restores the policies after it.
 */
#include "Runtime/Foundation/CommandLine/CommandLine.h"

#include "Runtime/Foundation/Logging/LogAssert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Sets up the command line for one test and restores the previous state.
class CommandLineTest : public testing::Test
{
protected:
    // The command line is emptied while m_Args still exists, so the stored pointer does not
    // outlive the array. The policies are restored because a test may have changed them through
    // the stack trace option.
    void TearDown() override
    {
        SetupCommandLine(0, nullptr);
        for (int t = 0; t < kLogTypeCount; ++t)
            SetStackTraceLogType(t, m_SavedPolicies[t]);
    }
    void SetUp() override
    {
        for (int t = 0; t < kLogTypeCount; ++t)
            m_SavedPolicies[t] = GetStackTraceLogType(t);
    }

    void Setup(std::vector<const char*> args)
    {
        // This replaces the array the stored pointer may still refer to, so SetupCommandLine must
        // follow before any query.
        m_Args = std::move(args);
        SetupCommandLine(static_cast<int>(m_Args.size()), m_Args.data());
    }

    static std::vector<std::string> Values(const char* name)
    {
        std::vector<std::string> out;
        for (const String& s : GetCommandLineArgumentValuesNamed(name))
            out.emplace_back(s.CStr(), s.Length());
        return out;
    }

    std::vector<const char*> m_Args;
    int m_SavedPolicies[kLogTypeCount] = {};
};

using Strings = std::vector<std::string>;
} // namespace

TEST_F(CommandLineTest, OptionsMatchIgnoringAsciiCase)
{
    Setup({"/opt/game/Game.x86_64", "-BATCHMODE", "-Width", "1024"});
    EXPECT_TRUE(HasCommandLineArgument(CommandLineOption::BatchMode));
    EXPECT_TRUE(HasCommandLineArgumentNamed("width"));
    EXPECT_FALSE(HasCommandLineArgumentNamed("batch"));
    EXPECT_FALSE(HasCommandLineArgumentNamed("1024")); // a value is no option
    EXPECT_FALSE(HasCommandLineArgumentNamed(nullptr));

    // The executable's own argument is compared like any other.
    Setup({"-nographics"});
    EXPECT_TRUE(HasCommandLineArgument(CommandLineOption::NoGraphics));
}

TEST_F(CommandLineTest, ValuesRunUpToTheNextOption)
{
    Setup({"Game", "-width", "1024", "-height", "768", "-files", "a.txt", "-", "b.txt", "-screen", "-level", "-5",
           "-width", "640"});
    EXPECT_EQ(GetCommandLineArgumentValueNamed("width"), "1024"); // first occurrence only
    EXPECT_EQ(Values("width"), Strings{"1024"});
    EXPECT_EQ(GetCommandLineArgumentValueNamed("HEIGHT"), "768");
    // A lone "-" is a value.
    EXPECT_EQ(Values("files"), (Strings{"a.txt", "-", "b.txt"}));
    // No values, a negative number ends the list, and a missing option.
    EXPECT_TRUE(Values("screen").empty());
    EXPECT_TRUE(GetCommandLineArgumentValueNamed("screen").Empty());
    EXPECT_TRUE(Values("level").empty());
    EXPECT_TRUE(GetCommandLineArgumentValueNamed("level").Empty());
    EXPECT_TRUE(Values("missing").empty());
    EXPECT_TRUE(GetCommandLineArgumentValueNamed("missing").Empty());
    // The last option has one value and then the end of the arguments.
    Setup({"Game", "-logFile"});
    EXPECT_TRUE(GetCommandLineArgumentValueNamed("logFile").Empty());
}

TEST_F(CommandLineTest, RunFlags)
{
    struct Case
    {
        std::vector<const char*> args;
        bool batch, test, interactive;
    };
    // A test run alone stays interactive, since IsInteractiveRun looks at the batch and automated
    // flags and not at the test flag.
    const Case cases[] = {
        {{"Game"}, false, false, true},
        {{"Game", "-batchmode"}, true, false, false},
        {{"Game", "-automated"}, false, false, false},
        {{"Game", "-runTests"}, false, true, true},
        {{"Game", "-runEditorTests", "-batchmode"}, true, true, false},
    };
    for (const Case& c : cases)
    {
        Setup(c.args);
        EXPECT_EQ(IsBatchMode(), c.batch);
        EXPECT_EQ(IsTestRun(), c.test);
        EXPECT_EQ(IsInteractiveRun(), c.interactive);
    }
    // The last case left the batch flag on, so this shows that an empty setup works the flags out
    // anew instead of keeping old ones.
    SetupCommandLine(0, nullptr);
    EXPECT_FALSE(IsBatchMode());
    EXPECT_TRUE(IsInteractiveRun());
    EXPECT_FALSE(HasCommandLineArgument(CommandLineOption::BatchMode));
}

TEST_F(CommandLineTest, StackTraceOptionSetsEveryLogType)
{
    struct Case
    {
        const char* value;
        int policy; // -1: unchanged
    };
    // "full" and "NONE" change nothing because values are compared in exact case, unlike option
    // names. "-5" is taken for an option, so the value read is an empty String that matches no
    // policy.
    const Case cases[] = {{"None", kStackTraceNone},
                          {"ScriptOnly", kStackTraceScriptOnly},
                          {"Full", kStackTraceFull},
                          {"full", -1},
                          {"NONE", -1},
                          {"-5", -1}};
    for (const Case& c : cases)
    {
        for (int t = 0; t < kLogTypeCount; ++t)
            SetStackTraceLogType(t, t % 3); // a mix, so "unchanged" is visible
        Setup({"Game", "-stackTraceLogType", c.value});
        // An expected -1 asks for the mix set above, a policy for that same value in each type.
        for (int t = 0; t < kLogTypeCount; ++t)
            EXPECT_EQ(GetStackTraceLogType(t), c.policy < 0 ? t % 3 : c.policy) << c.value << " type " << t;
    }
}
