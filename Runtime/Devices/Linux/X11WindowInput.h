#pragma once

// Installs the X11 input layer as the window's input.
void InstallX11WindowInput();
