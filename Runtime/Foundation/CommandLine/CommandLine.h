#pragma once

#include <vector>

#include "Runtime/Foundation/Strings/String.h"

// The process's command line, stored once as an argument vector of
// zero-terminated UTF-8 strings. The vector is kept by reference: it belongs
// to the caller and must outlive every query. The first argument is the
// executable.

// Stores the arguments, then derives the run flags and applies the
// "stackTraceLogType" option ("None", "ScriptOnly" or "Full", exact case).
void SetupCommandLine(int argc, const char* const* argv);

// The options the player reads, one identifier per row of
// CommandLineOptions.def.
enum class CommandLineOption
{
#define COMMAND_LINE_OPTION(identifier, name, group, values, help) identifier,
#include "Runtime/Foundation/CommandLine/CommandLineOptions.def"
#undef COMMAND_LINE_OPTION
    kCount
};

// The option's name without its '-'.
const char* GetCommandLineOptionName(CommandLineOption option);

// True when argument is "-" followed by the option's name, ignoring ASCII case.
bool IsCommandLineOption(const char* argument, CommandLineOption option);

// True when some argument is the option.
bool HasCommandLineArgument(CommandLineOption option);

// The arguments after the first "-name", up to (not including) the next one
// that starts with '-' and has at least one more character; a lone "-" is a
// value. Empty when the option is missing or has no values.
std::vector<String> GetCommandLineArgumentValues(CommandLineOption option);

// The first of those values, or an empty String.
String GetCommandLineArgumentValue(CommandLineOption option);

// The same for a name that is not one of the player's own options (scripts
// ask for their own), without its '-'.
bool HasCommandLineArgumentNamed(const char* name);
std::vector<String> GetCommandLineArgumentValuesNamed(const char* name);
String GetCommandLineArgumentValueNamed(const char* name);

// The stored arguments, the executable first; null outside 0..count-1.
int GetCommandLineArgumentCount();
const char* GetCommandLineArgument(int index);

// "-batchmode" was given.
bool IsBatchMode();
// "-runTests" or "-runEditorTests" was given.
bool IsTestRun();
// Neither batch mode nor "-automated".
bool IsInteractiveRun();
