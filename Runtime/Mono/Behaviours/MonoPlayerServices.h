#pragma once

// The scripting runtime's part of the player's start-up and shut-down,
// installed at the services level.
void InstallPlayerScriptingServices();
