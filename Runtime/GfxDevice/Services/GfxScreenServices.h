#pragma once

// Installs the graphics device's side of the screen, the screenshots and the
// main window's paint.
void InstallGfxScreenServices();
