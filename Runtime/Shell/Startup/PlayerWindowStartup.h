#pragma once

// The main window's part of start-up once graphics are initialised (outside
// batch mode): the window moves to the chosen monitor, the command line's
// screen values become the preferences, and the start-up resolution is
// applied, which gives the window its graphics context.

// Reads the screen preferences (the player settings' defaults when absent;
// the current resolution when full screen at native resolution is wanted
// and no size was stored) and switches to them; the switch's result.
bool ApplyStartupResolution();

// The steps above in order; a failed switch ends start-up through
// FatalError "Failed to switch resolution" and answers false.
bool PrepareMainWindowForPlay();

// Applies "window-mode": "exclusive" or "borderless" (any case) set both
// full-screen modes of the player settings; other values change nothing.
void ApplyWindowModeOption();
