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

// True when some argument is "-" followed by the name, ignoring ASCII case.
bool HasCommandLineArgument(const char* name);

// The arguments after the first "-name", up to (not including) the next one
// that starts with '-' and has at least one more character; a lone "-" is a
// value. Empty when the option is missing or has no values.
std::vector<String> GetCommandLineArgumentValues(const char* name);

// The first of those values, or an empty String.
String GetCommandLineArgumentValue(const char* name);

// The stored arguments, the executable first; null outside 0..count-1.
int GetCommandLineArgumentCount();
const char* GetCommandLineArgument(int index);

// "-batchmode" was given.
bool IsBatchMode();
// "-runTests" or "-runEditorTests" was given.
bool IsTestRun();
// Neither batch mode nor "-automated".
bool IsInteractiveRun();
