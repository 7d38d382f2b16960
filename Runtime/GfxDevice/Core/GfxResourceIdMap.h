#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Foundation/Containers/IntDenseHashMap.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"

// The process-wide map from a resource id (a texture id) to the back end's
// record of that resource. Changed only on the thread that creates and
// deletes textures; it has no lock.
class GfxResourceIdMap
{
public:
    static constexpr size_t kMinBuckets = 32;

    GfxResourceIdMap();

    // Sets the value of an id, adding the entry when it is missing.
    void Insert(int32_t id, void* value);
    // Removes the entry of an id when present.
    void Remove(int32_t id);
    // The value of an id, or null.
    void* Find(int32_t id);
    // Removes every entry, handing its value to f first (a back end ending
    // with records still in the map).
    template <class F> void RemoveAll(F&& f)
    {
        m_Map.ForEach(
            [&](IntDenseHashMap::Entry& entry)
            {
                f(entry.value);
                m_Map.Erase(&entry);
            });
        m_ShrinkCheck = true;
    }

    size_t GetBucketCount() const { return m_Map.GetBucketCount(); }
    size_t GetLiveCount() const { return m_Map.GetLiveCount(); }

private:
    void RecomputeThresholds();

    IntDenseHashMap m_Map;
    size_t m_GrowThreshold = 0;
    size_t m_ShrinkThreshold = 0;
    bool m_ShrinkCheck = false;
};

void CreateGfxResourceIdMap();
void DestroyGfxResourceIdMap();
// Null outside the device's life.
GfxResourceIdMap* GetGfxResourceIdMap();

// A cache that turns a 32-byte description into a device object, creating
// each object once. Reads of the main table take no lock; new objects wait in
// a locked side table until the owner merges them at a safe point.
class GfxResourceTracker
{
public:
    struct Key
    {
        uint32_t words[8];
    };
    struct KeyLess
    {
        bool operator()(const Key& a, const Key& b) const;
    };

    virtual ~GfxResourceTracker();
    virtual void* GetOrCreate(const Key& key);

    void MergePending();
    void ReleaseAll();
    size_t GetMainCount() const { return m_Main.size(); }
    size_t GetPendingCount() const { return m_Pending.size(); }

protected:
    virtual void* Create(const Key& key) = 0;
    virtual void Release(void* object) = 0;

private:
    std::map<Key, void*, KeyLess> m_Main;
    std::map<Key, void*, KeyLess> m_Pending;
    CriticalSection m_Lock;
};
