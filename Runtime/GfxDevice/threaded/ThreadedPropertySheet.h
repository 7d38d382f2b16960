#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/Core/PropertySheetData.h"

// The flat form of a property sheet in a command: the six kind boundaries
// (24 bytes, the last the property count n), n name ids, n descriptors, the
// value bytes, two final words.
size_t GetFlatSheetSize(const PropertySheetData& sheet);
void WriteFlatSheet(const PropertySheetData& sheet, uint8_t* out);

// A sheet over the arrays of a flat form, borrowed, never freed.
class FlatPropertySheet : public PropertySheetData
{
public:
    // False when the bytes do not hold what their header says.
    bool Attach(uint8_t* data, size_t size);
};
