#pragma once

#include <cstddef>
#include <map>

#include "Runtime/Foundation/Strings/String.h"

using CloudHeaderMap = std::map<String, String>;

// ASCII "a" to "z" raised; every other byte kept.
String ToUpperAscii(const char* text, size_t length);

// Reads the raw header text and the error text of a finished download: the
// status lines before the first header line give the code, header lines
// ("name: value") go into the map under upper-case names, values ending
// before a carriage return or line feed; an error text gives the code from
// its leading digits, and without either the code is 200.
int ParseCloudResponse(const char* headerText, size_t headerLength, const char* errorText, CloudHeaderMap& headers);
