/*
 * Keeps the process's argument vector and answers option queries by scanning it afresh on each
 * call. SetupCommandLine has to run first: until then the count is 0 and every option looks
 * absent. The run flags are computed there once, so the mode queries just read them back.
 */
#include "Runtime/Foundation/Utilities/CommandLine.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

#include <cstring>

namespace
{
int s_ArgumentCount = 0;
const char* const* s_Arguments = nullptr;
bool s_BatchMode = false;
bool s_TestRun = false;
bool s_Automated = false;

// The name is given without its dash: "batchmode" matches "-BatchMode" but not "--batchmode",
// whose remainder still starts with a dash.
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
    // A value such as "-5" counts as an option and ends the list; a null entry ends it too.
    return argument == nullptr || (argument[0] == '-' && argument[1] != '\0');
}
} // namespace

void SetupCommandLine(int argc, const char* const* argv)
{
    // A null vector gets count 0, which keeps the scans from ever dereferencing it.
    s_ArgumentCount = (argv != nullptr && argc > 0) ? argc : 0;
    s_Arguments = argv;

    // These look-ups read the count and vector, so both must be stored before this point.
    s_BatchMode = HasCommandLineArgument("batchmode");
    s_TestRun = HasCommandLineArgument("runTests") || HasCommandLineArgument("runEditorTests");
    s_Automated = HasCommandLineArgument("automated");

    if (HasCommandLineArgument("stackTraceLogType"))
    {
        // A missing or unknown value matches no branch and leaves the log setting as it was.
        const String value = GetCommandLineArgumentValue("stackTraceLogType");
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

bool HasCommandLineArgument(const char* name)
{
    return FindOption(name) >= 0;
}

std::vector<String> GetCommandLineArgumentValues(const char* name)
{
    std::vector<String> values;
    const int option = FindOption(name);
    if (option < 0)
        return values;
    for (int i = option + 1; i < s_ArgumentCount && !EndsValues(s_Arguments[i]); ++i)
        values.emplace_back(s_Arguments[i]);
    return values;
}

String GetCommandLineArgumentValue(const char* name)
{
    const int option = FindOption(name);
    // For "-runTests -automated", the value of "runTests" is empty because the next argument is
    // itself an option.
    if (option < 0 || option + 1 >= s_ArgumentCount || EndsValues(s_Arguments[option + 1]))
        return String();
    return String(s_Arguments[option + 1]);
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
