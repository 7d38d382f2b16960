#pragma once

// The graphics device's part of the player: start-up and shut-down at the
// services level, the frame's device steps at the scene level.
void InstallPlayerGraphicsServices();
void InstallPlayerFrameDevice();
