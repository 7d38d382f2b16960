#include "Runtime/Persistence/Serialize/Remapper.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/InstanceIDMap.h"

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
    if (m_FileTable != nullptr || fileIndex < 0 || highestLocalID < lowestLocalID)
        return false;
    const uint64_t span = static_cast<uint64_t>(highestLocalID) - static_cast<uint64_t>(lowestLocalID) + 1;
    // Sparse local ids would make the table mostly holes: those files go
    // through the maps alone.
    if (span == 0 || span > 4 * static_cast<uint64_t>(count) + 1024)
        return false;
    int32_t* table = static_cast<int32_t*>(LabelAlloc(span * sizeof(int32_t), 16, kMemSerialization,
                                                      kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (table == nullptr)
        return false;
    std::memset(table, 0, span * sizeof(int32_t));
    m_FileTable = table;
    m_FileTableIndex = fileIndex;
    m_FileTableLowest = lowestLocalID;
    m_FileTableCount = span;
    m_FileTableComplete = !m_CountsLost && !FileHasEntries(fileIndex);
    return true;
}

void Remapper::CloseFileTable()
{
    LabelFree(m_FileTable, kMemSerialization);
    m_FileTable = nullptr;
    m_FileTableComplete = false;
    m_FileTableIndex = -1;
    m_FileTableLowest = 0;
    m_FileTableCount = 0;
}

void Remapper::Prefetch(const SerializedObjectIdentifier& identifier) const
{
    if (identifier.serializedFileIndex == m_RangeFileIndex)
        return;
    const int32_t* slot = FileTableSlot(identifier);
    if (slot != nullptr && *slot != 0)
        return;
    m_Forward.Prefetch(identifier);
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
    const bool knownAbsent = slot != nullptr && m_FileTableComplete;
    if (const int32_t* found = knownAbsent ? nullptr : m_Forward.Find(identifier))
    {
        if (slot != nullptr)
            *slot = *found;
        return *found;
    }
    const int32_t id = m_HighestInstanceID + 2;
    if (!m_Forward.InsertNew(identifier, id))
        return 0;
    if (!m_Reverse.Insert(id, identifier))
    {
        m_Forward.Erase(identifier);
        NoteErased(1);
        return 0;
    }
    CountEntries(identifier.serializedFileIndex, 1);
    m_HighestInstanceID = id;
    if (slot != nullptr)
        *slot = id;
    return id;
}

bool Remapper::GetOrCreateFileInstanceIDs(int32_t fileIndex, const int64_t* localIDs, size_t count, int32_t* out)
{
    if (m_FileTable == nullptr || fileIndex != m_FileTableIndex || !m_FileTableComplete ||
        fileIndex == m_RangeFileIndex || count == 0)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (FileTableSlot(SerializedObjectIdentifier{fileIndex, localIDs[i]}) == nullptr)
            return false;
    DynamicArray<size_t> fresh(kMemTempAlloc);
    if (!m_Forward.Reserve(count) || !fresh.Reserve(count))
        return false;

    // Ids in order, as one call per local id would make them; a reverse entry
    // that cannot be stored leaves the rest to those calls.
    size_t done = 0;
    for (; done < count; ++done)
    {
        const SerializedObjectIdentifier identifier{fileIndex, localIDs[done]};
        int32_t* slot = FileTableSlot(identifier);
        if (*slot == 0)
        {
            const int32_t id = m_HighestInstanceID + 2;
            if (!m_Reverse.Insert(id, identifier))
                break;
            m_HighestInstanceID = id;
            *slot = id;
            fresh.PushBack(done);
        }
        out[done] = *slot;
    }

    // The forward entries by home bucket (a counting sort on its top bits),
    // so that placing them walks the buckets once instead of at random.
    constexpr size_t kPartitions = 4096;
    const size_t capacity = m_Forward.Capacity();
    const size_t perPartition = (capacity + kPartitions - 1) / kPartitions;
    DynamicArray<uint32_t> starts(kMemTempAlloc);
    DynamicArray<size_t> order(kMemTempAlloc);
    if (starts.Resize(kPartitions + 1, 0) && order.Resize(fresh.Size()))
    {
        auto partitionOf = [&](size_t i) {
            return m_Forward.HomeBucket(SerializedObjectIdentifier{fileIndex, localIDs[i]}) / perPartition;
        };
        for (size_t i : fresh)
            ++starts[partitionOf(i) + 1];
        for (size_t p = 0; p < kPartitions; ++p)
            starts[p + 1] += starts[p];
        for (size_t i : fresh)
            order[starts[partitionOf(i)]++] = i;
    }
    else
        order.Assign(fresh.Data(), fresh.Size());
    for (size_t i : order)
        m_Forward.InsertNew(SerializedObjectIdentifier{fileIndex, localIDs[i]}, out[i]);
    CountEntries(fileIndex, static_cast<int64_t>(fresh.Size()));

    for (; done < count; ++done)
        out[done] = GetOrCreateInstanceID(SerializedObjectIdentifier{fileIndex, localIDs[done]});
    return true;
}

bool Remapper::InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& out) const
{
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
    DynamicArray<FileEntry> entries(kMemTempAlloc);
    m_Forward.ForEach(
        [&](const SerializedObjectIdentifier& identifier, int32_t id)
        {
            if (identifier.serializedFileIndex == fileIndex)
                entries.PushBack(FileEntry{identifier.localIdentifierInFile, id});
        });
    if (fileIndex == m_FileTableIndex && m_FileTable != nullptr)
        std::memset(m_FileTable, 0, m_FileTableCount * sizeof(int32_t));
    std::sort(entries.begin(), entries.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.localIdentifierInFile < b.localIdentifierInFile; });
    CountEntries(fileIndex, -static_cast<int64_t>(entries.Size()));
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
    CountEntries(found->serializedFileIndex, -1);
    if (int32_t* slot = FileTableSlot(*found))
        *slot = 0;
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

void Remapper::CountEntries(int32_t fileIndex, int64_t delta)
{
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
