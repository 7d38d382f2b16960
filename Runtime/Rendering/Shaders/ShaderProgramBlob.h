#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"

struct SerializedSubProgram;

// A decompressed program blob: u32 record count N, N pairs of (u32 offset
// from the blob's start, u32 length), then the records. Each record is one
// compiled variant, beginning with the magic word.
constexpr uint32_t kProgramRecordMagic = 0x0C044F32;

// The bytes of record i; false when the table or the record lies outside the blob.
bool GetProgramBlobRecord(const uint8_t* blob, size_t blobSize, uint32_t index, const uint8_t** record,
                          size_t* recordSize);

// The program type word of a record of at least 8 bytes that starts with the
// magic; else 0.
uint32_t PeekProgramRecordType(const uint8_t* record, size_t size);

// Fills the variant from a record (keywords registered, code, vertex inputs,
// parameters by name, bindings); false on any shortfall, the variant then
// partly filled.
bool ParseProgramRecord(const uint8_t* record, size_t size, SerializedSubProgram& variant);

// Decodes one LZ4 block into exactly decompressedSize bytes; false (and an
// empty output) when the range is outside the compressed data or the block
// does not decode to that size.
bool DecompressProgramBlob(const uint8_t* compressed, size_t compressedTotal, uint32_t offset, uint32_t compressedSize,
                           uint32_t decompressedSize, DynamicArray<uint8_t>& output);
