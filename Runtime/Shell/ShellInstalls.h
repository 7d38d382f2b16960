#pragma once

// What this area installs from its registration function.
void ProvideShellClasses();
void InstallGameObjectCreation();
