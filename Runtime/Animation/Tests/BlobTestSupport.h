#pragma once

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/AnimationData/BlobTransfer.h"
#include "Runtime/AnimationData/ControllerBlob.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Tools/SerializedFile/TypeTreeDataWalker.h"

// A record's stored form as our writer lays it out: its type tree and its
// bytes (little-endian, or swapped to big-endian along the tree).
struct StoredRecord
{
    TypeTree tree{kMemTest};
    std::vector<uint8_t> bytes;
};

template <class T> StoredRecord StoreRecord(T& value, BlobAllocator& allocator, bool bigEndian = false)
{
    StoredRecord stored;
    BlobTransferContext context;
    context.allocator = &allocator;
    {
        TypeTreeBuildTransfer build(stored.tree, 0);
        SetBlobTransferContext(build, &context);
        build.Transfer(value, "Base");
    }
    DynamicArray<uint8_t> buffer(kMemTest);
    {
        BinaryWriteTransfer write(buffer, 0);
        SetBlobTransferContext(write, &context);
        write.Transfer(value, "Base");
        EXPECT_TRUE(write.Complete());
    }
    stored.bytes.assign(buffer.begin(), buffer.end());
    if (bigEndian)
    {
        EXPECT_TRUE(SwapObjectDataToBigEndian(stored.bytes, stored.tree));
    }
    return stored;
}

// The bytes the binary writer writes for the value.
template <class T> std::vector<uint8_t> WriteBytes(T& value, BlobAllocator& allocator)
{
    return StoreRecord(value, allocator).bytes;
}

// Reads a record through the binary reader (swapped for big-endian bytes);
// false when a count could not fit or an allocation failed.
template <class T>
bool ReadBinary(const std::vector<uint8_t>& bytes, T& value, BlobAllocator& allocator, bool bigEndian = false)
{
    BlobTransferContext context;
    context.allocator = &allocator;
    if (bigEndian)
    {
        SwappedBinaryReadTransfer read(bytes.data(), bytes.size(), 0, kMemTest);
        SetBlobTransferContext(read, &context);
        read.Transfer(value, "Base");
        return !context.failed && read.GetPosition() == bytes.size();
    }
    BinaryReadTransfer read(bytes.data(), bytes.size(), 0, kMemTest);
    SetBlobTransferContext(read, &context);
    read.Transfer(value, "Base");
    return !context.failed && read.GetPosition() == bytes.size();
}

// Reads a record guided by the stored tree.
template <class T>
bool ReadTypeTree(const StoredRecord& stored, T& value, BlobAllocator& allocator, bool bigEndian = false,
                  const OldFieldNameTable* names = nullptr)
{
    BlockArrayCacheReader cache(stored.bytes.data(), stored.bytes.size());
    TypeTreeReadTransfer read;
    read.SetupReadTypeTree(stored.tree.Root(), 0, stored.bytes.size(), bigEndian ? kTransferOptionSwapEndian : 0u,
                           kMemTest);
    read.GetCachedReader().InitRead(cache, 0, stored.bytes.size());
    read.SetOldFieldNameTable(names);
    BlobTransferContext context;
    context.allocator = &allocator;
    SetBlobTransferContext(read, &context);
    read.Transfer(value, "Base");
    return !context.failed && !read.IsCorrupt();
}

// Blob building for fixtures.
template <class T> T* NewRecord(BlobAllocator& allocator)
{
    return new (allocator.Allocate(sizeof(T), alignof(T))) T();
}
template <class T> T* NewArray(BlobAllocator& allocator, uint32_t& count, OffsetPtr<T>& data, uint32_t size)
{
    OffsetPtrArray<T>(count, data).Allocate(size, allocator);
    return data.Get();
}
template <class T>
T* NewRecordArray(BlobAllocator& allocator, uint32_t& count, OffsetPtr<OffsetPtr<T>>& data, uint32_t size)
{
    OffsetPtr<T>* pointers = NewArray(allocator, count, data, size);
    for (uint32_t i = 0; i < size; ++i)
        pointers[i].Set(NewRecord<T>(allocator));
    return size != 0 ? pointers[0].Get() : nullptr;
}

#include "Runtime/Persistence/Serialize/EngineTypeConversions.h"

// The guided reader's conversions while a test runs; the process's table
// is left as it was found.
class BlobReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_HadConversions = FindTypeConversion("int", "unsigned int") != nullptr;
        RegisterTypeTreeConversions();
    }
    void TearDown() override
    {
        if (!m_HadConversions)
            ClearTypeTreeConversions();
    }

private:
    bool m_HadConversions = false;
};
