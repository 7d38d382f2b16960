#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class Object;

// The map from instance id to live object. Open addressing over a power-of-two
// table of (key, value) buckets with quadratic probing; key -1 marks an empty
// bucket and -2 an erased one, so neither is ever an instance id. Keys are
// mixed with Robert Jenkins' 32-bit integer hash. Not locked: every change
// happens under the object lock.
class InstanceIDMap
{
public:
    static constexpr int32_t kEmptyKey = -1;
    static constexpr int32_t kErasedKey = -2;
    static constexpr size_t kInitialBucketCount = 0x20000;
    static constexpr size_t kMinBucketCount = 32;

    struct Bucket
    {
        int32_t key;
        Object* value;
    };

    explicit InstanceIDMap(size_t bucketCount = kInitialBucketCount);
    ~InstanceIDMap();
    InstanceIDMap(const InstanceIDMap&) = delete;
    InstanceIDMap& operator=(const InstanceIDMap&) = delete;

    Object* Find(int32_t key) const;
    // Starts fetching the key's home bucket, for a run of lookups.
    void Prefetch(int32_t key) const;
    // Inserts or replaces; false for a reserved key or when storage could not
    // grow (the map is unchanged then).
    bool Insert(int32_t key, Object* value);
    bool Erase(int32_t key);

    size_t Size() const { return m_Live; }
    // The highest key ever inserted (0 before the first positive one): a
    // larger key is not in the map, whatever has been erased since.
    int32_t HighestKeyEver() const { return m_HighestKeyEver.load(std::memory_order_relaxed); }
    size_t BucketCount() const { return m_BucketCount; }
    // Calls f(key, value) for every live entry, in bucket order.
    template <class F> void ForEach(F&& f) const
    {
        for (size_t i = 0; i < m_BucketCount; ++i)
            if (m_Buckets[i].key != kEmptyKey && m_Buckets[i].key != kErasedKey)
                f(m_Buckets[i].key, m_Buckets[i].value);
    }

private:
    size_t FindBucket(int32_t key) const;
    bool Rebuild(size_t bucketCount);
    void PrepareInsert();

    Bucket* m_Buckets = nullptr;
    size_t m_BucketCount = 0;
    size_t m_Live = 0;
    size_t m_Erased = 0;
    bool m_ErasedSinceInsert = false;
    // Read without the object lock by those who only ask whether a key can
    // be present.
    std::atomic<int32_t> m_HighestKeyEver{0};
};

// The process-wide instance-id map; null outside the type system's lifetime.
InstanceIDMap* GetInstanceIDMap();
// The map's entry for the id under the object lock, without loading.
Object* FindInstanceIDInMap(int32_t instanceID);
// False when no object was ever entered in the instance-id map under the id
// or a higher one, so that FindInstanceIDInMap would give null; a quick test
// without the object lock for ids handed out recently.
bool MayBeInInstanceIDMap(int32_t instanceID);
