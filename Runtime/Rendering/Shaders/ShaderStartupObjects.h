#pragma once

#include "Runtime/Foundation/Strings/String.h"

// Shader-system objects built by their deferred start-up rows; null before the
// first create pass.

// An empty string of the shader system (label Shader).
// STAND-IN: shader system string and label block: no shader system uses them
String* GetShaderSystemString();
// The shader system's label block: 4 bytes under label Shader holding 20.
const int* GetShaderSystemLabelBlock();
