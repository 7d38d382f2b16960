/*
 * Saves the frames asked for on the command line, then lets the pending script screenshot proceed.
 * ScreenshotPhase counts running frames and compares the count with each stored request; the
 * outcome is recorded in the request and logged. Requests must be added before their frame comes
 * up, as the count never goes back except on clearing.
 */
#include "Runtime/Shell/Loop/ScreenshotOption.h"

#include <memory>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Window/Screenshots.h"

namespace
{
std::vector<ScreenshotOptionRequest> s_Requests;
long s_FramesRun = 0;

void Fail(ScreenshotOptionRequest& request, const char* reason)
{
    request.failure = reason;
    ErrorString(FormatString("Screenshot of frame %ld failed: %s", request.frame, reason));
}

// Reads the rendered frame's back buffer and writes it.
void CaptureFrame(ScreenshotOptionRequest& request)
{
    std::unique_ptr<ScreenshotImage> image(CaptureScreenshotImage(0));
    if (image == nullptr)
        Fail(request, "the back buffer could not be read");
    else if (!SaveScreenshotAsPNG(*image, request.path.c_str()))
        Fail(request, FormatString("cannot write %s", request.path.c_str()).CStr());
    else
    {
        request.written = true;
        LogString(FormatString("Screenshot of frame %ld written to %s", request.frame, request.path.c_str()));
    }
}
} // namespace

void AddScreenshotOption(long frame, const std::string& path)
{
    if (frame > 0)
        s_Requests.push_back({frame, path, false, std::string()});
}

void ClearScreenshotOptions()
{
    s_Requests.clear();
    s_FramesRun = 0;
}

const std::vector<ScreenshotOptionRequest>& GetScreenshotOptions()
{
    return s_Requests;
}

long GetScreenshotOptionFramesRun()
{
    return s_FramesRun;
}

void ScreenshotPhase()
{
    if (!IsGameRunning())
        return;
    // Frames count only while requests exist. A request for frame 3 is met on the third counted
    // pass and, as the count moves on, is not met again.
    if (!s_Requests.empty())
        ++s_FramesRun;
    for (ScreenshotOptionRequest& request : s_Requests)
    {
        if (request.frame != s_FramesRun)
            continue;
        // Without graphics batch mode has the null device, which draws nothing.
        if (IsBatchMode() && HasCommandLineArgument(CommandLineOption::NoGraphics))
            Fail(request, "batch mode renders no frames");
        else
            CaptureFrame(request);
    }
    // Runs after the command line's captures and also when there are none.
    ProcessPendingScreenshot();
}
