#include "Runtime/Objects/Lifetime/InstanceIDMap.h"

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Containers/OpenHashMap.h"

namespace
{
constexpr size_t kNotFound = static_cast<size_t>(-1);

InstanceIDMap::Bucket* AllocateBuckets(size_t count)
{
    auto* buckets = static_cast<InstanceIDMap::Bucket*>(
        LabelAlloc(count * sizeof(InstanceIDMap::Bucket), 16, kMemSTL, 0, __FILE__, __LINE__));
    if (buckets != nullptr)
        for (size_t i = 0; i < count; ++i)
            buckets[i] = InstanceIDMap::Bucket{InstanceIDMap::kEmptyKey, nullptr};
    return buckets;
}
} // namespace

InstanceIDMap::InstanceIDMap(size_t bucketCount)
{
    size_t count = kMinBucketCount;
    while (count < bucketCount)
        count *= 2;
    m_Buckets = AllocateBuckets(count);
    m_BucketCount = m_Buckets != nullptr ? count : 0;
}

InstanceIDMap::~InstanceIDMap()
{
    LabelFree(m_Buckets, kMemSTL);
}

size_t InstanceIDMap::FindBucket(int32_t key) const
{
    return FindIntKeyBucket(m_Buckets, m_BucketCount, key, kEmptyKey);
}

void InstanceIDMap::Prefetch(int32_t key) const
{
    if (m_BucketCount != 0)
        __builtin_prefetch(&m_Buckets[JenkinsIntegerHash(static_cast<uint32_t>(key)) & (m_BucketCount - 1)]);
}

Object* InstanceIDMap::Find(int32_t key) const
{
    if (key == kEmptyKey || key == kErasedKey)
        return nullptr;
    const size_t i = FindBucket(key);
    return i == kNotFound ? nullptr : m_Buckets[i].value;
}

bool InstanceIDMap::Rebuild(size_t bucketCount)
{
    Bucket* buckets = AllocateBuckets(bucketCount);
    if (buckets == nullptr)
        return false;
    Bucket* old = m_Buckets;
    const size_t oldCount = m_BucketCount;
    m_Buckets = buckets;
    m_BucketCount = bucketCount;
    m_Live = 0;
    m_Erased = 0;
    const size_t mask = bucketCount - 1;
    for (size_t b = 0; b < oldCount; ++b)
    {
        const int32_t key = old[b].key;
        if (key == kEmptyKey || key == kErasedKey)
            continue;
        size_t i = JenkinsIntegerHash(static_cast<uint32_t>(key)) & mask;
        for (size_t probe = 1; m_Buckets[i].key != kEmptyKey; ++probe)
            i = (i + probe) & mask;
        m_Buckets[i] = old[b];
        ++m_Live;
    }
    LabelFree(old, kMemSTL);
    return true;
}

// Shrinks after erasures left the map sparse, then grows when one more entry
// would pass half the buckets (live plus erased).
void InstanceIDMap::PrepareInsert()
{
    if (m_ErasedSinceInsert)
    {
        m_ErasedSinceInsert = false;
        if (m_BucketCount > kMinBucketCount && m_Live * 5 < m_BucketCount)
        {
            size_t count = m_BucketCount / 2;
            while (count > kMinBucketCount && m_Live * 5 < count)
                count /= 2;
            Rebuild(count);
        }
    }
    if ((m_Live + m_Erased + 1) * 2 > m_BucketCount)
    {
        size_t count = kMinBucketCount;
        while (count / 2 <= m_Live + 1)
            count *= 2;
        Rebuild(count);
    }
}

bool InstanceIDMap::Insert(int32_t key, Object* value)
{
    if (key == kEmptyKey || key == kErasedKey)
        return false;
    const size_t existing = FindBucket(key);
    if (existing != kNotFound)
    {
        m_Buckets[existing].value = value;
        return true;
    }
    PrepareInsert();
    if (m_BucketCount == 0 || m_Live + m_Erased >= m_BucketCount)
        return false; // could not grow
    const size_t mask = m_BucketCount - 1;
    size_t i = JenkinsIntegerHash(static_cast<uint32_t>(key)) & mask;
    for (size_t probe = 1; m_Buckets[i].key != kEmptyKey && m_Buckets[i].key != kErasedKey; ++probe)
        i = (i + probe) & mask;
    if (m_Buckets[i].key == kErasedKey)
        --m_Erased;
    m_Buckets[i] = Bucket{key, value};
    ++m_Live;
    if (key > m_HighestKeyEver.load(std::memory_order_relaxed))
        m_HighestKeyEver.store(key, std::memory_order_relaxed);
    return true;
}

bool InstanceIDMap::Erase(int32_t key)
{
    if (key == kEmptyKey || key == kErasedKey)
        return false;
    const size_t i = FindBucket(key);
    if (i == kNotFound)
        return false;
    m_Buckets[i] = Bucket{kErasedKey, nullptr};
    --m_Live;
    ++m_Erased;
    m_ErasedSinceInsert = true;
    return true;
}
