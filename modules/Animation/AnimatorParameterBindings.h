#pragma once

// Registers the script calls of parameters by hash and of the parameter
// lists, of the controller playable and of the override controller.
void AddAnimatorParameterBindings();
