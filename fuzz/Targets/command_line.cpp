// The process command line: NUL-separated arguments, then every query.

#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "fuzz/FuzzInput.h"

namespace
{
// The arguments are kept by reference, so they stay alive until the next input.
std::vector<std::string> s_Texts;
std::vector<const char*> s_Arguments;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    s_Texts = SplitAtNul(data, size);
    s_Arguments.clear();
    for (const std::string& text : s_Texts)
        s_Arguments.push_back(text.c_str());
    SetupCommandLine(int(s_Arguments.size()), s_Arguments.data());
    (void)IsBatchMode();
    (void)IsTestRun();
    (void)IsInteractiveRun();
    // Every argument, and a fixed option, as the name asked for.
    for (const std::string& text : s_Texts)
    {
        const char* name = text.c_str() + (text.empty() ? 0 : 1);
        (void)HasCommandLineArgument(name);
        (void)GetCommandLineArgumentValues(name);
    }
    (void)GetCommandLineArgumentValue("stackTraceLogType");
    (void)GetCommandLineArgumentValue("");
    return 0;
}
