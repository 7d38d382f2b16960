#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"

// The two small text files of the download cache: a cache folder's index
// "__info" (expiration time, format version 1, oldest entry's last-used
// time) and a version folder's "__info" (-1, last-used time, file count,
// file names). Both are ASCII lines ended by line feeds; readers split at
// line feeds and drop empty pieces.

constexpr const char* kCacheInfoFileName = "__info";
constexpr const char* kCacheLockFileName = "__lock";

// A decimal line as a signed 64-bit value: an optional '-', then digits and
// nothing else. False for anything else, or a value out of range.
bool ParseCacheNumber(const String& line, int64_t& value);

// The lines of a text split at line feeds, empty pieces dropped.
void SplitCacheLines(const char* text, size_t size, std::vector<String>& lines);

// "%llu\n1\n%llu\n".
String FormatCacheIndexText(uint64_t expirationTime, uint64_t oldestEntryTime);
// Line 1 of an index text as the expiration time. False when the text has
// no line or the line is no usable time (an unknown time, never expired).
bool ParseCacheIndexText(const char* text, size_t size, uint64_t& expirationTime);

// "-1", the time as a decimal, the count, then each name, every line ended
// by a line feed.
String FormatVersionFileText(const std::vector<String>& names, uint64_t time);
// Reads a version text. False unless line 1 is negative. A line 2 is stored
// into the time (0, unknown, when it is no usable time) before any further
// check; false with fewer than three lines. With names requested the count
// of line 3 must be a non-negative number, a line must follow, and at least
// that many name lines must follow (lines beyond them are ignored).
bool ParseVersionFileText(const char* text, size_t size, uint64_t* time, std::vector<String>* names);
