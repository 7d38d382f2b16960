#pragma once

// What the scripting area installs for the areas below it, called from its
// area registration; each is defined beside the code it installs.

// Cloned script components take their source's script.
void InstallCloneScriptCopier();
