// LZ4 blocks through the decompressor factory (kinds 2 and 3 share the decoder).

#include "fuzz/DecompressorInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DecompressorInput input;
    if (!input.Parse(data, size))
        return 0;
    DecompressorRun run(kCompressionLz4, input);
    run.DecodeOnce(input);
    return 0;
}
