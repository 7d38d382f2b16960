/*
 * Holds small lookups that check their index before using it and answer a neutral value when it
 * does not fit.
 */
#include "Runtime/Shell/System/SmallServices.h"

#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TagManager.h"

bool IsInRangeUpToFour(int value, int lower)
{
    return lower <= value && value <= 4;
}

uint32_t GetSortingLayerUniqueID(int16_t sortingLayerValue)
{
    const TagManager* tags = GetTagManager();
    if (!tags)
        return 0;
    // Values are relative to the default layer: with that layer at index 2, -1 gives index 1,
    // while -3 gives -1 and so the answer 0.
    const int index = int(sortingLayerValue) + tags->GetDefaultSortingLayerIndex();
    if (index < 0 || index >= tags->SortingLayerCount())
        return 0;
    return tags->SortingLayerIdAt(index);
}

String StringList::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return String(kMemString);
    return String(m_Items[size_t(index)], m_Items[size_t(index)].GetLabel());
}
