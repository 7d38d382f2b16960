#pragma once

#include <cstddef>
#include <cstdint>
#include <set>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Containers/OpenHashMap.h"
#include "Runtime/Persistence/Serialize/FileIdentifier.h"

// The two-way map between (file index, local id) and the positive even
// instance ids of persistent objects. While a preallocated range is active,
// every object of its file has the id start + 2 × (low 32 bits of its local
// id) and the maps are not consulted for that file. Not locked: the registry
// calls it under its load lock.
//
// Both directions are open hash maps: loading looks up or adds one entry per
// object, and the per-file walks (removal, loaded ids) put their results in
// ascending local-id order themselves.
class Remapper
{
public:
    Remapper();
    ~Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    int32_t GetOrCreateInstanceID(const SerializedObjectIdentifier& identifier);
    bool InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& out) const;
    // Removes every id of the file from both maps, listing them in ascending
    // order of local id.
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
    size_t GetMappedCount() const { return m_Forward.Size(); }

private:
    struct IdentifierHashTraits
    {
        static uint32_t Hash(const SerializedObjectIdentifier& key)
        {
            const uint64_t local = static_cast<uint64_t>(key.localIdentifierInFile);
            return JenkinsIntegerHash(static_cast<uint32_t>(local) ^
                                      JenkinsIntegerHash(static_cast<uint32_t>(local >> 32) ^
                                                         static_cast<uint32_t>(key.serializedFileIndex) * 0x9e3779b9u));
        }
        static bool Equal(const SerializedObjectIdentifier& a, const SerializedObjectIdentifier& b) { return a == b; }
    };
    using ForwardMap = OpenHashMap<SerializedObjectIdentifier, int32_t, IdentifierHashTraits>;
    using ReverseMap = OpenHashMap<int32_t, SerializedObjectIdentifier, IntHashTraits>;

    void NoteErased(size_t count);
    void Compact();

    ForwardMap m_Forward;
    ReverseMap m_Reverse;
    size_t m_ErasedSinceCompact = 0;
    int32_t m_HighestInstanceID = 0;
    int32_t m_RangeStart = 0;
    int32_t m_RangeEnd = 0;
    int32_t m_RangeFileIndex = -1;
};
