#pragma once

class TypeRegistry;

// The canvas classes and what the UI module installs: the canvas manager,
// its player-loop phases and hooks, the overlay pass and the device-reset rebuild.
void RegisterUserInterfaceModule(TypeRegistry& registry);
