/*
 * Implements a bounds test and a list read that checks its index first.
 */
#include "Runtime/Shell/SmallServices.h"

bool IsInRangeUpToFour(int value, int lower)
{
    return lower <= value && value <= 4;
}

String StringList::GetAt(int index) const
{
    // Tested while still signed: cast to size_t, -1 would become a huge index.
    if (index < 0 || index >= GetCount())
        return String(kMemString);
    return String(m_Items[size_t(index)], m_Items[size_t(index)].GetLabel());
}
