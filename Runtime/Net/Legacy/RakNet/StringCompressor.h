#pragma once

#include <string>

class BitStream;

// Texts on the wire: a 16-bit byte length, then at most 4095 UTF-8 bytes
// (the 4096-byte limit of a text includes its terminator). Longer texts are
// cut at a character boundary.
class StringCompressor
{
public:
    static constexpr size_t kMaxBytes = 4095;
    static StringCompressor* Instance();
    void EncodeString(const char* text, size_t maxCharsToWrite, BitStream* output) const;
    // False on a short stream or a length above the limit.
    bool DecodeString(std::string& text, size_t maxCharsToRead, BitStream* input) const;
};
