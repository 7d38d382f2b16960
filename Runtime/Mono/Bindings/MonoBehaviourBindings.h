#pragma once

// Registers the internal calls of script behaviours, components and game
// objects with the scripting runtime (run with the other script bindings).
void RegisterMonoBehaviourBindings();
