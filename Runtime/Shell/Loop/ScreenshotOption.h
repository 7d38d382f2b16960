#pragma once

#include <string>
#include <vector>

// The screenshot row of the player loop: first the frames that the command
// line's "-screenshot <frame> <path.png>" options ask for (read by the executable's
// entry point, the first frame the game runs being 1) is captured once its
// displays (in batch mode its cameras) are rendered, then the screenshot a
// script asked for. The log says "Screenshot of frame <frame> written to
// <path>" or why it was not (batch mode without graphics renders no frames).

// One "-screenshot" of the command line as the entry point parsed it, and
// what came of it: whether the picture was written and why it was not (""
// when no capture failed).
struct ScreenshotOptionRequest
{
    long frame = 0;
    std::string path;
    bool written = false;
    std::string failure;
};

// Adds one request (the option may be given more than once, each frame
// written); a frame below 1 asks for nothing. Clearing forgets them all.
void AddScreenshotOption(long frame, const std::string& path);
void ClearScreenshotOptions();
const std::vector<ScreenshotOptionRequest>& GetScreenshotOptions();

// How many frames the game has run.
long GetScreenshotOptionFramesRun();

// The row (ProcessPendingScreenshot); does nothing while the game is not
// running.
void ScreenshotPhase();
