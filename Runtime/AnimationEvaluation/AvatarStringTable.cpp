/*
 * Looks up, adds and orders string entries by id. Find and Insert use a binary search, so the
 * entries must already stand in id order. Insert keeps that order, while entries put straight into
 * the vector need Normalize first.
 */
#include "Runtime/AnimationEvaluation/AvatarStringTable.h"

#include <algorithm>

const String* AvatarStringTable::Find(uint32_t id) const
{
    auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), id,
                               [](const AvatarStringEntry& e, uint32_t key) { return e.first < key; });
    return it != m_Entries.end() && it->first == id ? &it->second : nullptr;
}

bool AvatarStringTable::Insert(uint32_t id, const char* path)
{
    auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), id,
                               [](const AvatarStringEntry& e, uint32_t key) { return e.first < key; });
    if (it != m_Entries.end() && it->first == id)
        return false;
    AvatarStringEntry entry;
    entry.first = id;
    entry.second = String(path, kMemAnimation);
    m_Entries.insert(it, std::move(entry));
    return true;
}

void AvatarStringTable::Normalize()
{
    // The sort must be stable, as std::unique keeps the first of equal ids: (7, a), (3, b), (7, c)
    // becomes (3, b), (7, a).
    std::stable_sort(m_Entries.begin(), m_Entries.end(),
                     [](const AvatarStringEntry& a, const AvatarStringEntry& b) { return a.first < b.first; });
    auto last = std::unique(m_Entries.begin(), m_Entries.end(),
                            [](const AvatarStringEntry& a, const AvatarStringEntry& b) { return a.first == b.first; });
    m_Entries.erase(last, m_Entries.end());
}
