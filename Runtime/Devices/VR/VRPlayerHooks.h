#pragma once

// What the VR module joins in the rest of the player while its manager
// lives: the start-up scene of the device's own splash, the pause (which
// the device may refuse and then hears of), the release of the
// graphics resources (the output stops) and the re-initialised audio output
// (the headset's audio devices are applied again).
void RegisterVRPlayerHooks();
void UnregisterVRPlayerHooks();
