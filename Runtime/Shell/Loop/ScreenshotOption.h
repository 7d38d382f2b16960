#pragma once

#include <string>

// The screenshot row of the player loop: first the frame that the command
// line's "-screenshot <frame> <path.png>" asks for (read by the executable's
// entry point, the first frame the game runs being 1) is captured once its
// displays (in batch mode its cameras) are rendered, then the screenshot a
// script asked for. The log says "Screenshot of frame <frame> written to
// <path>" or why it was not (batch mode without graphics renders no frames).

// The option as the entry point parsed it; frame 0 asks for nothing.
void SetScreenshotOption(long frame, const std::string& path);
long GetScreenshotOptionFrame();

// What came of it: whether the picture was written, how many frames ran,
// and why it was not written ("" when no capture failed).
bool IsScreenshotOptionWritten();
long GetScreenshotOptionFramesRun();
const std::string& GetScreenshotOptionFailure();

// The row (ProcessPendingScreenshot); does nothing while the game is not
// running.
void ScreenshotPhase();
