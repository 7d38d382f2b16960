/*
 * Writes a text as a 16-bit byte count followed by its bytes and reads it back, with both
 * directions deriving the same byte limit from the caller's character limit.
 */
#include "Runtime/Net/Legacy/RakNet/StringCompressor.h"

#include <cstring>

#include "Runtime/Net/Legacy/RakNet/BitStream.h"

StringCompressor* StringCompressor::Instance()
{
    static StringCompressor instance;
    return &instance;
}

void StringCompressor::EncodeString(const char* text, size_t maxCharsToWrite, BitStream* output) const
{
    size_t length = text != nullptr ? strlen(text) : 0;
    // The caller's limit counts the terminator, so 16 allows 15 bytes; 0 or anything above 4096
    // means 4095.
    const size_t limit = maxCharsToWrite == 0 || maxCharsToWrite > kMaxBytes + 1 ? kMaxBytes : maxCharsToWrite - 1;
    if (length > limit)
    {
        length = limit;
        // Never end inside a UTF-8 sequence.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    output->Write(static_cast<uint16_t>(length));
    output->Write(text, length);
}

bool StringCompressor::DecodeString(std::string& text, size_t maxCharsToRead, BitStream* input) const
{
    uint16_t length = 0;
    if (!input->Read(length))
        return false;
    const size_t limit = maxCharsToRead == 0 || maxCharsToRead > kMaxBytes + 1 ? kMaxBytes : maxCharsToRead - 1;
    if (length > limit || input->GetNumberOfUnreadBits() < length * 8u)
        return false;
    std::string read(length, '\0');
    input->Read(read.data(), length);
    // Swapped in only after the checks, so a refused read leaves the caller's text as it was.
    text.swap(read);
    return true;
}
