#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// Open-addressing hash map from int32 keys to pointers: power-of-two bucket
// counts, quadratic probing, an empty key and a deleted key. The owner decides
// when to rebuild; Rebuild copies the live entries into a table of a new size.
class IntDenseHashMap
{
public:
    struct Entry
    {
        int32_t key;
        void* value;
    };

    IntDenseHashMap(int32_t emptyKey, int32_t deletedKey, MemoryLabel label, size_t buckets);
    ~IntDenseHashMap();
    IntDenseHashMap(const IntDenseHashMap&) = delete;
    IntDenseHashMap& operator=(const IntDenseHashMap&) = delete;

    // The entry of a key, or null.
    Entry* Find(int32_t key);
    // Puts a key that is not present into its slot (no growth check).
    void InsertNew(int32_t key, void* value);
    // Marks the entry deleted.
    void Erase(Entry* entry);
    // Rebuilds at a new bucket count, dropping deleted entries; false when
    // memory ran out (the table is then unchanged).
    bool Rebuild(size_t buckets);

    size_t GetBucketCount() const { return m_Buckets; }
    // Entries in use, deleted ones included.
    size_t GetEntryCount() const { return m_Entries; }
    size_t GetLiveCount() const { return m_Entries - m_Deleted; }
    bool IsValid() const { return m_Table != nullptr; }
    // Calls f with every live entry; f may erase the entry it is given.
    template <class F> void ForEach(F&& f)
    {
        for (size_t i = 0; i < m_Buckets; ++i)
            if (m_Table[i].key != m_EmptyKey && m_Table[i].key != m_DeletedKey)
                f(m_Table[i]);
    }

    // Smallest power of two, at least 32 and at least minimum, with count
    // strictly below half of it.
    static size_t HashTableSizeFor(size_t count, size_t minimum);

private:
    size_t SlotOf(const Entry* table, size_t buckets, int32_t key, bool forInsert) const;
    static Entry* MakeTable(size_t buckets, int32_t emptyKey, MemoryLabel label);

    Entry* m_Table = nullptr;
    size_t m_Buckets = 0;
    size_t m_Entries = 0;
    size_t m_Deleted = 0;
    int32_t m_EmptyKey;
    int32_t m_DeletedKey;
    MemoryLabel m_Label;
};
