#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"

class String;

// Conversions between the engine's UTF-8 text and the UTF-16 of the operating
// system, in the lenient mode every engine caller uses:
// - UTF-8 to UTF-16: an ill-formed sequence fails the whole conversion; an
//   incomplete sequence at the end is dropped; code points that are
//   surrogates or lie outside the Basic Multilingual Plane become U+FFFD.
// - UTF-16 to UTF-8: a surrogate pair is combined, any other unit (an
//   unpaired surrogate too) is encoded as its own code point.

// output must hold at least byteCount units. True and the units written, or
// false and 0.
bool ConvertUTF8toUTF16Buffer(const char* utf8, size_t byteCount, uint16_t* output, size_t* unitCount);

// Raw form of the UTF-16 to UTF-8 direction: output must hold at least 4 bytes
// per unit (3 are enough for every unit but the second of a pair). Returns
// the bytes written.
size_t ConvertUTF16toUTF8Buffer(const uint16_t* units, size_t unitCount, char* output);
// The same into well-formed UTF-8: an unpaired surrogate becomes U+FFFD (3
// bytes, so 3 bytes per unit are enough). Script texts reach the engine this
// way.
size_t ConvertUTF16toWellFormedUTF8Buffer(const uint16_t* units, size_t unitCount, char* output);

// Sizes the array to the byte count, converts, then sets its size to the
// units produced (0 on failure).
bool ConvertUTF8toUTF16(const char* utf8, size_t byteCount, DynamicArray<uint16_t>& output);
bool ConvertUTF8StringToUTF16(const String& text, DynamicArray<uint16_t>& output);

// Reserves 4 bytes per unit, converts and sets the string's length to the
// bytes produced (0 when the storage could not be had).
bool ConvertUTF16toUTF8(const DynamicArray<uint16_t>& units, String& output);

// The text with every byte that starts no well-formed UTF-8 sequence (an
// overlong form, a surrogate, a code point above U+10FFFF, a cut sequence)
// replaced by U+FFFD; well-formed text comes back unchanged.
String ReplaceIllFormedUTF8(const char* text);
// The same for the count of bytes, zero bytes kept.
String ReplaceIllFormedUTF8(const char* text, size_t byteCount);
