#pragma once

// What the devices area installs, called from its area registration; each
// is defined beside the code it installs.

// The software cursor drawn over display 0 of the player's frame.
void InstallSoftwareCursorFrameHook();
