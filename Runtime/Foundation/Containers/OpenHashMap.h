#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/CommonStrings.h"

// Small open-addressing hash map for the registry tables: power-of-two bucket
// count, linear probing, one state byte per bucket (so every key value is
// allowed), grown when half full. Keys and values are trivially copyable.
// Traits: static uint32_t Hash(const Key&); static bool Equal(const Key&, const Key&).
template <class Key, class Value, class Traits> class OpenHashMap
{
public:
    explicit OpenHashMap(MemoryLabel label) : m_Label(label) {}
    ~OpenHashMap() { FreeStorage(); }
    OpenHashMap(const OpenHashMap&) = delete;
    OpenHashMap& operator=(const OpenHashMap&) = delete;

    size_t Size() const { return m_Live; }

    Value* Find(const Key& key) const
    {
        if (m_Capacity == 0)
            return nullptr;
        const size_t mask = m_Capacity - 1;
        for (size_t i = Traits::Hash(key) & mask;; i = (i + 1) & mask)
        {
            if (m_States[i] == kEmpty)
                return nullptr;
            if (m_States[i] == kUsed && Traits::Equal(m_Buckets[i].key, key))
                return &m_Buckets[i].value;
        }
    }

    // The bucket count.
    size_t Capacity() const { return m_Capacity; }

    // Starts fetching the key's home bucket, for a run of lookups.
    void Prefetch(const Key& key) const
    {
        if (m_Capacity == 0)
            return;
        const size_t i = Traits::Hash(key) & (m_Capacity - 1);
        __builtin_prefetch(&m_States[i]);
        __builtin_prefetch(&m_Buckets[i]);
    }

    // Inserts or replaces; false when storage could not grow (map unchanged).
    bool Insert(const Key& key, const Value& value)
    {
        if (Value* existing = Find(key))
        {
            *existing = value;
            return true;
        }
        return InsertNew(key, value);
    }

    // Insert for a key known to be absent: no lookup first.
    bool InsertNew(const Key& key, const Value& value)
    {
        if ((m_Used + 1) * 2 > m_Capacity && !Rehash(m_Capacity == 0 ? 32 : m_Capacity * 2))
            return false;
        Place(key, value);
        return true;
    }

    bool Erase(const Key& key)
    {
        Value* v = Find(key);
        if (v == nullptr)
            return false;
        Bucket* bucket = reinterpret_cast<Bucket*>(reinterpret_cast<char*>(v) - offsetof(Bucket, value));
        m_States[bucket - m_Buckets] = kErased;
        --m_Live;
        return true;
    }

    void Clear() { FreeStorage(); }

    // Grows once so that count more entries fit without a rebuild; false
    // (map unchanged) when the storage could not be allocated.
    bool Reserve(size_t count)
    {
        size_t capacity = m_Capacity == 0 ? 32 : m_Capacity;
        while ((m_Used + count) * 2 > capacity)
            capacity *= 2;
        return capacity == m_Capacity || Rehash(capacity);
    }

    // Rebuilds the buckets without the erased ones, at the smallest capacity
    // that holds the live entries below half full; false (map unchanged) when
    // the new storage could not be allocated.
    bool Compact()
    {
        if (m_Live == 0)
        {
            FreeStorage();
            return true;
        }
        size_t capacity = 32;
        while (m_Live * 2 >= capacity)
            capacity *= 2;
        return Rehash(capacity);
    }

    // Calls f(key, value) for every entry, in bucket order.
    template <class F> void ForEach(F&& f) const
    {
        for (size_t i = 0; i < m_Capacity; ++i)
            if (m_States[i] == kUsed)
                f(m_Buckets[i].key, m_Buckets[i].value);
    }

private:
    enum : uint8_t
    {
        kEmpty = 0,
        kUsed = 1,
        kErased = 2
    };
    struct Bucket
    {
        Key key;
        Value value;
    };

    void Place(const Key& key, const Value& value)
    {
        const size_t mask = m_Capacity - 1;
        size_t i = Traits::Hash(key) & mask;
        while (m_States[i] == kUsed)
            i = (i + 1) & mask;
        if (m_States[i] == kEmpty)
            ++m_Used;
        m_States[i] = kUsed;
        m_Buckets[i].key = key;
        m_Buckets[i].value = value;
        ++m_Live;
    }

    bool Rehash(size_t capacity)
    {
        Bucket* buckets =
            static_cast<Bucket*>(LabelAlloc(capacity * sizeof(Bucket), 16, m_Label, 0, __FILE__, __LINE__));
        uint8_t* states = static_cast<uint8_t*>(LabelAlloc(capacity, 16, m_Label, 0, __FILE__, __LINE__));
        if (buckets == nullptr || states == nullptr)
        {
            LabelFree(buckets, m_Label);
            LabelFree(states, m_Label);
            return false;
        }
        std::memset(states, kEmpty, capacity);
        Bucket* oldBuckets = m_Buckets;
        uint8_t* oldStates = m_States;
        const size_t oldCapacity = m_Capacity;
        m_Buckets = buckets;
        m_States = states;
        m_Capacity = capacity;
        m_Used = 0;
        m_Live = 0;
        for (size_t i = 0; i < oldCapacity; ++i)
            if (oldStates[i] == kUsed)
                Place(oldBuckets[i].key, oldBuckets[i].value);
        LabelFree(oldBuckets, m_Label);
        LabelFree(oldStates, m_Label);
        return true;
    }

    void FreeStorage()
    {
        LabelFree(m_Buckets, m_Label);
        LabelFree(m_States, m_Label);
        m_Buckets = nullptr;
        m_States = nullptr;
        m_Capacity = 0;
        m_Used = 0;
        m_Live = 0;
    }

    Bucket* m_Buckets = nullptr;
    uint8_t* m_States = nullptr;
    size_t m_Capacity = 0;
    size_t m_Used = 0; // live plus erased
    size_t m_Live = 0;
    MemoryLabel m_Label;
};

