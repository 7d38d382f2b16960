#pragma once

// What the shell installs for the areas below it, called from its area
// registration; each is defined beside the code it installs.

// The project's colour space from the player settings.
void InstallPlayerSettingsServices();
