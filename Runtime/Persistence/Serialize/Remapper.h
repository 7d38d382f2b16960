#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Utilities/FixedBlockPool.h"
#include "Runtime/Persistence/Serialize/FileIdentifier.h"

// Tree nodes of the remapper's maps, one pool block each (the "Remapper
// pool"), so that loading large files does not pay a heap allocation per
// object. Requests for more than one node go to the heap.
template <class T> class RemapperPoolAllocator
{
public:
    using value_type = T;
    explicit RemapperPoolAllocator(FixedBlockPool* pool) : m_Pool(pool) {}
    template <class U> RemapperPoolAllocator(const RemapperPoolAllocator<U>& other) : m_Pool(other.GetPool()) {}

    T* allocate(size_t count);
    void deallocate(T* block, size_t count);
    FixedBlockPool* GetPool() const { return m_Pool; }
    template <class U> bool operator==(const RemapperPoolAllocator<U>& other) const
    {
        return m_Pool == other.GetPool();
    }

private:
    FixedBlockPool* m_Pool;
};

// The two-way map between (file index, local id) and the positive even
// instance ids of persistent objects. While a preallocated range is active,
// every object of its file has the id start + 2 × (low 32 bits of its local
// id) and the maps are not consulted for that file. Not locked: the registry
// calls it under its load lock.
class Remapper
{
public:
    // Bytes of one pool block: one node of either tree.
    static constexpr size_t kPoolBlockSize = 64;

    Remapper();
    ~Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    int32_t GetOrCreateInstanceID(const SerializedObjectIdentifier& identifier);
    bool InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& out) const;
    // Removes every id of the file from both maps, listing them.
    void RemoveAllInFile(int32_t fileIndex, DynamicArray<int32_t>& removed);
    void RemoveInstanceID(int32_t instanceID);
    // The ids of the file's objects that are in the instance-id map.
    void GetLoadedInstanceIDs(int32_t fileIndex, std::set<int32_t>& out) const;

    // Reserves start, start + 2, ... start + 2 × (low 32 bits of the highest
    // local id) for the file; returns start.
    int32_t PreallocateRange(int32_t fileIndex, int64_t highestLocalID);
    void ClearPreallocatedRange();
    bool IsRangeActive() const { return m_RangeFileIndex != -1; }

    int32_t GetHighestInstanceID() const { return m_HighestInstanceID; }
    size_t GetMappedCount() const { return m_Forward.size(); }

private:
    using ForwardMap = std::map<SerializedObjectIdentifier, int32_t, std::less<SerializedObjectIdentifier>,
                                RemapperPoolAllocator<std::pair<const SerializedObjectIdentifier, int32_t>>>;
    using ReverseMap = std::map<int32_t, SerializedObjectIdentifier, std::less<int32_t>,
                                RemapperPoolAllocator<std::pair<const int32_t, SerializedObjectIdentifier>>>;

    FixedBlockPool m_Pool;
    ForwardMap m_Forward;
    ReverseMap m_Reverse;
    int32_t m_HighestInstanceID = 0;
    int32_t m_RangeStart = 0;
    int32_t m_RangeEnd = 0;
    int32_t m_RangeFileIndex = -1;
};
