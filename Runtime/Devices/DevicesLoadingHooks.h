#pragma once

// Gives the scene load the input reset and the time manager's level-loaded
// step. Installed from a static initialiser; installing again changes nothing.
void InstallDevicesLoadingHooks();
