#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"

// One-line services that other areas call.

// True when lower <= value <= 4 (the texture-storage extension check of the
// OpenGL device).
bool IsInRangeUpToFour(int value, int lower);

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
