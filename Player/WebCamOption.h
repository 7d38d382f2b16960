#pragma once

#include <string>

// "-webcam fake" plays the game with one made-up capture device, "Fake
// Camera" (640 x 480, 30 frames a second, a flat colour of red 224, green
// 128, blue 32) in place of the system's devices; tests use it on machines
// without a camera.

// Reads the option and installs the capture layer. False (with the complaint
// in error) for another choice.
bool ParseWebCamOption(int argc, char** argv, std::string& error);
