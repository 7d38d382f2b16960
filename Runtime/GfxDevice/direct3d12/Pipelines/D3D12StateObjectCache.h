#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include <xxhash.h>

#include "Runtime/Foundation/Containers/OpenHashMap.h"
#include "Runtime/Foundation/Threads/ReadWriteLock.h"

// One cache of device objects keyed by the raw bytes of their description
// (hashed whole with xxHash32), shared by the core and the context devices:
// lookups run in parallel under the read lock, creation holds the write lock,
// so each key's value is created at most once. A creator's null is kept, so
// a failed object is not tried again. The key of all 0xFE bytes and the key
// of all 0xFF bytes are the table's empty and deleted marks and are never
// stored: looking them up creates nothing and answers null.
template <size_t KeySize> class D3D12StateObjectCache
{
public:
    using Key = std::array<uint8_t, KeySize>;
    using Creator = void* (*)(const uint8_t* key, void* context);
    using Releaser = void (*)(void* value);

    explicit D3D12StateObjectCache(Releaser release) : m_Release(release) {}
    ~D3D12StateObjectCache() { ClearAll(); }
    D3D12StateObjectCache(const D3D12StateObjectCache&) = delete;
    D3D12StateObjectCache& operator=(const D3D12StateObjectCache&) = delete;

    void* GetOrCreate(const uint8_t* keyBytes, Creator create, void* context = nullptr)
    {
        Key key;
        std::memcpy(key.data(), keyBytes, KeySize);
        if (IsMark(key, 0xFE) || IsMark(key, 0xFF))
            return nullptr;
        m_Lock.ReadLock();
        void* const* found = m_Table.Find(key);
        void* value = found != nullptr ? *found : nullptr;
        m_Lock.ReadUnlock();
        if (value != nullptr)
            return value;
        m_Lock.WriteLock();
        found = m_Table.Find(key);
        if (found != nullptr)
            value = *found;
        else
        {
            value = create(key.data(), context);
            m_Table.Insert(key, value);
        }
        m_Lock.WriteUnlock();
        return value;
    }

    // Releases every value and empties the table.
    void ClearAll()
    {
        m_Lock.WriteLock();
        m_Table.ForEach(
            [this](const Key&, void* value)
            {
                if (value != nullptr && m_Release != nullptr)
                    m_Release(value);
            });
        m_Table.Clear();
        m_Lock.WriteUnlock();
    }

    // Releases and removes every value whose key the predicate picks.
    template <class Predicate> void EraseIf(Predicate pick)
    {
        m_Lock.WriteLock();
        std::vector<Key> picked;
        m_Table.ForEach(
            [&](const Key& key, void*)
            {
                if (pick(key.data()))
                    picked.push_back(key);
            });
        for (const Key& key : picked)
        {
            void* const* found = m_Table.Find(key);
            if (found != nullptr && *found != nullptr && m_Release != nullptr)
                m_Release(*found);
            m_Table.Erase(key);
        }
        m_Lock.WriteUnlock();
    }

    size_t Size() const { return m_Table.Size(); }

private:
    struct Traits
    {
        static uint32_t Hash(const Key& key) { return XXH32(key.data(), KeySize, 0x8f37154b); }
        static bool Equal(const Key& a, const Key& b) { return a == b; }
    };

    static bool IsMark(const Key& key, uint8_t mark)
    {
        for (uint8_t byte : key)
            if (byte != mark)
                return false;
        return true;
    }

    OpenHashMap<Key, void*, Traits> m_Table{kMemGfxDevice};
    ReadWriteLock m_Lock;
    Releaser m_Release;
};
