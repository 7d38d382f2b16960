// LZ4 blocks through the decompressor factory (kinds 2 and 3 share the decoder).

#include <cstdlib>

#include "Runtime/Foundation/Utilities/Compression.h"
#include "fuzz/DecompressorInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DecompressorInput input;
    if (!input.Parse(data, size))
        return 0;
    Decompressor* decompressor = CreateDecompressor(kCompressionLz4, kMemFile);
    if (!decompressor)
        __builtin_trap();
    // Exactly the capacity asked for: AddressSanitizer catches a write past it.
    void* output = malloc(input.capacity ? input.capacity : 1);
    size_t consumed = input.compressedSize;
    size_t produced = input.capacity;
    if (decompressor->Decompress(input.compressed, &consumed, output, &produced) &&
        (consumed > input.compressedSize || produced > input.capacity))
        __builtin_trap();
    free(output);
    DestroyDecompressor(decompressor);
    return 0;
}
