// LZMA (properties header and raw stream) through the decompressor factory:
// decoded in one call, then as a stream fed in pieces.

#include <algorithm>

#include "fuzz/DecompressorInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DecompressorInput input;
    if (!input.Parse(data, size))
        return 0;
    DecompressorRun run(kCompressionLzma, input);
    run.DecodeOnce(input);
    Decompressor* decompressor = run.decompressor;
    uint8_t* output = run.output;

    // The stream: pieces of input, the output filled from the front.
    if (decompressor->BeginStream())
    {
        size_t inputDone = 0;
        size_t outputDone = 0;
        for (int step = 0; step < 10000; ++step)
        {
            size_t pieceSize = std::min(input.piece, input.compressedSize - inputDone);
            size_t room = input.capacity - outputDone;
            const bool finish = inputDone + pieceSize == input.compressedSize;
            if (!decompressor->DecompressStream(input.compressed + inputDone, &pieceSize, output, &room, outputDone,
                                                finish))
                break;
            if (pieceSize > input.compressedSize - inputDone || room > input.capacity - outputDone)
                __builtin_trap();
            inputDone += pieceSize;
            outputDone += room;
            if ((pieceSize == 0 && room == 0) || outputDone == input.capacity)
                break;
        }
        decompressor->EndStream();
    }
    return 0;
}
