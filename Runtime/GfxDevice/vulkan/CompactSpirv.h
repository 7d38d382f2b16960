#pragma once

#include <cstddef>
#include <cstdint>

// Compact SPIR-V: shader programs stored as a byte stream in which most words
// are variable-length integers, result ids are differences from the previous
// result id and frequent opcodes have small codes. Header (little-endian):
// magic "LOMS", SPIR-V version (1.0 or 1.1), generator, id bound, schema,
// decoded byte size; then the instruction stream.

constexpr uint32_t kCompactSpirvMagic = 0x534D4F4C;
constexpr size_t kCompactSpirvHeaderSize = 24;

// The decoded byte size, or 0 when the data is not a compact stream.
size_t CompactSpirvDecodedSize(const void* data, size_t byteSize);

// Expands the stream into SPIR-V words. True only when the stream decoded into
// exactly the declared size; on false the output is not a module and must not
// be used as one. Never writes past the declared size.
bool DecodeCompactSpirv(const void* data, size_t byteSize, uint32_t* output, size_t outputCapacityBytes);
