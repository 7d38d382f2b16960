#pragma once

#include <cstddef>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"

// The pieces of characters[0, length) between delimiters; empty pieces are skipped.
std::vector<String> SplitString(const char* characters, size_t length, char delimiter);
