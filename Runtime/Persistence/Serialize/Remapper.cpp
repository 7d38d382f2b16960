/*
 * Hands out instance ids for (file index, local id) pairs and finds the pair again from the id. A
 * lookup tries the preallocated range, then the file's own table, then the open copy table and
 * last the hash map; a miss takes the next even id and stores it in the reverse map too. Both
 * directions, the per-file entry counts and the mapped counts must change together, since the
 * counts decide whether a new table may become a file's forward map. Removal goes the same way
 * back.
 */
#include "Runtime/Persistence/Serialize/Remapper.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"

namespace
{
// One hash-map entry of the file being removed, gathered so that the entries can be sorted by
// local id.
struct FileEntry
{
    int64_t localIdentifierInFile;
    int32_t instanceID;
};
} // namespace

Remapper::Remapper() : m_Forward(kMemSerialization), m_Reverse(kMemSerialization) {}

Remapper::~Remapper()
{
    // A copy table is reachable through m_Open alone, so it is closed before the loop frees the
    // owning tables. An owning table that is still open stays in the list unless it is empty.
    CloseFileTable();
    for (FileTable* table : m_OwningTables)
        FreeTable(table);
}

void Remapper::FreeTable(FileTable* table)
{
    if (table == nullptr)
        return;
    LabelFree(table->ids, kMemSerialization);
    LabelFree(table, kMemSerialization);
}

void Remapper::ForgetOwningTable(int32_t fileIndex)
{
    // Drops the file's forward table and takes its ids out of the mapped total. The reverse map
    // and the per-file count are left to the caller.
    FileTable* table = OwningTable(fileIndex);
    if (table == nullptr)
        return;
    m_TableMappedCount -= table->mapped;
    table->mapped = 0;
    if (table == m_Open)
    {
        // Still in use by the load: emptied, freed when it closes.
        std::memset(table->ids, 0, table->span * sizeof(int32_t));
        return;
    }
    m_OwningTables[static_cast<size_t>(fileIndex)] = nullptr;
    FreeTable(table);
}

