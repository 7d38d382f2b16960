#include "Runtime/Persistence/Serialize/Remapper.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/ObjectInternals.h"

namespace
{
struct FileEntry
{
    int64_t localIdentifierInFile;
    int32_t instanceID;
};
} // namespace

Remapper::Remapper() : m_Forward(kMemSerialization), m_Reverse(kMemSerialization) {}

Remapper::~Remapper()
{
    CloseFileTable();
}

bool Remapper::OpenFileTable(int32_t fileIndex, int64_t lowestLocalID, int64_t highestLocalID, size_t count)
{
    m_Forward.Reserve(count);
    m_Reverse.Reserve(count);
    if (m_FileTable != nullptr || fileIndex < 0 || highestLocalID < lowestLocalID)
        return false;
    const uint64_t span = static_cast<uint64_t>(highestLocalID) - static_cast<uint64_t>(lowestLocalID) + 1;
    // Sparse local ids would make the table mostly holes: those files go
    // through the maps alone.
    if (span == 0 || span > 4 * static_cast<uint64_t>(count) + 1024)
        return false;
    const uint32_t reverseCount = static_cast<uint32_t>(std::min<uint64_t>(4 * count + 1024, UINT32_MAX / 2));
    int32_t* table = static_cast<int32_t*>(LabelAlloc(span * sizeof(int32_t), 16, kMemSerialization,
                                                      kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    uint32_t* reverse = static_cast<uint32_t*>(LabelAlloc(reverseCount * sizeof(uint32_t), 16, kMemSerialization,
                                                          kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (table == nullptr || reverse == nullptr)
    {
        LabelFree(table, kMemSerialization);
        LabelFree(reverse, kMemSerialization);
        return false;
    }
    std::memset(table, 0, span * sizeof(int32_t));
    std::memset(reverse, 0, reverseCount * sizeof(uint32_t));
    m_FileTable = table;
    m_FileTableIndex = fileIndex;
    m_FileTableLowest = lowestLocalID;
    m_FileTableCount = span;
    // Only ids made from now on are indexed back.
    m_ReverseTable = reverse;
    m_ReverseTableFirst = m_HighestInstanceID + 2;
    m_ReverseTableCount = reverseCount;
    return true;
}

void Remapper::CloseFileTable()
{
    LabelFree(m_FileTable, kMemSerialization);
    LabelFree(m_ReverseTable, kMemSerialization);
    m_FileTable = nullptr;
    m_FileTableIndex = -1;
    m_FileTableLowest = 0;
    m_FileTableCount = 0;
    m_ReverseTable = nullptr;
    m_ReverseTableFirst = 0;
    m_ReverseTableCount = 0;
}

void Remapper::Prefetch(const SerializedObjectIdentifier& identifier, int32_t idsAhead) const
{
    if (identifier.serializedFileIndex == m_RangeFileIndex)
        return;
    const int32_t* slot = FileTableSlot(identifier);
    if (slot != nullptr && *slot != 0)
        return;
    m_Forward.Prefetch(identifier);
    m_Reverse.Prefetch(static_cast<int32_t>(static_cast<uint32_t>(m_HighestInstanceID) + 2u * (idsAhead + 1)));
}

int32_t Remapper::GetOrCreateInstanceID(const SerializedObjectIdentifier& identifier)
{
    if (identifier.serializedFileIndex == -1)
        return 0;
    if (identifier.serializedFileIndex == m_RangeFileIndex)
        return static_cast<int32_t>(static_cast<uint32_t>(m_RangeStart) +
                                    2u * static_cast<uint32_t>(identifier.localIdentifierInFile));
    int32_t* slot = FileTableSlot(identifier);
    if (slot != nullptr && *slot != 0)
        return *slot;
    if (const int32_t* found = m_Forward.Find(identifier))
    {
        if (slot != nullptr)
            *slot = *found;
        return *found;
    }
    const int32_t id = m_HighestInstanceID + 2;
    if (!m_Forward.Insert(identifier, id))
        return 0;
    if (!m_Reverse.Insert(id, identifier))
    {
        m_Forward.Erase(identifier);
        NoteErased(1);
        return 0;
    }
    m_HighestInstanceID = id;
    if (slot != nullptr)
    {
        *slot = id;
        if (uint32_t* reverse = ReverseTableSlot(id))
            *reverse = static_cast<uint32_t>(slot - m_FileTable) + 1;
    }
    return id;
}

bool Remapper::InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& out) const
{
    if (IsRangeActive() && m_RangeStart <= instanceID && instanceID <= m_RangeEnd)
    {
        out.serializedFileIndex = m_RangeFileIndex;
        out.localIdentifierInFile = (instanceID - m_RangeStart) / 2;
        return true;
    }
    if (const uint32_t* reverse = ReverseTableSlot(instanceID); reverse != nullptr && *reverse != 0)
    {
        out.serializedFileIndex = m_FileTableIndex;
        out.localIdentifierInFile =
            static_cast<int64_t>(static_cast<uint64_t>(m_FileTableLowest) + static_cast<uint64_t>(*reverse - 1));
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
    DynamicArray<FileEntry> entries(kMemTempAlloc);
    m_Forward.ForEach(
        [&](const SerializedObjectIdentifier& identifier, int32_t id)
        {
            if (identifier.serializedFileIndex == fileIndex)
                entries.PushBack(FileEntry{identifier.localIdentifierInFile, id});
        });
    if (fileIndex == m_FileTableIndex && m_FileTable != nullptr)
    {
        std::memset(m_FileTable, 0, m_FileTableCount * sizeof(int32_t));
        std::memset(m_ReverseTable, 0, m_ReverseTableCount * sizeof(uint32_t));
    }
    std::sort(entries.begin(), entries.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.localIdentifierInFile < b.localIdentifierInFile; });
    for (const FileEntry& entry : entries)
    {
        m_Forward.Erase(SerializedObjectIdentifier{fileIndex, entry.localIdentifierInFile});
        m_Reverse.Erase(entry.instanceID);
        removed.PushBack(entry.instanceID);
    }
    NoteErased(entries.Size());
}

void Remapper::RemoveInstanceID(int32_t instanceID)
{
    const SerializedObjectIdentifier* found = m_Reverse.Find(instanceID);
    if (found == nullptr)
        return;
    if (int32_t* slot = FileTableSlot(*found))
        *slot = 0;
    if (uint32_t* reverse = ReverseTableSlot(instanceID))
        *reverse = 0;
    m_Forward.Erase(*found);
    m_Reverse.Erase(instanceID);
    NoteErased(1);
}

void Remapper::GetLoadedInstanceIDs(int32_t fileIndex, std::set<int32_t>& out) const
{
    m_Forward.ForEach(
        [&](const SerializedObjectIdentifier& identifier, int32_t id)
        {
            if (identifier.serializedFileIndex == fileIndex && FindInstanceIDInMap(id) != nullptr)
                out.insert(id);
        });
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

void Remapper::Compact()
{
    // A map whose new storage cannot be allocated stays as it is (still
    // correct, only larger); the count is kept so a later erasure tries again.
    if (m_Forward.Compact() && m_Reverse.Compact())
        m_ErasedSinceCompact = 0;
}

int32_t Remapper::PreallocateRange(int32_t fileIndex, int64_t highestLocalID)
{
    m_RangeStart = m_HighestInstanceID + 2;
    m_RangeEnd = static_cast<int32_t>(static_cast<uint32_t>(m_RangeStart) + 2u * static_cast<uint32_t>(highestLocalID));
    m_HighestInstanceID = m_RangeEnd;
    m_RangeFileIndex = fileIndex;
    return m_RangeStart;
}

void Remapper::ClearPreallocatedRange()
{
    m_RangeStart = 0;
    m_RangeEnd = 0;
    m_RangeFileIndex = -1;
}
