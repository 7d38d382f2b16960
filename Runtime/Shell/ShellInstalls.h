#pragma once

// What the shell installs from its area registration; each is defined beside
// the code it installs.

// The shell's classes for the core registration sequence.
void ProvideShellClasses();
// The project's colour space from the player settings.
void InstallPlayerSettingsServices();
void InstallGameObjectCreation();
// Whether a quit signal is pending, for long work below the shell.
void InstallQuitRequest();
// The player's quit sequence for the message pump and the batch-mode window.
void InstallPlayerQuitSequence();
