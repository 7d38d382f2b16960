#include "Runtime/Persistence/Serialize/Remapper.h"

#include <algorithm>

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

Remapper::~Remapper() = default;

int32_t Remapper::GetOrCreateInstanceID(const SerializedObjectIdentifier& identifier)
{
    if (identifier.serializedFileIndex == -1)
        return 0;
    if (identifier.serializedFileIndex == m_RangeFileIndex)
        return static_cast<int32_t>(static_cast<uint32_t>(m_RangeStart) +
                                    2u * static_cast<uint32_t>(identifier.localIdentifierInFile));
    if (const int32_t* found = m_Forward.Find(identifier))
        return *found;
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
