#pragma once

#include <cstddef>
#include <cstdint>
#include <set>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Containers/OpenHashMap.h"
#include "Runtime/Persistence/Serialize/InstanceIDPages.h"
#include "Runtime/Persistence/Serialize/FileIdentifier.h"

// The two-way map between (file index, local id) and the positive even
// instance ids of persistent objects. While a preallocated range is active,
// every object of its file has the id start + 2 × (low 32 bits of its local
// id) and the maps are not consulted for that file. Not locked: the registry
// calls it under its load lock.
//
// The forward direction is an open hash map, the reverse one pages indexed by
// id (ids are handed out in order): loading looks up or adds one entry per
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

    // While one file loads whole: room for count more ids in both maps, and a
    // dense table of the ids of the file's local ids lowest ... highest, so
    // that the file's own references cost no hash lookup. The maps stay the
    // authority: the table only repeats what they hold. False (and nothing
    // changes but the maps' room) when a table is open or cannot be made.
    bool OpenFileTable(int32_t fileIndex, int64_t lowestLocalID, int64_t highestLocalID, size_t count);
    void CloseFileTable();
    // The ids of local ids of the file whose table is open, as
    // GetOrCreateInstanceID of each in turn gives them, with the new entries
    // put into the forward map in the order of its buckets. False, doing
    // nothing, unless the table is the file's, was opened while the file had
    // no ids, and holds every one of the local ids.
    bool GetOrCreateFileInstanceIDs(int32_t fileIndex, const int64_t* localIDs, size_t count, int32_t* out);
    // Starts fetching what GetOrCreateInstanceID of the identifier will touch.
    void Prefetch(const SerializedObjectIdentifier& identifier) const;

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

    void NoteErased(size_t count);
    void Compact();
    // Forward-map entries per file index, so that a table opened for a file
    // without any knows that its empty slots are absent from the map too.
    void CountEntries(int32_t fileIndex, int64_t delta);
    bool FileHasEntries(int32_t fileIndex) const
    {
        return fileIndex >= 0 && static_cast<size_t>(fileIndex) < m_FileEntryCounts.Size() &&
               m_FileEntryCounts[static_cast<size_t>(fileIndex)] != 0;
    }
    // The table's slot of the identifier, or null outside the table.
    int32_t* FileTableSlot(const SerializedObjectIdentifier& identifier) const
    {
        if (m_FileTable == nullptr || identifier.serializedFileIndex != m_FileTableIndex)
            return nullptr;
        const uint64_t offset =
            static_cast<uint64_t>(identifier.localIdentifierInFile) - static_cast<uint64_t>(m_FileTableLowest);
        return offset < m_FileTableCount ? &m_FileTable[offset] : nullptr;
    }

    ForwardMap m_Forward;
    InstanceIDPages m_Reverse;
    size_t m_ErasedSinceCompact = 0;
    int32_t m_HighestInstanceID = 0;
    int32_t m_RangeStart = 0;
    int32_t m_RangeEnd = 0;
    int32_t m_RangeFileIndex = -1;
    DynamicArray<uint64_t> m_FileEntryCounts{kMemSerialization};
    bool m_CountsLost = false;
    int32_t* m_FileTable = nullptr;
    // The file had no forward entries when its table was opened: every one
    // it has since is in the table.
    bool m_FileTableComplete = false;
    int32_t m_FileTableIndex = -1;
    int64_t m_FileTableLowest = 0;
    uint64_t m_FileTableCount = 0;
};
