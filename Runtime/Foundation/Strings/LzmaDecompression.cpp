/*
 * Decodes LZMA data with the SDK decoder, either in one call or piece by piece through a stream
 * state. A stream starts without decoder memory; its first decompress call reads the properties
 * header, allocates the decoder and marks the state as started, and later calls carry on from
 * there. Creating over an existing state prepares it for a new header. Both routes use the same
 * allocator pair.
 */
#include "Runtime/Foundation/Strings/LzmaDecompression.h"

#include <cstdint>
#include <new>

#include "LzmaDec.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"

namespace
{
constexpr size_t kLzmaAlignment = 16;
// A stream decodes into a dictionary of the size its header claims, taken
// before any data is seen; larger claims are refused rather than allocated.
constexpr uint32_t kLzmaMaxStreamDictionarySize = 0x4000000;

void* LzmaAlloc(void*, size_t size)
{
    if (size == 0)
        return nullptr;
    return LabelAlloc(size, kLzmaAlignment, kMemFile, 0, __FILE__, __LINE__);
}

void LzmaFree(void*, void* address)
{
    if (address)
        LabelFree(address, kMemFile);
}

ISzAlloc g_LzmaAllocator = {LzmaAlloc, LzmaFree};

struct LzmaStreamState
{
    CLzmaDec decoder;
    bool started; // the properties header has been read and the decoder allocated
};

// Frees decoder memory only if it was allocated. LzmaDec_Construct then clears the decoder's
// pointers, so the state can take a new header or be reset again.
void ResetStream(LzmaStreamState& state)
{
    if (state.started)
        LzmaDec_Free(&state.decoder, &g_LzmaAllocator);
    LzmaDec_Construct(&state.decoder);
    state.started = false;
}
} // namespace

bool LzmaDecompressBuffer(const void* input, size_t* inputSize, void* output, size_t* outputSize)
{
    // The size test keeps the subtraction below from wrapping. A null output is accepted only with
    // an output size of 0.
    if (!input || !inputSize || !outputSize || *inputSize < kLzmaPropertiesSize || (!output && *outputSize))
        return false;
    const Byte* bytes = static_cast<const Byte*>(input);
    SizeT sourceLength = *inputSize - kLzmaPropertiesSize;
    SizeT destLength = *outputSize;
    ELzmaStatus status;
    // With LZMA_FINISH_ANY, stopping because the output is full counts as success even if the
    // stream goes on. The sizes are written back on failure too.
    const SRes result = LzmaDecode(static_cast<Byte*>(output), &destLength, bytes + kLzmaPropertiesSize, &sourceLength,
                                   bytes, kLzmaPropertiesSize, LZMA_FINISH_ANY, &status, &g_LzmaAllocator);
    *inputSize = sourceLength + kLzmaPropertiesSize;
    *outputSize = destLength;
    return result == SZ_OK;
}

bool LzmaCreateStream(void** state)
{
    if (!state)
        return false;
    // The incoming value is read, so *state must be null before the first call or hold a state
    // made here.
    if (*state)
    {
        ResetStream(*static_cast<LzmaStreamState*>(*state));
        return true;
    }
    void* p = LabelAlloc(sizeof(LzmaStreamState), kLzmaAlignment, kMemFile, 0, __FILE__, __LINE__);
    if (!p)
        return false;
    LzmaStreamState* stream = new (p) LzmaStreamState();
    LzmaDec_Construct(&stream->decoder);
    stream->started = false;
    *state = stream;
    return true;
}

bool LzmaDecompressStream(void* state, const void* input, size_t* inputSize, void* output, size_t* outputSize,
                          size_t offset, bool finish)
{
    if (!state || !inputSize || !outputSize || (!input && *inputSize) || (!output && *outputSize))
        return false;
    LzmaStreamState& stream = *static_cast<LzmaStreamState*>(state);
    const Byte* source = static_cast<const Byte*>(input);
    size_t sourceLeft = *inputSize;
    size_t consumed = 0;
    if (!stream.started)
    {
        // The header must arrive whole: a first call with 4 bytes fails, leaves the sizes as they
        // were and can be repeated with more.
        if (sourceLeft < kLzmaPropertiesSize)
            return false;
        // Bytes 1 to 4 hold the size in little-endian order: 00 00 80 00 gives 0x80 << 16 =
        // 0x800000, which is below the limit.
        const uint32_t dictionarySize =
            uint32_t(source[1]) | uint32_t(source[2]) << 8 | uint32_t(source[3]) << 16 | uint32_t(source[4]) << 24;
        if (dictionarySize > kLzmaMaxStreamDictionarySize)
            return false;
        if (LzmaDec_Allocate(&stream.decoder, source, kLzmaPropertiesSize, &g_LzmaAllocator) != SZ_OK)
            return false;
        LzmaDec_Init(&stream.decoder);
        stream.started = true;
        consumed = kLzmaPropertiesSize;
        sourceLeft -= kLzmaPropertiesSize;
    }
    // The output size counts from offset, so the buffer must hold offset + *outputSize bytes.
    Byte* dest = static_cast<Byte*>(output) + offset;
    const size_t destCapacity = *outputSize;
    size_t produced = 0;
    // LZMA_FINISH_END makes it an error if the stream has more to give once the output is full, so
    // finish belongs to the last piece only.
    const ELzmaFinishMode mode = finish ? LZMA_FINISH_END : LZMA_FINISH_ANY;
    SRes result = SZ_OK;
    // With an output size of 0 the loop is skipped, but a first call still takes in the header and
    // reports 5 bytes consumed.
    while (produced < destCapacity)
    {
        SizeT destLength = destCapacity - produced;
        SizeT sourceLength = sourceLeft;
        ELzmaStatus status;
        result = LzmaDec_DecodeToBuf(&stream.decoder, dest + produced, &destLength, source + consumed, &sourceLength,
                                     mode, &status);
        produced += destLength;
        consumed += sourceLength;
        sourceLeft -= sourceLength;
        // Running out of input is no error: the call returns true with what was produced, and the
        // caller goes on with the next piece of input.
        if (result != SZ_OK || status == LZMA_STATUS_FINISHED_WITH_MARK ||
            status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT)
            break;
        // Without this, a call that neither reads nor writes would repeat forever.
        if (destLength == 0 && sourceLength == 0)
            break;
    }
    *inputSize = consumed;
    *outputSize = produced;
    return result == SZ_OK;
}

void LzmaDestroyStream(void* state)
{
    if (!state)
        return;
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(state);
    // Works for a state that never saw a header as well, because ResetStream checks started.
    ResetStream(*stream);
    stream->~LzmaStreamState();
    LabelFree(stream, kMemFile);
}
