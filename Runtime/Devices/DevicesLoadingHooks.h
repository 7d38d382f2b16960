#pragma once

// Gives the scene load the input reset and the time manager's level-loaded
// step. Installing again changes nothing.
void InstallDevicesLoadingHooks();
