#pragma once

// Gives the scene load the input reset and the time manager's level-loaded
// step. Installed when the area registers; installing again changes nothing.
void InstallDevicesLoadingHooks();
