#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"

// One-line services that other areas call.

// True when lower <= value <= 4 (the texture-storage extension check of the
// OpenGL device).
bool IsInRangeUpToFour(int value, int lower);

// The unique id of the sorting layer at (value + the default layer's
// index) in the tag manager; 0 without a tag manager or when that index is
// outside the sorting layers.
uint32_t GetSortingLayerUniqueID(int16_t sortingLayerValue);

// A list of engine strings whose reads never fail.
class StringList
{
public:
    std::vector<String>& Items() { return m_Items; }
    int GetCount() const { return int(m_Items.size()); }
    // A copy of the string at the index (keeping its label); an empty
    // String labelled String when the index is negative or past the end.
    String GetAt(int index) const;

private:
    std::vector<String> m_Items;
};
