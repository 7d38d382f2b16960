#pragma once

#include <cstddef>
#include <cstdint>

class Object;
class TypeTree;

// An object produced by the registry and not yet integrated: it is not in
// the instance-id map.
struct PendingObjectEntry
{
    Object* object = nullptr;
    // The stored tree the object was read through, when its layout differed.
    const TypeTree* oldTypeTree = nullptr;
    // The read went through the type-tree-guided reader.
    uint8_t converted = 0;
    // The data has been read and the threaded-awake hook has run.
    uint8_t ready = 0;
    // Produced in order to be read; clear for a placeholder made while
    // another object was read, which still has to be read.
    uint8_t readRequested = 0;
    // The id the entry is kept under (set by the table).
    int32_t instanceID = 0;
};

// Open-addressing map from instance id to pending entry: empty key -1,
// deleted key -2, home bucket Robert Jenkins' integer hash masked by the
// power-of-two bucket count (at least 32), probing the home bucket plus 1,
// 3, 6, 10, ... The table grows when it becomes more than half full.
//
// A bucket holds the key and the index of its entry in a dense array the
// entries are appended to, so that the probed table stays a quarter of the
// size it would be with the entries inline, and growing it moves 8-byte
// buckets only. Entry pointers last until the next Insert, Erase or Clear.
//
// While a whole file loads, the ids it hands out lie in one window of even
// ids; an open window keeps the dense-array index of every entry with such an
// id, so that finding one (or learning that it is absent) touches no bucket,
// and growing the buckets leaves the window alone. Entries of window ids are
// only appended while nothing else asks for the buckets: they are put into
// their buckets later, in one pass in the order they were inserted, growing
// the table at the same points as inserting them one by one would (before
// anything else reads or changes the buckets: a walk, an erasure, an insert
// outside the window, a clear, or the window's closing). The buckets, and so
// the order of ForEach, are the same with or without a window.
class PendingObjectTable
{
public:
    static constexpr int32_t kEmptyKey = -1;
    static constexpr int32_t kDeletedKey = -2;
    static constexpr size_t kMinBucketCount = 32;

    PendingObjectTable();
    ~PendingObjectTable();
    PendingObjectTable(const PendingObjectTable&) = delete;
    PendingObjectTable& operator=(const PendingObjectTable&) = delete;

    PendingObjectEntry* Find(int32_t instanceID);
    // Starts fetching the id's home bucket, for a run of inserts.
    void Prefetch(int32_t instanceID) const;
    // The new entry, or null when the id is reserved or storage ran out.
    PendingObjectEntry* Insert(int32_t instanceID, const PendingObjectEntry& entry);
    // Insert of an entry holding the object and the read request, the rest
    // cleared.
    PendingObjectEntry* InsertObject(int32_t instanceID, Object* object, bool readRequested);
    bool Erase(int32_t instanceID);
    // Room for count more entries in the dense array, so that a run of
    // inserts does not copy it as it grows; the buckets are not touched.
    // False when the room cannot be allocated (inserts still grow it).
    bool ReserveEntries(size_t count);
    void Clear();

    size_t Size() const { return m_Live; }
    bool Empty() const { return m_Live == 0; }
    size_t BucketCount()
    {
        PlaceWaitingEntries();
        return m_BucketCount;
    }

    // Indexes the ids firstID, firstID + 2, ... firstID + 2 × (count - 1);
    // false (nothing changes) when a window is open already or its index
    // cannot be allocated.
    bool OpenIdWindow(int32_t firstID, size_t count);
    // Puts the waiting entries into their buckets, then drops the index; the
    // window stays open when the buckets could not grow for them.
    void CloseIdWindow();

    // Whether f(entry) holds for some entry; walks the dense array, in no
    // particular order, so that it touches no bucket.
    template <class F> bool AnyEntry(F&& f) const
    {
        for (size_t i = 0; i < m_EntryCount; ++i)
            if (m_Entries[i].object != nullptr && f(m_Entries[i]))
                return true;
        return false;
    }

    // Calls f(instance id, entry) for every entry, in bucket order (then,
    // only when the buckets could not grow, the entries still waiting for a
    // bucket, in insertion order).
    template <class F> void ForEach(F&& f)
    {
        PlaceWaitingEntries();
        for (size_t i = 0; i < m_BucketCount; ++i)
            if (m_Buckets[i].key != kEmptyKey && m_Buckets[i].key != kDeletedKey)
                f(m_Buckets[i].key, m_Entries[m_Buckets[i].entry]);
        for (size_t i = m_Placed; i < m_EntryCount; ++i)
            f(m_Entries[i].instanceID, m_Entries[i]);
    }

private:
    struct Bucket
    {
        int32_t key;
        uint32_t entry; // index into m_Entries
    };
    static constexpr size_t kNotFound = static_cast<size_t>(-1);

    size_t FindBucket(int32_t key) const;
    // Marks every bucket free.
    static void FillEmpty(Bucket* buckets, size_t count);
    // The entry of the id, appended (its fields unset) when absent; null when
    // the id is reserved or storage ran out.
    PendingObjectEntry* Claim(int32_t instanceID);
    bool Rehash(size_t bucketCount);
    // Moves the live entries of the buckets to the front of the dense array
    // in their order; the table of their new indexes by old index, or null
    // when nothing moved.
    uint32_t* PackEntries(const Bucket* buckets, size_t bucketCount);
    // The bucket count to rebuild at before one more entry goes in, given
    // the live entries in buckets; 0 while the table has room.
    size_t CountBeforeInsert(size_t liveInBuckets) const;
    // Puts the entries appended without a bucket into their buckets, in
    // insertion order; false when the buckets could not grow for them all.
    bool PlaceWaitingEntries() { return m_Placed == m_EntryCount || PlaceWaitingEntriesSlow(); }
    bool PlaceWaitingEntriesSlow();
    // Puts count waiting entries from the index first into their buckets, in
    // order; the table has room for them all without a rebuild.
    void PlaceRun(size_t first, size_t count);
    // Puts the id, not in the table, into its first free bucket, pointing at
    // the entry with the given index.
    void Place(int32_t instanceID, uint32_t entry);
    // Room for one more entry at the end of the dense array.
    bool ReserveEntry();
    bool ResizeEntries(size_t capacity);
    // The window's slot of the id (entry index + 1, 0 when absent), or null
    // for an id outside the window.
    uint32_t* WindowSlot(int32_t instanceID) const
    {
        const uint32_t offset = static_cast<uint32_t>(instanceID) - static_cast<uint32_t>(m_WindowFirst);
        if (m_Window == nullptr || (offset & 1u) != 0 || offset / 2 >= m_WindowCount)
            return nullptr;
        return &m_Window[offset / 2];
    }

    Bucket* m_Buckets = nullptr;
    size_t m_BucketCount = 0;
    PendingObjectEntry* m_Entries = nullptr;
    size_t m_EntryCount = 0; // appended so far, erased ones included
    // Entries from this index on are live and wait for their buckets.
    size_t m_Placed = 0;
    size_t m_EntryCapacity = 0;
    size_t m_Live = 0;
    size_t m_Used = 0; // live plus deleted
    uint32_t* m_Window = nullptr;
    int32_t m_WindowFirst = 0;
    size_t m_WindowCount = 0;
};
