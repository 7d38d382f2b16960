#pragma once

#include <cstdint>

#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Foundation/Strings/String.h"

// One entry of an avatar's table of strings: a node path and its CRC-32.
struct AvatarStringEntry
{
    uint32_t first = 0;
    String second;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first", 4);
        transfer.Transfer(second, "second");
    }
};

// The paths of an avatar's skeleton nodes by id, in id order (stored as a
// "map"); the first path stored under an id is kept.
class AvatarStringTable
{
public:
    const String* Find(uint32_t id) const;
    // False when the id is there already (its path stays).
    bool Insert(uint32_t id, const char* path);
    size_t Size() const { return m_Entries.size(); }
    const TransferVector<AvatarStringEntry>& GetEntries() const { return m_Entries; }
    TransferVector<AvatarStringEntry>& GetEntriesForTransfer() { return m_Entries; }
    // Orders stored entries by id and drops later duplicates.
    void Normalize();
    void Clear() { m_Entries.clear(); }

private:
    TransferVector<AvatarStringEntry> m_Entries;
};

template <> struct SerializeTraits<AvatarStringTable>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsCompound = true;
    static const char* GetTypeString() { return "map"; }
    template <class TransferFunction> static void Transfer(AvatarStringTable& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.GetEntriesForTransfer(), kNoTransferMetaFlags);
        if constexpr (TransferFunction::IsReading())
            data.Normalize();
    }
};
