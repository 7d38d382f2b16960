#pragma once

// Installs the text layer of the immediate-mode GUI (laid-out texts of the
// generated-text cache, font metrics, the built-in font and text drawing).
void InstallGUITextLayer();
