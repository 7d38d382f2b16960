#pragma once

// The time and input managers' part of the player's frame and quit, installed
// at the services level.
void InstallPlayerTimeServices();
void InstallPlayerInputServices();
