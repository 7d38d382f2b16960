#pragma once

#include <cstddef>

// Glue between the LZMA SDK decoder and the engine's decompressor: every
// decoder allocation is taken and freed under the label File.

// Size of the LZMA properties header that starts every stream.
constexpr size_t kLzmaPropertiesSize = 5;

// One-shot decoding of a properties header followed by the data. On return
// the sizes hold the bytes consumed (header included) and produced.
bool LzmaDecompressBuffer(const void* input, size_t* inputSize, void* output, size_t* outputSize);

// Makes a stream state, or resets an existing one (freeing its dictionary).
bool LzmaCreateStream(void** state);
// Decodes into output + offset, up to outputSize bytes, until the output is
// full, the input runs out or the stream ends. The first call must supply the
// properties header. On return the sizes hold the bytes consumed and produced.
bool LzmaDecompressStream(void* state, const void* input, size_t* inputSize, void* output, size_t* outputSize,
                          size_t offset, bool finish);
void LzmaDestroyStream(void* state);
