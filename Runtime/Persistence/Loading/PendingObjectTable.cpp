#include "Runtime/Persistence/Loading/PendingObjectTable.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Containers/OpenHashMap.h"

PendingObjectTable::PendingObjectTable()
{
    Rehash(kMinBucketCount);
}

PendingObjectTable::~PendingObjectTable()
{
    LabelFree(m_Window, kMemSerialization);
    LabelFree(m_Buckets, kMemSerialization);
    LabelFree(m_Entries, kMemSerialization);
}

bool PendingObjectTable::OpenIdWindow(int32_t firstID, size_t count)
{
    if (m_Window != nullptr || count == 0 || count > UINT32_MAX)
        return false;
    uint32_t* window = static_cast<uint32_t*>(LabelAlloc(count * sizeof(uint32_t), 16, kMemSerialization,
                                                         kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (window == nullptr)
        return false;
    std::memset(window, 0, count * sizeof(uint32_t));
    m_Window = window;
    m_WindowFirst = firstID;
    m_WindowCount = count;
    // Entries already present with ids inside the window.
    for (size_t i = 0; i < m_BucketCount; ++i)
        if (m_Buckets[i].key != kEmptyKey && m_Buckets[i].key != kDeletedKey)
            if (uint32_t* slot = WindowSlot(m_Buckets[i].key))
                *slot = m_Buckets[i].entry + 1;
    return true;
}

void PendingObjectTable::CloseIdWindow()
{
    if (!PlaceWaitingEntries())
        return;
    LabelFree(m_Window, kMemSerialization);
    m_Window = nullptr;
    m_WindowFirst = 0;
    m_WindowCount = 0;
}

size_t PendingObjectTable::FindBucket(int32_t key) const
{
    return FindIntKeyBucket(m_Buckets, m_BucketCount, key, kEmptyKey);
}

void PendingObjectTable::Prefetch(int32_t instanceID) const
{
    // An id of the window finds its entry without a bucket.
    if (m_BucketCount != 0 && WindowSlot(instanceID) == nullptr)
        __builtin_prefetch(&m_Buckets[JenkinsIntegerHash(static_cast<uint32_t>(instanceID)) & (m_BucketCount - 1)]);
}

PendingObjectEntry* PendingObjectTable::Find(int32_t instanceID)
{
    if (instanceID == kEmptyKey || instanceID == kDeletedKey)
        return nullptr;
    if (const uint32_t* slot = WindowSlot(instanceID))
        return *slot == 0 ? nullptr : &m_Entries[*slot - 1];
    const size_t i = FindBucket(instanceID);
    return i == kNotFound ? nullptr : &m_Entries[m_Buckets[i].entry];
}

void PendingObjectTable::FillEmpty(Bucket* buckets, size_t count)
{
    // All bits set: the empty key; the entry index of a free bucket is never
    // read.
    static_assert(kEmptyKey == -1);
    std::memset(static_cast<void*>(buckets), 0xff, count * sizeof(Bucket));
}

bool PendingObjectTable::Rehash(size_t bucketCount)
{
    Bucket* buckets = static_cast<Bucket*>(LabelAlloc(bucketCount * sizeof(Bucket), 16, kMemSerialization,
                                                      kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (buckets == nullptr)
        return false;
    FillEmpty(buckets, bucketCount);
    Bucket* old = m_Buckets;
    const size_t oldCount = m_BucketCount;
    // When erased entries outnumber the live ones the dense array is packed
    // again, keeping its order (an entry only ever moves down, so none is
    // overwritten before it moves); the buckets come out the same either way.
    uint32_t* moved = nullptr;
    if (m_EntryCount - m_Live > m_Live && m_Placed == m_EntryCount)
        moved = PackEntries(old, oldCount);
    m_Buckets = buckets;
    m_BucketCount = bucketCount;
    m_Used = 0;
    // The live buckets of a stretch are gathered without a branch on each
    // one (half of them are free, in no pattern a predictor could follow),
    // then placed in their order: the same order as placing them one by one.
    constexpr size_t kStretch = 64;
    Bucket live[kStretch];
    const size_t mask = bucketCount - 1;
    for (size_t first = 0; first < oldCount; first += kStretch)
    {
        const size_t end = std::min(oldCount, first + kStretch);
        size_t count = 0;
        for (size_t i = first; i < end; ++i)
        {
            live[count] = old[i];
            // Empty (-1) and deleted (-2) keys are the two that map to 0 and 1.
            static_assert(kEmptyKey == -1 && kDeletedKey == -2);
            count += static_cast<uint32_t>(old[i].key) + 2u > 1u ? 1 : 0;
        }
        // The homes of the stretch first, in a loop the compiler vectorizes.
        uint32_t homes[kStretch];
        for (size_t k = 0; k < count; ++k)
            homes[k] = JenkinsIntegerHash(static_cast<uint32_t>(live[k].key)) & static_cast<uint32_t>(mask);
        for (size_t k = 0; k < count; ++k)
        {
            // A fresh table has no deleted bucket.
            size_t i = homes[k];
            for (size_t probe = 1; buckets[i].key != kEmptyKey; ++probe)
                i = (i + probe) & mask;
            buckets[i] = Bucket{live[k].key, moved != nullptr ? moved[live[k].entry] : live[k].entry};
        }
        m_Used += count;
    }
    LabelFree(moved, kMemSerialization);
    LabelFree(old, kMemSerialization);
    return true;
}

uint32_t* PendingObjectTable::PackEntries(const Bucket* buckets, size_t bucketCount)
{
    // The new index of each live entry, null (nothing moves) when there is no
    // room for the table of them.
    uint32_t* moved = static_cast<uint32_t*>(LabelAlloc(m_EntryCount * sizeof(uint32_t) + 1, 16, kMemSerialization,
                                                        kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (moved == nullptr)
        return nullptr;
    constexpr uint32_t kErased = UINT32_MAX;
    std::fill_n(moved, m_EntryCount, kErased);
    for (size_t i = 0; i < bucketCount; ++i)
        if (buckets[i].key != kEmptyKey && buckets[i].key != kDeletedKey)
            moved[buckets[i].entry] = 0;
    size_t packed = 0;
    for (size_t entry = 0; entry < m_EntryCount; ++entry)
    {
        if (moved[entry] == kErased)
            continue;
        if (packed != entry)
            m_Entries[packed] = m_Entries[entry];
        if (uint32_t* slot = WindowSlot(m_Entries[packed].instanceID))
            *slot = static_cast<uint32_t>(packed + 1);
        moved[entry] = static_cast<uint32_t>(packed++);
    }
    m_EntryCount = m_Placed = packed;
    return moved;
}

bool PendingObjectTable::ReserveEntry()
{
    if (m_EntryCount < m_EntryCapacity)
        return true;
    return ResizeEntries(m_EntryCapacity < 32 ? 32 : m_EntryCapacity * 2);
}

bool PendingObjectTable::ReserveEntries(size_t count)
{
    if (count <= m_EntryCapacity - m_EntryCount)
        return true;
    return count <= UINT32_MAX - m_EntryCount && ResizeEntries(m_EntryCount + count);
}

bool PendingObjectTable::ResizeEntries(size_t capacity)
{
    if (capacity > UINT32_MAX)
        return false;
    PendingObjectEntry* entries =
        static_cast<PendingObjectEntry*>(LabelAlloc(capacity * sizeof(PendingObjectEntry), 16, kMemSerialization,
                                                    kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (entries == nullptr)
        return false;
    if (m_EntryCount != 0)
        std::memcpy(static_cast<void*>(entries), m_Entries, m_EntryCount * sizeof(PendingObjectEntry));
    LabelFree(m_Entries, kMemSerialization);
    m_Entries = entries;
    m_EntryCapacity = capacity;
    return true;
}

size_t PendingObjectTable::CountBeforeInsert(size_t liveInBuckets) const
{
    if ((m_Used + 1) * 2 <= m_BucketCount)
        return 0;
    // Mostly deleted buckets: rebuild at the same size; otherwise double.
    const size_t count = (liveInBuckets + 1) * 2 > m_BucketCount ? m_BucketCount * 2 : m_BucketCount;
    return count < kMinBucketCount ? kMinBucketCount : count;
}

bool PendingObjectTable::PlaceWaitingEntriesSlow()
{
    // The waiting entries are live and the dense array had no erased entry
    // when they began to wait, so a rebuild here neither packs nor reorders
    // it, as none would have when they were inserted.
    while (m_Placed < m_EntryCount)
    {
        const size_t liveInBuckets = m_Live - (m_EntryCount - m_Placed);
        if (const size_t count = CountBeforeInsert(liveInBuckets); count != 0 && !Rehash(count))
        {
            // The buckets cannot grow: the entry still goes in while a free
            // bucket remains after it (lookups end at a free bucket).
            if (m_Used + 2 > m_BucketCount)
                return false;
            Place(m_Entries[m_Placed].instanceID, static_cast<uint32_t>(m_Placed));
            ++m_Placed;
            continue;
        }
        // The table is at most half used after one more entry: every entry of
        // a run as long as the room left goes in without a rebuild, since
        // each adds at most one used bucket.
        const size_t run = std::min(m_EntryCount - m_Placed, m_BucketCount / 2 - m_Used);
        PlaceRun(m_Placed, run);
        m_Placed += run;
    }
    return true;
}

void PendingObjectTable::PlaceRun(size_t first, size_t count)
{
    // The home buckets are worked out this many entries ahead and fetched
    // while the entries before them go in.
    constexpr size_t kAhead = 16;
    const size_t mask = m_BucketCount - 1;
    Bucket* const buckets = m_Buckets;
    const PendingObjectEntry* const entries = m_Entries + first;
    const auto homeOf = [&](size_t k)
    { return JenkinsIntegerHash(static_cast<uint32_t>(entries[k].instanceID)) & static_cast<uint32_t>(mask); };
    uint32_t homes[kAhead];
    for (size_t k = 0; k < std::min(count, kAhead); ++k)
    {
        homes[k] = homeOf(k);
        __builtin_prefetch(&buckets[homes[k]], 1);
    }
    size_t used = 0;
    for (size_t k = 0; k < count; ++k)
    {
        size_t i = homes[k % kAhead];
        if (k + kAhead < count)
        {
            homes[k % kAhead] = homeOf(k + kAhead);
            __builtin_prefetch(&buckets[homes[k % kAhead]], 1);
        }
        for (size_t probe = 1; buckets[i].key != kEmptyKey && buckets[i].key != kDeletedKey; ++probe)
            i = (i + probe) & mask;
        used += buckets[i].key == kEmptyKey ? 1 : 0;
        buckets[i] = Bucket{entries[k].instanceID, static_cast<uint32_t>(first + k)};
    }
    m_Used += used;
}

// The table has room (it is at most half used).
void PendingObjectTable::Place(int32_t instanceID, uint32_t entry)
{
    const size_t mask = m_BucketCount - 1;
    size_t i = JenkinsIntegerHash(static_cast<uint32_t>(instanceID)) & mask;
    for (size_t probe = 1; m_Buckets[i].key != kEmptyKey && m_Buckets[i].key != kDeletedKey; ++probe)
        i = (i + probe) & mask;
    if (m_Buckets[i].key == kEmptyKey)
        ++m_Used;
    m_Buckets[i] = Bucket{instanceID, entry};
}

__attribute__((always_inline)) inline PendingObjectEntry* PendingObjectTable::Claim(int32_t instanceID)
{
    if (instanceID == kEmptyKey || instanceID == kDeletedKey)
        return nullptr;
    uint32_t* slot = WindowSlot(instanceID);
    if (slot != nullptr)
    {
        if (*slot != 0)
            return &m_Entries[*slot - 1];
        // Appended to wait for its bucket while the dense array has no erased
        // entry (so that placing the waiting entries later rebuilds nothing
        // differently).
        if (m_EntryCount == m_Live)
        {
            if (!ReserveEntry())
                return nullptr;
            const uint32_t index = static_cast<uint32_t>(m_EntryCount++);
            *slot = index + 1;
            ++m_Live;
            m_Entries[index].instanceID = instanceID;
            return &m_Entries[index];
        }
        if (!PlaceWaitingEntries())
            return nullptr;
    }
    else
    {
        if (PendingObjectEntry* existing = Find(instanceID))
            return existing;
        if (!PlaceWaitingEntries())
            return nullptr;
    }
    if (const size_t count = CountBeforeInsert(m_Live); count != 0 && !Rehash(count))
        return nullptr;
    if (!ReserveEntry())
        return nullptr;
    const uint32_t index = static_cast<uint32_t>(m_EntryCount++);
    Place(instanceID, index);
    m_Placed = m_EntryCount;
    if (slot != nullptr)
        *slot = index + 1;
    ++m_Live;
    m_Entries[index].instanceID = instanceID;
    return &m_Entries[index];
}

PendingObjectEntry* PendingObjectTable::Insert(int32_t instanceID, const PendingObjectEntry& entry)
{
    PendingObjectEntry* slot = Claim(instanceID);
    if (slot != nullptr)
    {
        *slot = entry;
        slot->instanceID = instanceID;
    }
    return slot;
}

PendingObjectEntry* PendingObjectTable::InsertObject(int32_t instanceID, Object* object, bool readRequested)
{
    PendingObjectEntry* slot = Claim(instanceID);
    if (slot == nullptr)
        return nullptr;
    // Stored field by field: the object was constructed just before, and a
    // copy of an entry assembled on the caller's stack would wait for those
    // stores to reach the cache.
    slot->object = object;
    slot->oldTypeTree = nullptr;
    slot->converted = 0;
    slot->ready = 0;
    slot->readRequested = readRequested ? 1 : 0;
    return slot;
}

bool PendingObjectTable::Erase(int32_t instanceID)
{
    if (instanceID == kEmptyKey || instanceID == kDeletedKey)
        return false;
    uint32_t* slot = WindowSlot(instanceID);
    if (slot != nullptr && *slot == 0)
        return false;
    if (!PlaceWaitingEntries() && slot != nullptr && *slot - 1 >= m_Placed)
    {
        // The buckets could not grow for the waiting entries: the last one
        // takes this one's place in the dense array.
        const size_t index = *slot - 1;
        const size_t last = --m_EntryCount;
        if (index != last)
        {
            m_Entries[index] = m_Entries[last];
            *WindowSlot(m_Entries[index].instanceID) = static_cast<uint32_t>(index + 1);
        }
        *slot = 0;
        --m_Live;
        return true;
    }
    const size_t i = FindBucket(instanceID);
    if (i == kNotFound)
        return false;
    m_Entries[m_Buckets[i].entry] = PendingObjectEntry();
    m_Buckets[i] = Bucket{kDeletedKey, 0};
    if (slot != nullptr)
        *slot = 0;
    --m_Live;
    return true;
}

void PendingObjectTable::Clear()
{
    // The bucket count the waiting entries would have grown the table to.
    PlaceWaitingEntries();
    FillEmpty(m_Buckets, m_BucketCount);
    m_EntryCount = 0;
    m_Placed = 0;
    if (m_Window != nullptr)
        std::memset(m_Window, 0, m_WindowCount * sizeof(uint32_t));
    m_Live = 0;
    m_Used = 0;
}
