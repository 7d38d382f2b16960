#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Hashing/Hash128.h"

// Orders hashes as two unsigned 64-bit numbers, bytes 0 to 7 first.
inline bool Hash128Less(const Hash128& a, const Hash128& b)
{
    return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
}

struct Hash128Compare
{
    bool operator()(const Hash128& a, const Hash128& b) const { return Hash128Less(a, b); }
};

// Content hash of sorted keys: SpookyHash V2 128 chained from (0, 0).
Hash128 HashSortedKeys(const Hash128* keys, size_t count, size_t stride);

// A sorted, de-duplicated set of elements keyed by their first 16 bytes, with
// a content hash; insertion appends and removal moves the last element into
// the hole, and every read sorts first.
template <typename Element> class SortedHashSet
{
public:
    static_assert(sizeof(Element) >= 16);

    void Insert(const Element& element)
    {
        m_Elements.push_back(element);
        Touch();
    }
    bool Remove(const Hash128& key)
    {
        for (size_t i = 0; i < m_Elements.size(); ++i)
            if (Key(m_Elements[i]) == key)
            {
                m_Elements[i] = m_Elements.back();
                m_Elements.pop_back();
                Touch();
                return true;
            }
        return false;
    }
    void Clear()
    {
        m_Elements.clear();
        Touch();
    }
    void Append(const SortedHashSet& other)
    {
        m_Elements.insert(m_Elements.end(), other.m_Elements.begin(), other.m_Elements.end());
        Touch();
    }
    const std::vector<Element>& Elements() const
    {
        Sort();
        return m_Elements;
    }
    size_t Size() const { return Elements().size(); }
    bool Contains(const Hash128& key) const
    {
        for (const Element& e : Elements())
            if (Key(e) == key)
                return true;
        return false;
    }
    Hash128 ContentHash() const
    {
        Sort();
        if (m_HashStale)
        {
            m_Hash =
                HashSortedKeys(m_Elements.empty() ? nullptr : &Key(m_Elements[0]), m_Elements.size(), sizeof(Element));
            m_HashStale = false;
        }
        return m_Hash;
    }
    static const Hash128& Key(const Element& e) { return *reinterpret_cast<const Hash128*>(&e); }

private:
    void Touch()
    {
        m_Unsorted = true;
        m_HashStale = true;
    }
    void Sort() const;

    mutable std::vector<Element> m_Elements;
    mutable bool m_Unsorted = false;
    mutable Hash128 m_Hash;
    mutable bool m_HashStale = true;
};

using Hash128SortedSet = SortedHashSet<Hash128>;

// A registered system or probe set: its key hash and its second hash.
struct HashPair
{
    Hash128 key;
    Hash128 second;
};
using HashPairSortedSet = SortedHashSet<HashPair>;

// What requested has that current lacks (added) and the reverse (removed);
// answers their total count, 0 at once when the content hashes agree.
template <typename Element>
size_t DiffHashSets(const SortedHashSet<Element>& current, const SortedHashSet<Element>& requested,
                    std::vector<Element>& added, std::vector<Element>& removed);

#include "Runtime/GI/Realtime/Hash128SortedSet.inl"
