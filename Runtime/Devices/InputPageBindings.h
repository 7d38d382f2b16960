#pragma once

#include "Runtime/Foundation/Strings/String.h"

// Applies the bindings the screen selector's input page saved to the input
// manager's axes.
void LoadInputBindingsFromPrefs();
// The input manager's name of a key code (the input page's key names).
String InputKeyDisplayName(int code);
