/*
 * Maps 32-bit keys to pointers in one open-addressed table. Two key values are reserved, one for
 * empty buckets and one for erased ones. SlotOf does the probing for lookups, inserts and
 * rebuilds, and needs a power-of-two bucket count because it masks the hash. InsertNew neither
 * grows the table nor looks for an equal key, so callers must see to both beforehand, with Rebuild
 * and Find.
 */
#include "Runtime/Foundation/Containers/IntDenseHashMap.h"

namespace
{
// Folds the high bits into the low ones, since SlotOf keeps only the low bits.
size_t HashKey(int32_t key)
{
    uint32_t h = static_cast<uint32_t>(key);
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}
} // namespace

IntDenseHashMap::IntDenseHashMap(int32_t emptyKey, int32_t deletedKey, MemoryLabel label, size_t buckets)
    : m_EmptyKey(emptyKey), m_DeletedKey(deletedKey), m_Label(label)
{
    m_Table = MakeTable(buckets, emptyKey, label);
    m_Buckets = m_Table != nullptr ? buckets : 0;
}

IntDenseHashMap::~IntDenseHashMap()
{
    LabelFree(m_Table, m_Label);
}

IntDenseHashMap::Entry* IntDenseHashMap::MakeTable(size_t buckets, int32_t emptyKey, MemoryLabel label)
{
    Entry* table = static_cast<Entry*>(LabelAlloc(buckets * sizeof(Entry), 16, label, 1, __FILE__, __LINE__));
    if (table != nullptr)
        for (size_t i = 0; i < buckets; ++i)
            table[i] = Entry{emptyKey, nullptr};
    return table;
}

size_t IntDenseHashMap::SlotOf(const Entry* table, size_t buckets, int32_t key, bool forInsert) const
{
    const size_t mask = buckets - 1;
    size_t slot = HashKey(key) & mask;
    for (size_t step = 1; step <= buckets; ++step)
    {
        const int32_t k = table[slot].key;
        if (k == m_EmptyKey)
            return forInsert ? slot : buckets;
        if (!forInsert && k == key)
            return slot;
        if (forInsert && k == m_DeletedKey)
            return slot;
        // The growing step reaches each bucket once when the count is a power of two: with 8
        // buckets, starting at 5, the path is 5, 6, 0, 3, 7, 4, 2, 1.
        slot = (slot + step) & mask;
    }
    return buckets;
}

IntDenseHashMap::Entry* IntDenseHashMap::Find(int32_t key)
{
    if (m_Table == nullptr || key == m_EmptyKey || key == m_DeletedKey)
        return nullptr;
    const size_t slot = SlotOf(m_Table, m_Buckets, key, false);
    return slot < m_Buckets ? &m_Table[slot] : nullptr;
}

void IntDenseHashMap::InsertNew(int32_t key, void* value)
{
    if (m_Table == nullptr)
        return;
    const size_t slot = SlotOf(m_Table, m_Buckets, key, true);
    if (slot >= m_Buckets)
        return;
    // m_Entries counts erased buckets too, so reusing one lowers only m_Deleted.
    if (m_Table[slot].key == m_DeletedKey)
        --m_Deleted;
    else
        ++m_Entries;
    m_Table[slot] = Entry{key, value};
}

void IntDenseHashMap::Erase(Entry* entry)
{
    // An empty bucket ends a lookup, so the entry gets the deleted mark instead; emptying it would
    // cut off keys placed further along the same path.
    entry->key = m_DeletedKey;
    entry->value = nullptr;
    ++m_Deleted;
}

bool IntDenseHashMap::Rebuild(size_t buckets)
{
    Entry* table = MakeTable(buckets, m_EmptyKey, m_Label);
    if (table == nullptr)
        return false;
    size_t live = 0;
    for (size_t i = 0; i < m_Buckets; ++i)
    {
        const Entry& e = m_Table[i];
        if (e.key == m_EmptyKey || e.key == m_DeletedKey)
            continue;
        table[SlotOf(table, buckets, e.key, true)] = e;
        ++live;
    }
    LabelFree(m_Table, m_Label);
    m_Table = table;
    m_Buckets = buckets;
    m_Entries = live;
    m_Deleted = 0;
    return true;
}

size_t IntDenseHashMap::HashTableSizeFor(size_t count, size_t minimum)
{
    size_t size = 32;
    // The count stays below half the buckets: with a minimum of 32 or less, 15 fits in 32 but 16
    // gives 64.
    while (size < minimum || count >= size / 2)
        size *= 2;
    return size;
}

static_assert(sizeof(IntDenseHashMap::Entry) == 2 * sizeof(void*), "an entry holds a whole pointer");
