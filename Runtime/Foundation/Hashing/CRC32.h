#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, initial value all
// ones, final complement), the same value as zlib's crc32.

// The process-wide 256-entry lookup table (one byte a step), built on first
// use and read-only after.
const uint32_t* GetCrc32Table();

inline uint32_t Crc32Begin()
{
    return 0xFFFFFFFFu;
}
// Runs on the carry-less multiply path when the CPU has PCLMULQDQ and
// SSE4.1, else on the table path; both give the same value.
uint32_t Crc32Update(uint32_t state, const void* data, size_t length);
// The table path alone: sixteen bytes a step through sixteen tables.
uint32_t Crc32UpdateTables(uint32_t state, const void* data, size_t length);
// Whether Crc32Update folds with carry-less multiplies (four 128-bit lanes)
// on this CPU.
bool Crc32HasFoldingPath();
inline uint32_t Crc32End(uint32_t state)
{
    return ~state;
}

// CRC-32 over the bytes before the NUL; the empty string (and null) give 0.
uint32_t ComputeCRC32OfString(const char* text);

// CRC-32 of the UTF-8 form of UTF-16 text; 0 for none. Pure ASCII text is
// hashed from the low bytes directly. The scripting layer's CRC of a managed
// string is this over the string's characters.
uint32_t ComputeCRC32OfUTF16(const uint16_t* units, size_t count);

// Number of 32-bit words that hold a bit count.
inline int BitsToWords(int bitCount)
{
    return (bitCount + 31) >> 5;
}
