#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"

class OldFieldNameTable;

// Data written with an old layout: its type tree and its bytes.
struct StoredLayout
{
    TypeTree tree{kMemTest};
    DynamicArray<uint8_t> bytes{kMemTest};
};

template <class Old> StoredLayout StoreLayout(Old& old)
{
    StoredLayout stored;
    {
        TypeTreeBuildTransfer build(stored.tree, 0);
        build.Transfer(old, "Base");
        BinaryWriteTransfer write(stored.bytes, 0);
        write.Transfer(old, "Base");
        EXPECT_TRUE(write.Complete());
    }
    return stored;
}

// Starts a guided read of [base, base + size) of the stored bytes.
class GuidedRead
{
public:
    GuidedRead(const StoredLayout& stored, uint32_t flags = 0, uint64_t base = 0, uint64_t size = UINT64_MAX)
        : m_Cache(stored.bytes.Data(), stored.bytes.Size())
    {
        if (size == UINT64_MAX)
            size = stored.bytes.Size() - base;
        transfer.SetupReadTypeTree(stored.tree.Root(), base, size, flags, kMemTest);
        transfer.GetCachedReader().InitRead(m_Cache, base, size);
    }

    BlockArrayCacheReader m_Cache;
    TypeTreeReadTransfer transfer;
};

// Reads a value through the stored tree; false when the reader found it corrupt.
template <class New>
bool ReadGuided(New& value, const StoredLayout& stored, uint32_t flags = 0, uint64_t base = 0,
                uint64_t size = UINT64_MAX, const OldFieldNameTable* names = nullptr)
{
    GuidedRead read(stored, flags, base, size);
    read.transfer.SetOldFieldNameTable(names);
    read.transfer.Transfer(value, "Base");
    return !read.transfer.IsCorrupt();
}

// Reads an object through its class's type-tree read entry point.
inline bool ReadObjectGuided(Object& object, const StoredLayout& stored, uint32_t flags = 0)
{
    GuidedRead read(stored, flags);
    object.TransferTypeTreeRead(read.transfer);
    return !read.transfer.IsCorrupt();
}
