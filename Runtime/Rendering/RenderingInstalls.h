#pragma once

// What the rendering area installs for the areas below it, called from its
// area registration; each is defined beside the code it installs.

// Texture ids, sizes and images for the cursor manager.
void InstallCursorTextureServices();
// The GUI texture drawing of the software cursor.
void InstallSoftwareCursorDrawing();
