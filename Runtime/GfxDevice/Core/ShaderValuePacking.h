#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"

// The packed shader value buffer, all words 32-bit little-endian:
//   value section of the global list, one per constant buffer, then
//   textures: count, count × {texture register, sampler register, texture id},
//   buffers: {position, handle} pairs ended by 0xFFFFFFFF.
// A value section is entries {position | count << 16, count elements} ended
// by the marker 0x0000FFFF; elements are 4 (float), 16 (vector) or 64 bytes.
constexpr uint32_t kPackedValueSectionEnd = 0x0000FFFFu;
constexpr uint32_t kPackedBufferSectionEnd = 0xFFFFFFFFu;

// One value a display list must fill in again when it is replayed.
struct LateBoundValue
{
    // Position within its kind's range (values), value byte offset (textures
    // and buffers) or built-in index; -1 for a default.
    int32_t sourceIndex;
    // For a built-in texture: its index + 0xC0000000.
    int32_t nameId;
    // Record base + byte offset in the buffer.
    uint32_t destination;
    // Texture register for textures, else 0.
    int32_t fourth;
    uint16_t count;
    // Sampler register for textures, else 0.
    uint16_t last;
};
static_assert(sizeof(LateBoundValue) == 20);

enum LateBoundKind
{
    kLateBoundFloat = 0,
    kLateBoundVector = 1,
    kLateBoundMatrix = 2,
    kLateBoundTexture = 3,
    kLateBoundBuffer = 4,
    kLateBoundKindCount = 5
};

struct LateBoundValues
{
    DynamicArray<LateBoundValue> lists[kLateBoundKindCount] = {
        DynamicArray<LateBoundValue>(kMemDynamicArray), DynamicArray<LateBoundValue>(kMemDynamicArray),
        DynamicArray<LateBoundValue>(kMemDynamicArray), DynamicArray<LateBoundValue>(kMemDynamicArray),
        DynamicArray<LateBoundValue>(kMemDynamicArray)};
    // Element totals of the three value kinds, record counts of the others.
    uint32_t totals[kLateBoundKindCount] = {};
};

class PropertySheetData;

// The values of late-bound records taken from the sheet a display list is
// called with, appended per kind in record order: count elements for the
// numeric kinds (missing elements zero, identity for matrices), a 12-byte
// texture entry {texture register, sampler register, texture id} for
// textures (a missing texture gives the default texture) and a handle word
// for buffers. Built-in names read the current device's values.
void GatherLateBoundValues(const LateBoundValues& records, const PropertySheetData* sheet,
                           DynamicArray<uint8_t> (&out)[kLateBoundKindCount]);
// Bytes of one kind's gathered values.
size_t GetLateBoundValuesSize(const LateBoundValues& records, int32_t kind);
// Copies one kind's gathered values to the records' destinations in bytes
// (offsets past size are skipped).
void ApplyLateBoundValues(const LateBoundValues& records, int32_t kind, const uint8_t* values, uint8_t* bytes,
                          size_t size);
