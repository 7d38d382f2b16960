#pragma once

// The input of the decompressor targets: a 3-byte output capacity
// (little-endian, its low 20 bits: at most 1 MiB, so that runs stay fast),
// a 1-byte piece size for streaming, then the compressed bytes.

#include <cstddef>
#include <cstdint>

struct DecompressorInput
{
    size_t capacity = 0;
    size_t piece = 1;
    const uint8_t* compressed = nullptr;
    size_t compressedSize = 0;

    static constexpr size_t kPrefixSize = 4;

    // False when the input is too short to hold the prefix.
    bool Parse(const uint8_t* data, size_t size)
    {
        if (size < kPrefixSize)
            return false;
        capacity = (size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16) & 0xFFFFF;
        piece = size_t(data[3]) * 64 + 1;
        compressed = data + kPrefixSize;
        compressedSize = size - kPrefixSize;
        return true;
    }
};
