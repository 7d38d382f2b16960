#include "Player/ScreenshotOption.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Shell/PlayerLoop.h"
#include "Runtime/Shell/PlayerLoopPhases.h"
#include "Runtime/Shell/PlayerPresentation.h"
#include "Runtime/Shell/Screenshots.h"

namespace
{
constexpr int kScreenshotPhase = 93;

long s_Frame = 0; // 0: no screenshot asked for
std::string s_Path;
long s_FramesRun = 0;

bool ParseFrame(const char* text, long& frame)
{
    char* end = nullptr;
    frame = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && frame >= 1;
}

// Reads the rendered frame's back buffer and writes it.
void CaptureFrame()
{
    std::unique_ptr<ScreenshotImage> image(CaptureScreenshotImage(0));
    if (image == nullptr)
        ErrorString(FormatString("Screenshot of frame %ld failed: the back buffer could not be read", s_Frame));
    else if (!SaveScreenshotAsPNG(*image, s_Path.c_str()))
        ErrorString(FormatString("Screenshot of frame %ld failed: cannot write %s", s_Frame, s_Path.c_str()));
    else
        LogString(FormatString("Screenshot of frame %ld written to %s", s_Frame, s_Path.c_str()));
}

// The player's screenshot row, the asked-for frame captured first.
void ScreenshotOptionPhase()
{
    if (IsGameRunning() && s_Frame > 0 && ++s_FramesRun == s_Frame)
    {
        // Without graphics batch mode has the null device, which draws nothing.
        if (IsBatchMode() && HasCommandLineArgument("nographics"))
            ErrorString(FormatString("Screenshot of frame %ld failed: batch mode renders no frames", s_Frame));
        else
            CaptureFrame();
    }
    ScreenshotPhase();
}
} // namespace

bool ParseScreenshotOption(int argc, char** argv, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "-screenshot") != 0)
            continue;
        if (i + 2 >= argc || !ParseFrame(argv[i + 1], s_Frame) || argv[i + 2][0] == '\0')
        {
            s_Frame = 0;
            error = "-screenshot takes a frame number (1 or more) and a PNG path";
            return false;
        }
        s_Path = argv[i + 2];
        i += 2;
    }
    return true;
}

void InstallScreenshotOption()
{
    if (s_Frame > 0)
        SetPlayerLoopPhase(kScreenshotPhase, &ScreenshotOptionPhase);
}
