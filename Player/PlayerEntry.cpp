// The player executable's entry point: usage text, then the player.
#include <cstdio>
#include <cstring>

#include "Player/AudioOutputOption.h"
#include "Player/WebCamOption.h"
#include "Player/ScreenshotOption.h"
#include "Runtime/Shell/Startup/PlayerMain.h"

namespace
{
constexpr char kUsage[] = "Usage: SorviPlayer [options]\n"
                          "Plays the game in \"<executable name>_Data\" next to the executable.\n"
                          "\n"
                          "  -datafolder <path>   play the data folder at <path> instead\n"
                          "  -batchmode           run without a window\n"
                          "  -nographics          with -batchmode: no graphics device\n"
                          "  -logfile <path>      write the log to <path> (\"-\": standard output)\n"
                          "  -nolog               write no log file\n"
                          "  -screenshot <frame> <path.png>\n"
                          "                       write frame <frame> of the run (from 1) as a PNG\n"
                          "  -audio-output wav <path> | none\n"
                          "                       mix the sound into a WAV file, or into nothing,\n"
                          "                       one block per frame instead of the sound device\n"
                          "  -webcam fake         one made-up capture device instead of the system's\n"
                          "  --help               print this text\n";
} // namespace

#if defined(SORVI_ASAN)
// Mono keeps its own bookkeeping (allocated through its glib layer) until the
// process ends, and so do Mesa's software Vulkan driver and the X connection's
// event registration it makes for presenting; only those blocks are left out
// of the leak report (the engine's own Vulkan objects are counted by the
// validation layer when the device goes).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:monoeg_g_calloc\nleak:monoeg_malloc\nleak:monoeg_realloc\nleak:monoeg_g_malloc\n"
           "leak:libvulkan_lvp.so\nleak:xcb_register_for_special_xge\n";
}
#endif

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-help") == 0)
        {
            fputs(kUsage, stdout);
            return 0;
        }
    }
    std::string error;
    if (!ParseScreenshotOption(argc, argv, error) || !ParseAudioOutputOption(argc, argv, error) ||
        !ParseWebCamOption(argc, argv, error))
    {
        fprintf(stderr, "SorviPlayer: %s\n", error.c_str());
        return 2;
    }
    std::string audioError;
    const int result = FinishAudioOutputOption(FinishScreenshotOption(PlayerMain(argc, argv), error), audioError);
    for (const std::string& complaint : {error, audioError})
        if (!complaint.empty())
            fprintf(stderr, "SorviPlayer: %s\n", complaint.c_str());
    return result;
}
