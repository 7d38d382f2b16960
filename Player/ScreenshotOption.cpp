#include "Player/ScreenshotOption.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Loop/PlayerPresentation.h"
#include "Runtime/Shell/Window/Screenshots.h"

namespace
{
constexpr int kScreenshotPhase = 93;

long s_Frame = 0; // 0: no screenshot asked for
std::string s_Path;
long s_FramesRun = 0;
bool s_Written = false;
std::string s_Failure; // why the screenshot was not written

bool ParseFrame(const char* text, long& frame)
{
    char* end = nullptr;
    frame = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && frame >= 1;
}

void Fail(const char* reason)
{
    s_Failure = reason;
    ErrorString(FormatString("Screenshot of frame %ld failed: %s", s_Frame, reason));
}

// Reads the rendered frame's back buffer and writes it.
void CaptureFrame()
{
    std::unique_ptr<ScreenshotImage> image(CaptureScreenshotImage(0));
    if (image == nullptr)
        Fail("the back buffer could not be read");
    else if (!SaveScreenshotAsPNG(*image, s_Path.c_str()))
        Fail(FormatString("cannot write %s", s_Path.c_str()).CStr());
    else
    {
        s_Written = true;
        LogString(FormatString("Screenshot of frame %ld written to %s", s_Frame, s_Path.c_str()));
    }
}

// The player's screenshot row, the asked-for frame captured first.
void ScreenshotOptionPhase()
{
    if (IsGameRunning() && s_Frame > 0 && ++s_FramesRun == s_Frame)
    {
        // Without graphics batch mode has the null device, which draws nothing.
        if (IsBatchMode() && HasCommandLineArgument("nographics"))
            Fail("batch mode renders no frames");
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
        if (s_Frame > 0)
        {
            s_Frame = 0;
            error = "-screenshot may be given once";
            return false;
        }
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

int FinishScreenshotOption(int playerResult, std::string& complaint)
{
    if (s_Frame <= 0 || s_Written || playerResult != 0)
        return playerResult;
    const std::string reason =
        !s_Failure.empty() ? s_Failure : "the run ended after " + std::to_string(s_FramesRun) + " frames";
    complaint = "the screenshot of frame " + std::to_string(s_Frame) + " was not written: " + reason;
    return kScreenshotNotWritten;
}
