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
// The forward direction is a dense table per file loaded whole (see
// OpenFileTable) and an open hash map for every other id; the reverse one is
// pages indexed by id (ids are handed out in order). The per-file walks
// (removal, loaded ids) put their results in ascending local-id order
// themselves.
class Remapper
{
public:
    Remapper();
    ~Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    int32_t GetOrCreateInstanceID(const SerializedObjectIdentifier& identifier)
    {
        // Most lookups of a load find an id already in the file's own table.
        if (identifier.serializedFileIndex != m_RangeFileIndex)
            if (const FileTable* owner = OwningTable(identifier.serializedFileIndex))
                if (const int32_t* slot = owner->Slot(identifier.localIdentifierInFile); slot != nullptr && *slot != 0)
                    return *slot;
        return FindOrMakeInstanceID(identifier);
    }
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

    // While one file loads whole: a dense table of the ids of the file's
    // local ids lowest ... highest. For a file that had no ids when its first
    // table opened, the table is the file's forward map for those local ids
    // from then on (until the file's ids are all removed), and the hash map
    // holds only its ids outside them; for any other file it only repeats the
    // hash map while open, which then gets room for count more ids. False when
    // a table is open or cannot be made.
    bool OpenFileTable(int32_t fileIndex, int64_t lowestLocalID, int64_t highestLocalID, size_t count);
    void CloseFileTable();
    // The ids of local ids of the file whose table is open, as
    // GetOrCreateInstanceID of each in turn gives them. False, doing nothing,
    // unless the table is the file's own forward map and holds every one of
    // the local ids.
    bool GetOrCreateFileInstanceIDs(int32_t fileIndex, const int64_t* localIDs, size_t count, int32_t* out);
    // Starts fetching what GetOrCreateInstanceID of the identifier will touch.
    void Prefetch(const SerializedObjectIdentifier& identifier) const;

    int32_t GetHighestInstanceID() const { return m_HighestInstanceID; }
    size_t GetMappedCount() const { return m_Forward.Size() + m_TableMappedCount; }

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

    int32_t FindOrMakeInstanceID(const SerializedObjectIdentifier& identifier);
    void NoteErased(size_t count);
    void Compact();
    // Ids per file index, so that a table opened for a file without any can
    // become its forward map.
    void CountEntries(int32_t fileIndex, int64_t delta);
    bool FileHasEntries(int32_t fileIndex) const
    {
        return fileIndex >= 0 && static_cast<size_t>(fileIndex) < m_FileEntryCounts.Size() &&
               m_FileEntryCounts[static_cast<size_t>(fileIndex)] != 0;
    }
    struct FileTable
    {
        int32_t* ids = nullptr;
        int64_t lowest = 0;
        uint64_t span = 0;
        size_t mapped = 0;
        // The file's forward map for its span, rather than a copy of the
        // hash map's entries.
        bool owning = false;

        int32_t* Slot(int64_t localID) const
        {
            const uint64_t offset = static_cast<uint64_t>(localID) - static_cast<uint64_t>(lowest);
            return offset < span ? &ids[offset] : nullptr;
        }
    };
    FileTable* OwningTable(int32_t fileIndex) const
    {
        return fileIndex >= 0 && static_cast<size_t>(fileIndex) < m_OwningTables.Size()
                   ? m_OwningTables[static_cast<size_t>(fileIndex)]
                   : nullptr;
    }
    // The slot of the identifier in the open table that only repeats the
    // hash map, or null.
    int32_t* CopySlot(const SerializedObjectIdentifier& identifier) const
    {
        if (m_Open == nullptr || m_Open->owning || identifier.serializedFileIndex != m_OpenIndex)
            return nullptr;
        return m_Open->Slot(identifier.localIdentifierInFile);
    }
    // The next id, stored in the reverse map and counted for the file; 0
    // when it cannot be stored.
    int32_t MakeInstanceID(const SerializedObjectIdentifier& identifier);
    void FreeTable(FileTable* table);
    void ForgetOwningTable(int32_t fileIndex);

    ForwardMap m_Forward;
    InstanceIDPages m_Reverse;
    size_t m_ErasedSinceCompact = 0;
    int32_t m_HighestInstanceID = 0;
    int32_t m_RangeStart = 0;
    int32_t m_RangeEnd = 0;
    int32_t m_RangeFileIndex = -1;
    DynamicArray<uint64_t> m_FileEntryCounts{kMemSerialization};
    bool m_CountsLost = false;
    // Owning tables by file index.
    DynamicArray<FileTable*> m_OwningTables{kMemSerialization};
    size_t m_TableMappedCount = 0;
    FileTable* m_Open = nullptr;
    int32_t m_OpenIndex = -1;
};
