#pragma once

// The input of the decompressor targets: a 3-byte output capacity
// (little-endian, its low 20 bits: at most 1 MiB, so that runs stay fast),
// a 1-byte piece size for streaming, then the compressed bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Runtime/Foundation/Utilities/Compression.h"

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

// The factory's decompressor of the kind and an output buffer of exactly the
// capacity (AddressSanitizer catches a write past it); freed on leaving.
struct DecompressorRun
{
    Decompressor* decompressor;
    uint8_t* output;

    DecompressorRun(int kind, const DecompressorInput& input)
        : decompressor(CreateDecompressor(kind, kMemFile)),
          output(static_cast<uint8_t*>(malloc(input.capacity ? input.capacity : 1)))
    {
        if (!decompressor)
            __builtin_trap();
    }
    ~DecompressorRun()
    {
        free(output);
        DestroyDecompressor(decompressor);
    }
    DecompressorRun(const DecompressorRun&) = delete;
    DecompressorRun& operator=(const DecompressorRun&) = delete;

    // One call over the whole input; the sizes it reports stay in range.
    void DecodeOnce(const DecompressorInput& input)
    {
        size_t consumed = input.compressedSize;
        size_t produced = input.capacity;
        if (decompressor->Decompress(input.compressed, &consumed, output, &produced) &&
            (consumed > input.compressedSize || produced > input.capacity))
            __builtin_trap();
    }
};
