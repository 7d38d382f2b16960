#pragma once

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"

// The file and line of the first frame of a managed stack trace that names
// a location ("... (at <file>:<line>)"); file and line stay as they came
// when no frame does.
void ExtractFileAndLineFromStackTrace(const String& stackTrace, String& file, int32_t& line);
