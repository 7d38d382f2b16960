#pragma once

#include <cstdint>

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

// The tag index of a managed tag name. A null name raises a
// NullReferenceException "Tag: tag name is null.", an unknown one a
// SorviException "Tag: %s is not defined."; both answer -1.
int32_t ScriptTagToIndex(ScriptingStringPtr tagName);
