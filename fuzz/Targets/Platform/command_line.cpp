// The process command line: the input's first byte picks whether it is one
// text split by the desktop's rules or NUL-separated arguments; then every
// query on the arguments.

#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Shell/Startup/ProcessCommandLine.h"
#include "fuzz/FuzzInput.h"

#include <cstring>

namespace
{
// The arguments are kept by reference, so they stay alive until the next input.
std::vector<std::string> s_Texts;
std::vector<const char*> s_Arguments;
std::string s_Line;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    s_Arguments.clear();
    if (data[0] & 1)
    {
        // One text; the arguments point into it.
        s_Line.assign(reinterpret_cast<const char*>(data + 1), size - 1);
        const size_t length = strlen(s_Line.c_str());
        SplitCommandLine(s_Line.data(), s_Arguments);
        for (const char* argument : s_Arguments)
            if (argument != nullptr && *argument && (argument < s_Line.c_str() || argument > s_Line.c_str() + length))
                __builtin_trap();
        s_Texts.assign(s_Arguments.begin(), s_Arguments.end());
    }
    else
    {
        s_Texts = SplitAtNul(data + 1, size - 1);
        for (const std::string& text : s_Texts)
            s_Arguments.push_back(text.c_str());
    }
    SetupCommandLine(int(s_Arguments.size()), s_Arguments.data());
    (void)IsBatchMode();
    (void)IsTestRun();
    (void)IsInteractiveRun();
    // Every argument, and a fixed option, as the name asked for.
    for (const std::string& text : s_Texts)
    {
        const char* name = text.c_str() + (text.empty() ? 0 : 1);
        (void)HasCommandLineArgumentNamed(name);
        (void)GetCommandLineArgumentValuesNamed(name);
    }
    for (int option = 0; option < int(CommandLineOption::kCount); ++option)
        (void)GetCommandLineArgumentValues(CommandLineOption(option));
    (void)GetCommandLineArgumentValueNamed("");
    return 0;
}
