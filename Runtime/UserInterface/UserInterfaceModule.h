#pragma once

class TypeRegistry;

// The canvas classes and the canvas manager's lifetime.
void RegisterUserInterfaceModule(TypeRegistry& registry);
// What the area's registration installs for the frame: the canvases' phases
// and hooks, the overlay pass, the drawing into a camera a script renders and
// the device-reset rebuild. Each does nothing while no canvas manager exists.
void InstallUserInterfacePlayerLoop();
