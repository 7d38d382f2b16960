#pragma once

#include <string>

// "-screenshot <frame> <path.png>", given once or more: frame <frame> of the
// run (the first frame the game runs is 1) is written as an RGB PNG to the path once the
// frame's displays (in batch mode its cameras) are rendered, in a window or,
// without a display, in the headless one. The log then says "Screenshot of
// frame <frame> written to <path>" or why it was not (batch mode without
// graphics renders no frames).

// Reads the option from the command line and hands it to the shell's
// screenshot row. False (with the complaint in error) when the option is
// given without a whole frame number of 1 or more and a path.
bool ParseScreenshotOption(int argc, char** argv, std::string& error);

// The exit code of a run whose screenshot was not written.
constexpr int kScreenshotNotWritten = 3;

// The player's exit code after a run: a run that ended well but did not
// write every screenshot it was asked for ends with kScreenshotNotWritten,
// and complaint says why, one line per screenshot.
int FinishScreenshotOption(int playerResult, std::string& complaint);
