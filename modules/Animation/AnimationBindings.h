#pragma once

// Registers the animation classes' script calls with the module bindings.
void AddAnimationBindings();