bool Remapper::OpenFileTable(int32_t fileIndex, int64_t lowestLocalID, int64_t highestLocalID, size_t count)
{
    // One table can be open at a time. Each failure path reserves room in the hash map, which then
    // takes the load's ids.
    if (m_Open != nullptr || fileIndex < 0 || highestLocalID < lowestLocalID)
    {
        m_Forward.Reserve(count);
        return false;
    }
    if (FileTable* owner = OwningTable(fileIndex))
    {
        // The file's own table serves the load if it spans its local ids;
        // otherwise it keeps serving its span for single lookups.
        if (owner->Slot(lowestLocalID) == nullptr || owner->Slot(highestLocalID) == nullptr)
        {
            m_Forward.Reserve(count);
            return false;
        }
        m_Open = owner;
        m_OpenIndex = fileIndex;
        return true;
    }
    // Unsigned arithmetic keeps the difference defined for negative ids. Ids from -2 to 3 give 6;
    // the full 64-bit range wraps to 0, which is refused below.
    const uint64_t span = static_cast<uint64_t>(highestLocalID) - static_cast<uint64_t>(lowestLocalID) + 1;
    // Sparse local ids would make the table mostly holes: those files go
    // through the hash map alone.
    const bool owning = !m_CountsLost && !FileHasEntries(fileIndex);
    if (!owning)
        m_Forward.Reserve(count);
    // With 100 ids expected the table may span 1424 slots: ids 1 to 1000 get a table, ids 1 to
    // 5000 do not.
    if (span == 0 || span > 4 * static_cast<uint64_t>(count) + 1024)
    {
        if (owning)
            m_Forward.Reserve(count);
        return false;
    }
    // The list grows before the table is allocated, so that storing the pointer further down
    // cannot fail.
    if (owning && static_cast<size_t>(fileIndex) >= m_OwningTables.Size() &&
        !m_OwningTables.Resize(static_cast<size_t>(fileIndex) + 1, nullptr))
    {
        m_Forward.Reserve(count);
        return false;
    }
    int32_t* ids = static_cast<int32_t*>(LabelAlloc(span * sizeof(int32_t), 16, kMemSerialization,
                                                    kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    void* storage = ids == nullptr ? nullptr
                                   : LabelAlloc(sizeof(FileTable), alignof(FileTable), kMemSerialization,
                                                kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (storage == nullptr)
    {
        LabelFree(ids, kMemSerialization);
        if (owning)
            m_Forward.Reserve(count);
        return false;
    }
    // Zero marks a slot without an id. A copy table also starts empty and is filled as lookups
    // pass through the hash map.
    std::memset(ids, 0, span * sizeof(int32_t));
    FileTable* table = new (storage) FileTable;
    table->ids = ids;
    table->lowest = lowestLocalID;
    table->span = span;
    table->owning = owning;
    if (owning)
        m_OwningTables[static_cast<size_t>(fileIndex)] = table;
    m_Open = table;
    m_OpenIndex = fileIndex;
    return true;
}

void Remapper::CloseFileTable()
{
    FileTable* table = m_Open;
    const int32_t fileIndex = m_OpenIndex;
    // m_Open is cleared first; otherwise ForgetOwningTable would take the table as still in use
    // and keep it.
    m_Open = nullptr;
    m_OpenIndex = -1;
    if (table == nullptr)
        return;
    if (!table->owning)
        FreeTable(table);
    else if (table->mapped == 0)
        ForgetOwningTable(fileIndex);
}

void Remapper::Prefetch(const SerializedObjectIdentifier& identifier) const
{
    // Ids of the range file are computed and table slots are read directly, so neither needs the
    // hash map's memory.
    if (identifier.serializedFileIndex == m_RangeFileIndex)
        return;
    if (const FileTable* owner = OwningTable(identifier.serializedFileIndex))
        if (owner->Slot(identifier.localIdentifierInFile) != nullptr)
            return;
    const int32_t* slot = CopySlot(identifier);
    if (slot != nullptr && *slot != 0)
        return;
    m_Forward.Prefetch(identifier);
}

int32_t Remapper::MakeInstanceID(const SerializedObjectIdentifier& identifier)
{
    const int32_t id = m_HighestInstanceID + 2;
    // The highest id moves on only after the insert succeeded, so a failed insert uses up no id.
    if (!m_Reverse.Insert(id, identifier))
        return 0;
    CountEntries(identifier.serializedFileIndex, 1);
    m_HighestInstanceID = id;
    return id;
}

int32_t Remapper::FindOrMakeInstanceID(const SerializedObjectIdentifier& identifier)
{
    // This test must come before the range test: without a range m_RangeFileIndex is also -1, and
    // the identifier would be given a computed id.
    if (identifier.serializedFileIndex == -1)
        return 0;
    if (identifier.serializedFileIndex == m_RangeFileIndex)
        return static_cast<int32_t>(static_cast<uint32_t>(m_RangeStart) +
                                    2u * static_cast<uint32_t>(identifier.localIdentifierInFile));
    if (FileTable* owner = OwningTable(identifier.serializedFileIndex))
        if (int32_t* slot = owner->Slot(identifier.localIdentifierInFile))
        {
            // The table counts grow only when an id was really made; on failure the slot stays 0
            // and a later call tries again.
            if (*slot == 0 && (*slot = MakeInstanceID(identifier)) != 0)
            {
                ++owner->mapped;
                ++m_TableMappedCount;
            }
            return *slot;
        }
    int32_t* slot = CopySlot(identifier);
    if (slot != nullptr && *slot != 0)
        return *slot;
    if (const int32_t* found = m_Forward.Find(identifier))
    {
        if (slot != nullptr)
            *slot = *found;
        return *found;
    }
    // This is the id MakeInstanceID will take below, as m_HighestInstanceID does not change in
    // between.
    const int32_t id = m_HighestInstanceID + 2;
    if (!m_Forward.InsertNew(identifier, id))
        return 0;
    if (MakeInstanceID(identifier) == 0)
    {
        // The reverse map refused the id, so the forward entry is taken back; left in place, it
        // would give out an id that cannot be resolved.
        m_Forward.Erase(identifier);
        NoteErased(1);
        return 0;
    }
    if (slot != nullptr)
        *slot = id;
    return id;
}

bool Remapper::GetOrCreateFileInstanceIDs(int32_t fileIndex, const int64_t* localIDs, size_t count, int32_t* out)
{
    FileTable* table = m_Open;
    if (table == nullptr || !table->owning || fileIndex != m_OpenIndex || fileIndex == m_RangeFileIndex || count == 0)
        return false;
    // All local ids are checked before anything is made, so a false result leaves the maps and out
    // untouched.
    for (size_t i = 0; i < count; ++i)
        if (table->Slot(localIDs[i]) == nullptr)
            return false;

    // Ids in order, as one call per local id would make them; an id that
    // cannot be stored leaves the rest to those calls.
    size_t done = 0;
    size_t made = 0;
    for (; done < count; ++done)
    {
        int32_t* slot = table->Slot(localIDs[done]);
        // A local id that occurs twice in the list finds the slot filled by its first occurrence.
        if (*slot == 0)
        {
            const int32_t id = m_HighestInstanceID + 2;
            if (!m_Reverse.Insert(id, SerializedObjectIdentifier{fileIndex, localIDs[done]}))
                break;
            m_HighestInstanceID = id;
            *slot = id;
            ++made;
        }
        out[done] = *slot;
    }
    table->mapped += made;
    m_TableMappedCount += made;
    CountEntries(fileIndex, static_cast<int64_t>(made));

    for (; done < count; ++done)
        out[done] = GetOrCreateInstanceID(SerializedObjectIdentifier{fileIndex, localIDs[done]});
    return true;
}

bool Remapper::InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& out) const
{
    // Range ids are not in the reverse map, so they are worked out here: with a start of 12, id 16
    // is local id 2.
    if (IsRangeActive() && m_RangeStart <= instanceID && instanceID <= m_RangeEnd)
    {
        out.serializedFileIndex = m_RangeFileIndex;
        out.localIdentifierInFile = (instanceID - m_RangeStart) / 2;
        return true;
    }
    const SerializedObjectIdentifier* found = m_Reverse.Find(instanceID);
    if (found == nullptr)
    {
        out = SerializedObjectIdentifier();
        return false;
    }
    out = *found;
    return true;
}

void Remapper::RemoveAllInFile(int32_t fileIndex, DynamicArray<int32_t>& removed)
{
    // Entries are gathered first because erasing during the walk would change the map being
    // walked.
    DynamicArray<FileEntry> entries(kMemTempAlloc);
    m_Forward.ForEach(
        [&](const SerializedObjectIdentifier& identifier, int32_t id)
        {
            if (identifier.serializedFileIndex == fileIndex)
                entries.PushBack(FileEntry{identifier.localIdentifierInFile, id});
        });
    if (m_Open != nullptr && !m_Open->owning && m_OpenIndex == fileIndex)
        std::memset(m_Open->ids, 0, m_Open->span * sizeof(int32_t));
    std::sort(entries.begin(), entries.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.localIdentifierInFile < b.localIdentifierInFile; });
    for (const FileEntry& entry : entries)
        m_Forward.Erase(SerializedObjectIdentifier{fileIndex, entry.localIdentifierInFile});
    NoteErased(entries.Size());

    // The owning table's span lies between the hash map's ids below it and
    // those above it.
    const size_t first = removed.Size();
    const FileTable* owner = OwningTable(fileIndex);
    const FileEntry* entry = entries.begin();
    if (owner != nullptr)
    {
        for (; entry != entries.end() && entry->localIdentifierInFile < owner->lowest; ++entry)
            removed.PushBack(entry->instanceID);
        for (uint64_t i = 0; i < owner->span; ++i)
            if (owner->ids[i] != 0)
                removed.PushBack(owner->ids[i]);
        // The count is taken before ForgetOwningTable, which sets mapped to 0 and may free the
        // table.
        CountEntries(fileIndex, -static_cast<int64_t>(owner->mapped));
        ForgetOwningTable(fileIndex);
    }
    for (; entry != entries.end(); ++entry)
        removed.PushBack(entry->instanceID);
    CountEntries(fileIndex, -static_cast<int64_t>(entries.Size()));
    // Starts at first, so ids that were in the caller's list before this call are not erased.
    for (size_t i = first; i < removed.Size(); ++i)
        m_Reverse.Erase(removed[i]);
}

void Remapper::RemoveInstanceID(int32_t instanceID)
{
    const SerializedObjectIdentifier* found = m_Reverse.Find(instanceID);
    if (found == nullptr)
        return;
    // Copied because found points into the reverse map, whose entry is erased next.
    const SerializedObjectIdentifier identifier = *found;
    m_Reverse.Erase(instanceID);
    CountEntries(identifier.serializedFileIndex, -1);
    if (FileTable* owner = OwningTable(identifier.serializedFileIndex))
        if (int32_t* slot = owner->Slot(identifier.localIdentifierInFile))
        {
            *slot = 0;
            --owner->mapped;
            --m_TableMappedCount;
            if (owner->mapped == 0)
                ForgetOwningTable(identifier.serializedFileIndex);
            return;
        }
    if (int32_t* slot = CopySlot(identifier))
        *slot = 0;
    m_Forward.Erase(identifier);
    NoteErased(1);
}

void Remapper::GetLoadedInstanceIDs(int32_t fileIndex, std::set<int32_t>& out) const
{
    // Ids come from the hash map and then from the table; the set orders them by instance id, not
    // by local id.
    m_Forward.ForEach(
        [&](const SerializedObjectIdentifier& identifier, int32_t id)
        {
            if (identifier.serializedFileIndex == fileIndex && FindInstanceIDInMap(id) != nullptr)
                out.insert(id);
        });
    if (const FileTable* owner = OwningTable(fileIndex))
        for (uint64_t i = 0; i < owner->span; ++i)
            if (owner->ids[i] != 0 && FindInstanceIDInMap(owner->ids[i]) != nullptr)
                out.insert(owner->ids[i]);
}

// Erased buckets stay in the probe chains until the maps are rebuilt, and the
// maps grow by their used buckets; rebuild once erasures outnumber the live
// entries, so that loading and forgetting ids in turn keeps them small.
void Remapper::NoteErased(size_t count)
{
    m_ErasedSinceCompact += count;
    if (m_ErasedSinceCompact > 1024 && m_ErasedSinceCompact > m_Forward.Size())
        Compact();
}

void Remapper::CountEntries(int32_t fileIndex, int64_t delta)
{
    // Negative file indices are not counted, and OpenFileTable refuses them as well.
    if (fileIndex < 0)
        return;
    const size_t index = static_cast<size_t>(fileIndex);
    if (index >= m_FileEntryCounts.Size() && !m_FileEntryCounts.Resize(index + 1, 0))
    {
        // Without room for the count, no table may take the file as empty.
        m_FileEntryCounts.Clear();
        m_CountsLost = true;
        return;
    }
    m_FileEntryCounts[index] = static_cast<uint64_t>(static_cast<int64_t>(m_FileEntryCounts[index]) + delta);
}

void Remapper::Compact()
{
    // A map whose new storage cannot be allocated stays as it is (still
    // correct, only larger); the count is kept so a later erasure tries again.
    if (m_Forward.Compact())
        m_ErasedSinceCompact = 0;
}

int32_t Remapper::PreallocateRange(int32_t fileIndex, int64_t highestLocalID)
{
    // With a highest id of 10 and a highest local id of 3, the range runs from 12 to 18 and the
    // next id made is 20.
    m_RangeStart = m_HighestInstanceID + 2;
    m_RangeEnd = static_cast<int32_t>(static_cast<uint32_t>(m_RangeStart) + 2u * static_cast<uint32_t>(highestLocalID));
    m_HighestInstanceID = m_RangeEnd;
    m_RangeFileIndex = fileIndex;
    return m_RangeStart;
}

void Remapper::ClearPreallocatedRange()
{
    // The highest id is not lowered, so the ids of the range are not handed out again.
    m_RangeStart = 0;
    m_RangeEnd = 0;
    m_RangeFileIndex = -1;
}
