#include "Runtime/Shell/Loop/ScreenshotOption.h"

#include <memory>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Window/Screenshots.h"

namespace
{
long s_Frame = 0; // 0: no screenshot asked for
std::string s_Path;
long s_FramesRun = 0;
bool s_Written = false;
std::string s_Failure; // why the screenshot was not written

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
} // namespace

void SetScreenshotOption(long frame, const std::string& path)
{
    s_Frame = frame > 0 ? frame : 0;
    s_Path = path;
    s_FramesRun = 0;
    s_Written = false;
    s_Failure.clear();
}

long GetScreenshotOptionFrame()
{
    return s_Frame;
}

bool IsScreenshotOptionWritten()
{
    return s_Written;
}

long GetScreenshotOptionFramesRun()
{
    return s_FramesRun;
}

const std::string& GetScreenshotOptionFailure()
{
    return s_Failure;
}

void ScreenshotPhase()
{
    if (!IsGameRunning())
        return;
    if (s_Frame > 0 && ++s_FramesRun == s_Frame)
    {
        // Without graphics batch mode has the null device, which draws nothing.
        if (IsBatchMode() && HasCommandLineArgument("nographics"))
            Fail("batch mode renders no frames");
        else
            CaptureFrame();
    }
    ProcessPendingScreenshot();
}
