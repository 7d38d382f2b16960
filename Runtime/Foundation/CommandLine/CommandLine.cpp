/*
 * Answers which options the process was started with by searching the argument vector anew for
 * each question. SetupCommandLine stores the caller's pointer and count and has to run first;
 * until then there are no arguments. The enum queries turn an option into its name and pass it to
 * the named ones, which search with FindOption. The run flags are worked out once during setup and
 * then just read back.
 */
#include "Runtime/Foundation/CommandLine/CommandLine.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

#include <cstring>

namespace
{
constexpr const char* kOptionNames[] = {
#define COMMAND_LINE_OPTION(identifier, name, group, values, help) name,
#include "Runtime/Foundation/CommandLine/CommandLineOptions.def"
#undef COMMAND_LINE_OPTION
};
// Names are looked up by the enum's value, so both lists need the same rows in the same order;
// this check catches a differing count.
static_assert(sizeof(kOptionNames) / sizeof(kOptionNames[0]) == static_cast<size_t>(CommandLineOption::kCount));

int s_ArgumentCount = 0;
const char* const* s_Arguments = nullptr;
bool s_BatchMode = false;
bool s_TestRun = false;
bool s_Automated = false;

bool IsOption(const char* argument, const char* name)
{
    return argument != nullptr && argument[0] == '-' && CaseInsensitiveCompare(argument + 1, name) == 0;
}

// Index of the first argument that is "-name", or -1.
int FindOption(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < s_ArgumentCount; ++i)
        if (IsOption(s_Arguments[i], name))
            return i;
    return -1;
}

// Values end at the next argument that looks like an option.
bool EndsValues(const char* argument)
{
    return argument == nullptr || (argument[0] == '-' && argument[1] != '\0');
}
} // namespace

void SetupCommandLine(int argc, const char* const* argv)
{
    // A null vector or a count below one gives zero arguments, which keeps the searches from
    // reading s_Arguments.
    s_ArgumentCount = (argv != nullptr && argc > 0) ? argc : 0;
    s_Arguments = argv;

    // The flags come from searches of the vector just stored, so this must follow the two
    // assignments above.
    s_BatchMode = HasCommandLineArgument(CommandLineOption::BatchMode);
    s_TestRun = HasCommandLineArgument(CommandLineOption::RunTests) ||
                HasCommandLineArgument(CommandLineOption::RunEditorTests);
    s_Automated = HasCommandLineArgument(CommandLineOption::Automated);

    if (HasCommandLineArgument(CommandLineOption::StackTraceLogType))
    {
        const String value = GetCommandLineArgumentValue(CommandLineOption::StackTraceLogType);
        // Other text, including the empty value of an option given last, matches no branch and
        // leaves the log types as they were.
        if (value == "None")
            SetStackTraceLogTypeForAll(kStackTraceNone);
        else if (value == "ScriptOnly")
            SetStackTraceLogTypeForAll(kStackTraceScriptOnly);
        else if (value == "Full")
            SetStackTraceLogTypeForAll(kStackTraceFull);
    }
}

int GetCommandLineArgumentCount()
{
    return s_ArgumentCount;
}

const char* GetCommandLineArgument(int index)
{
    return index >= 0 && index < s_ArgumentCount ? s_Arguments[index] : nullptr;
}

const char* GetCommandLineOptionName(CommandLineOption option)
{
    const size_t index = static_cast<size_t>(option);
    return index < static_cast<size_t>(CommandLineOption::kCount) ? kOptionNames[index] : "";
}

bool IsCommandLineOption(const char* argument, CommandLineOption option)
{
    return IsOption(argument, GetCommandLineOptionName(option));
}

bool HasCommandLineArgumentNamed(const char* name)
{
    return FindOption(name) >= 0;
}

bool HasCommandLineArgument(CommandLineOption option)
{
    return HasCommandLineArgumentNamed(GetCommandLineOptionName(option));
}

std::vector<String> GetCommandLineArgumentValuesNamed(const char* name)
{
    std::vector<String> values;
    const int found = FindOption(name);
    if (found < 0)
        return values;
    // For "Game -files a.txt b.txt -width" the option is at index 1, indices 2 and 3 are taken and
    // index 4 stops the loop.
    for (int i = found + 1; i < s_ArgumentCount && !EndsValues(s_Arguments[i]); ++i)
        values.emplace_back(s_Arguments[i]);
    return values;
}

std::vector<String> GetCommandLineArgumentValues(CommandLineOption option)
{
    return GetCommandLineArgumentValuesNamed(GetCommandLineOptionName(option));
}

String GetCommandLineArgumentValueNamed(const char* name)
{
    const int option = FindOption(name);
    // The bound is tested before the next argument is read: for an option at index 1 of 2
    // arguments, 2 >= 2 returns the empty String.
    if (option < 0 || option + 1 >= s_ArgumentCount || EndsValues(s_Arguments[option + 1]))
        return String();
    return String(s_Arguments[option + 1]);
}

String GetCommandLineArgumentValue(CommandLineOption option)
{
    return GetCommandLineArgumentValueNamed(GetCommandLineOptionName(option));
}

bool IsBatchMode()
{
    return s_BatchMode;
}

bool IsTestRun()
{
    return s_TestRun;
}

bool IsInteractiveRun()
{
    return !s_BatchMode && !s_Automated;
}
