#pragma once

// Clears every input state of the input manager, when there is one. Run for
// the script call, on pause changes and after scene loads.
// STAND-IN: ResetInput: no platform input back end to update before the reset; only the input manager is reset
void ResetInput();

// Gives the scene load the input reset and the time manager's level-loaded
// step. Installed from a static initialiser; installing again changes nothing.
void InstallDevicesLoadingHooks();