// Robert Jenkins' 32-bit integer hash.
inline uint32_t JenkinsIntegerHash(uint32_t a)
{
    a = (a + 0x7ed55d16) + (a << 12);
    a = (a ^ 0xc761c23c) ^ (a >> 19);
    a = (a + 0x165667b1) + (a << 5);
    a = (a + 0xd3a2646c) ^ (a << 9);
    a = (a + 0xfd7046c5) + (a << 3);
    a = (a ^ 0xb55a4f09) ^ (a >> 16);
    return a;
}

// Finds an integer key in a power-of-two table of buckets that carry a `key`
// field, probing quadratically from its Jenkins hash; an empty bucket ends the
// search. Returns the bucket index, or SIZE_MAX when the key is not there.
template <class Bucket>
size_t FindIntKeyBucket(const Bucket* buckets, size_t bucketCount, int32_t key, int32_t emptyKey)
{
    if (bucketCount == 0)
        return SIZE_MAX;
    const size_t mask = bucketCount - 1;
    size_t i = JenkinsIntegerHash(static_cast<uint32_t>(key)) & mask;
    for (size_t probe = 1; probe <= bucketCount; ++probe)
    {
        const int32_t k = buckets[i].key;
        if (k == key)
            return i;
        if (k == emptyKey)
            return SIZE_MAX;
        i = (i + probe) & mask;
    }
    return SIZE_MAX;
}

struct IntHashTraits
{
    static uint32_t Hash(int32_t key) { return JenkinsIntegerHash(static_cast<uint32_t>(key)); }
    static bool Equal(int32_t a, int32_t b) { return a == b; }
};

// Names compared by content, hashed with 32-bit FNV-1a.
struct NameHashTraits
{
    static uint32_t Hash(const char* key) { return HashCommonString(key); }
    static bool Equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
};
