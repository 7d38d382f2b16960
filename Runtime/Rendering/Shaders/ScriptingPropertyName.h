#pragma once

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"

// The shader property of a managed string: -1 for null; short ASCII names
// (up to 255 characters) are converted on the stack without allocating,
// anything else through a UTF-8 copy made by the scripting runtime. -1
// before the property name registry exists.
FastPropertyName ScriptingStringToPropertyName(ScriptingStringPtr text);
