#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"

// Arrays of persistent pointers as the unswapped binary read meets them
// (children, components): the count checked as any array's, then the
// entries taken as one run where they lie wholly in the current cache block,
// one bounds check for all of them; one by one through TransferPPtr where
// they cross a block border.
namespace StoredReferenceRun
{
// A stored reference: (file id, path id), or an instance id and 8 bytes.
constexpr size_t kEntrySize = sizeof(int32_t) + sizeof(int64_t);

// The element count: negative or more than the rest can hold reads as 0 with
// the corruption message.
inline size_t ReadCount(BinaryReadTransfer& transfer)
{
    const int32_t stored = transfer.ReadInt();
    if (stored <= 0)
    {
        if (stored < 0)
            transfer.CheckCount(uint64_t(-1), 1);
        return 0;
    }
    return transfer.CheckCount(uint64_t(stored), 1) ? static_cast<size_t>(stored) : 0;
}

// The count entries that follow where they lie in the current block (the
// cursor past them), or null: ReadAt then reads them from the stream.
inline const uint8_t* Take(BinaryReadTransfer& transfer, size_t count)
{
    return count == 0 ? nullptr : transfer.GetCachedReader().TakeInBlock(count * kEntrySize);
}

// The instance id of entry index of the run Take gave, or of the next stored
// reference when it gave none; call in order either way.
inline int32_t ReadAt(BinaryReadTransfer& transfer, const uint8_t* entries, size_t index)
{
    int32_t instanceID = 0;
    if (entries == nullptr)
    {
        transfer.TransferPPtr(instanceID);
        return instanceID;
    }
    const uint8_t* entry = entries + index * kEntrySize;
    std::memcpy(&instanceID, entry, sizeof(instanceID));
    if (!transfer.HasOption(kTransferOptionSerializedFile))
        return instanceID;
    int64_t pathID = 0;
    std::memcpy(&pathID, entry + sizeof(int32_t), sizeof(pathID));
    return InstanceIDFromStoredReference(instanceID, pathID);
}
} // namespace StoredReferenceRun
