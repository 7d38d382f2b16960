#pragma once

// The player's own options, read once at start-up after the arguments are
// stored and before the data folder is looked up. Option names are compared
// without regard to ASCII case.

struct PlayerCommandLineValues
{
    int fullscreen = -1; // "screen-fullscreen"
    int width = -1;      // "screen-width", 300 or more
    int height = -1;     // "screen-height", 200 or more
    int quality = -1;    // "screen-quality", above 0
    // "adapter", kept for each device kind that picks an adapter; the
    // first is also the default monitor.
    int adapterIndex[3] = {0, 0, 0};
    int selectedMonitor = -1; // "monitor", 1-based on the command line
    int graphicsApiKind = -1; // 4 (the null device) with "nographics"
    bool popupWindow = false;
};

// The values the last parse wrote.
PlayerCommandLineValues& GetPlayerCommandLineValues();

// False only when "single-instance" finds another instance. "nographics"
// without "batchmode" logs "-nographics requires -batchmode" and ends the
// process with "Bad command line arguments"; any other problem is ignored.
bool ParsePlayerCommandLine();
