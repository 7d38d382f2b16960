// The player program: usage text, then the player.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Player/PlayerProgram.h"

#include "Player/AudioOutputOption.h"
#include "Player/ScreenshotOption.h"
#include "Runtime/AreaRegistry.h"
#include "Runtime/Foundation/CommandLine/CommandLineHelp.h"
#include "Runtime/Shell/Startup/PlayerMain.h"

namespace
{
// Every line of text on standard error, each after the program's name.
void Complain(const std::string& text)
{
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = std::min(text.find('\n', start), text.size());
        fprintf(stderr, "SorviPlayer: %s\n", text.substr(start, end - start).c_str());
        start = end + 1;
    }
}
} // namespace

#if defined(SORVI_ASAN)
// Mono keeps its own bookkeeping (allocated through its glib layer and its
// ahead-of-time compiled class library) until the process ends, and so do
// Mesa's software Vulkan driver (with the LLVM it compiles shaders with),
// vkd3d on it and the X connection's event registration it makes for
// presenting; only those blocks are left out of the leak report (the
// engine's own Vulkan objects are counted by the validation layer when the
// device goes).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:monoeg_g_calloc\nleak:monoeg_malloc\nleak:monoeg_realloc\nleak:monoeg_g_malloc\n"
           "leak:mscorlib.dll.so\nleak:libvulkan_lvp.so\nleak:libLLVM-15.so\nleak:libvkd3d.so\n"
           "leak:libvkd3d-shader.so\nleak:xcb_register_for_special_xge\n";
}
#endif

int RunPlayerProgram(int argc, char** argv)
{
    // The player's start-up registers the areas through the program's list.
    InstallAreaList(GetProgramAreaList());
    for (int i = 1; i < argc; ++i)
    {
        if (strcmp(argv[i], "--help") == 0 || IsCommandLineOption(argv[i], CommandLineOption::Help))
        {
            fputs(FormatCommandLineHelp("SorviPlayer").c_str(), stdout);
            return 0;
        }
    }
    std::string error;
    if (!ParseScreenshotOption(argc, argv, error) || !ParseAudioOutputOption(argc, argv, error))
    {
        Complain(error);
        return 2;
    }
    std::string audioError;
    const int result = FinishAudioOutputOption(FinishScreenshotOption(PlayerMain(argc, argv), error), audioError);
    Complain(error);
    Complain(audioError);
    return result;
}
