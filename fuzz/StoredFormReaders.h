#pragma once

// Reads a value through one of the three readers of stored data: 0 the
// binary reader, 1 the byte-swapped binary reader, 2 the type-tree-guided
// reader (the input then starts with a stored type tree in blob form).
// False when the input holds no usable type tree.

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"

template <class Value> bool ReadStoredForm(Value& value, int reader, const uint8_t* data, size_t size)
{
    if (reader == 0)
    {
        BinaryReadTransfer transfer(data, size, 0, kMemSerialization);
        transfer.Transfer(value, "Base");
        return true;
    }
    if (reader == 1)
    {
        SwappedBinaryReadTransfer transfer(data, size, 0, kMemSerialization);
        transfer.Transfer(value, "Base");
        return true;
    }
    const uint8_t* position = data;
    const uint8_t* end = data + size;
    TypeTree tree(kMemSerialization);
    if (!tree.ReadBlob(position, end, false) || tree.Root().IsEmpty())
        return false;
    const uint64_t dataSize = uint64_t(end - position);
    BlockArrayCacheReader cache(position, dataSize);
    TypeTreeReadTransfer transfer;
    transfer.SetupReadTypeTree(tree.Root(), 0, dataSize, 0, kMemSerialization);
    transfer.GetCachedReader().InitRead(cache, 0, dataSize);
    transfer.Transfer(value, "Base");
    return true;
}
