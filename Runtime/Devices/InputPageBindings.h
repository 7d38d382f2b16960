#pragma once

#include "Runtime/Foundation/Strings/String.h"

// Applies the bindings the screen selector's input page saved to the input
// manager's axes.
void LoadInputBindingsFromPrefs();
