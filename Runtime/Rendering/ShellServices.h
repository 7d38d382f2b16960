#pragma once

// Installs the rendering side of the shell's primitives and settings textures.
void InstallRenderingShellServices();
