/*
 * Keeps a single map from resource id to back-end record and a cache of device objects keyed by
 * eight words. The map never resizes while removing; a removal sets a flag, and the next insertion
 * of a new id does the shrinking, then any growing. The cache looks in its main table first, then
 * in a pending table under the lock, where new objects stay until MergePending moves them over.
 */
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"

#include <new>

namespace
{
GfxResourceIdMap* s_IdMap = nullptr;
// The hash table reserves these two keys for its own bucket states, so Insert ignores them as ids.
constexpr int32_t kEmptyKey = -1;
constexpr int32_t kDeletedKey = -2;
} // namespace

GfxResourceIdMap::GfxResourceIdMap() : m_Map(kEmptyKey, kDeletedKey, kMemSTL, kMinBuckets)
{
    RecomputeThresholds();
}

void GfxResourceIdMap::RecomputeThresholds()
{
    // With 32 buckets the thresholds are 16 and 6. They must be recomputed after each successful
    // rebuild, since both derive from the bucket count.
    m_GrowThreshold = m_Map.GetBucketCount() / 2;
    m_ShrinkThreshold = m_Map.GetBucketCount() / 5;
}

void GfxResourceIdMap::Insert(int32_t id, void* value)
{
    if (id == kEmptyKey || id == kDeletedKey)
        return;
    // Replacing a value adds no entry, so it returns before any resizing and leaves a waiting
    // shrink check in place.
    if (IntDenseHashMap::Entry* entry = m_Map.Find(id))
    {
        entry->value = value;
        return;
    }
    if (m_ShrinkCheck)
    {
        const size_t live = m_Map.GetLiveCount();
        size_t buckets = m_Map.GetBucketCount();
        if (live < m_ShrinkThreshold && buckets > kMinBuckets)
        {
            // With 256 buckets and 10 live entries (threshold 51) the size goes to 128, then to 64
            // as 10 < 25, then to 32 as 10 < 12, where kMinBuckets ends the loop.
            buckets /= 2;
            while (buckets > kMinBuckets && live < buckets / 5)
                buckets /= 2;
            if (m_Map.Rebuild(buckets < kMinBuckets ? kMinBuckets : buckets))
                RecomputeThresholds();
        }
        m_ShrinkCheck = false;
    }
    if (m_Map.GetEntryCount() + 1 > m_GrowThreshold)
    {
        const size_t wanted = IntDenseHashMap::HashTableSizeFor(m_Map.GetLiveCount() + 1, kMinBuckets);
        if (m_Map.Rebuild(wanted))
            RecomputeThresholds();
    }
    m_Map.InsertNew(id, value);
}

void GfxResourceIdMap::Remove(int32_t id)
{
    IntDenseHashMap::Entry* entry = m_Map.Find(id);
    if (entry == nullptr)
        return;
    m_Map.Erase(entry);
    // Shrinking is put off to Insert because RemoveAll erases inside ForEach, where a rebuild
    // would move the entries being walked.
    m_ShrinkCheck = true;
}

void* GfxResourceIdMap::Find(int32_t id)
{
    IntDenseHashMap::Entry* entry = m_Map.Find(id);
    return entry != nullptr ? entry->value : nullptr;
}

void CreateGfxResourceIdMap()
{
    if (s_IdMap != nullptr)
        return;
    void* memory = LabelAlloc(sizeof(GfxResourceIdMap), 16, kMemRenderer, 1, __FILE__, __LINE__);
    if (memory != nullptr)
        s_IdMap = new (memory) GfxResourceIdMap();
}

void DestroyGfxResourceIdMap()
{
    if (s_IdMap == nullptr)
        return;
    // Placement new built the object, so its destructor is called by hand before the memory goes
    // back under the label it was allocated with.
    s_IdMap->~GfxResourceIdMap();
    LabelFree(s_IdMap, kMemRenderer);
    s_IdMap = nullptr;
}

GfxResourceIdMap* GetGfxResourceIdMap()
{
    return s_IdMap;
}

bool GfxResourceTracker::KeyLess::operator()(const Key& a, const Key& b) const
{
    // On a little-endian machine 0x00000100 is stored as 00 01 00 00 and 0x00000001 as 01 00 00
    // 00; swapped, they compare as 0x00010000 < 0x01000000, so the first key sorts first.
    for (int i = 0; i < 8; ++i)
    {
        // Byte-wise order of each four bytes, as memcmp gives.
        const uint32_t x = __builtin_bswap32(a.words[i]);
        const uint32_t y = __builtin_bswap32(b.words[i]);
        if (x != y)
            return x < y;
    }
    return false;
}

// Frees the tables but not the objects in them: Release belongs to the derived class, which is
// already gone here, so ReleaseAll has to be called earlier.
GfxResourceTracker::~GfxResourceTracker() = default;

void* GfxResourceTracker::GetOrCreate(const Key& key)
{
    // This lookup takes no lock, so MergePending and ReleaseAll, which change m_Main, must not run
    // while another thread is in here.
    auto found = m_Main.find(key);
    if (found != m_Main.end())
        return found->second;
    CriticalSection::AutoLock lock(m_Lock);
    auto pending = m_Pending.find(key);
    if (pending != m_Pending.end())
        return pending->second;
    // Creating under the lock keeps two threads from making the same object twice. The result is
    // stored even when it is null, so the key is not tried again until ReleaseAll.
    void* object = Create(key);
    m_Pending.emplace(key, object);
    return object;
}

void GfxResourceTracker::MergePending()
{
    CriticalSection::AutoLock lock(m_Lock);
    for (const auto& entry : m_Pending)
        m_Main.emplace(entry.first, entry.second);
    m_Pending.clear();
}

void GfxResourceTracker::ReleaseAll()
{
    // Objects still pending are moved first, so that the loop below releases them too.
    MergePending();
    for (const auto& entry : m_Main)
        Release(entry.second);
    m_Main.clear();
}

#include "Runtime/GfxDevice/Core/GfxImageServices.h"

SORVI_DEFINE_SEAM(GfxImageServicesSeam, GfxImageServicesInterface, NullGfxImageServicesInterface, GfxDevice, kRequired)
