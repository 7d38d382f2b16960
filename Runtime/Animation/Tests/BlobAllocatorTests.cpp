/*
 * Exercises the chained, fixed-buffer and heap blob allocators, the offset pointer, and the
 * transfer of count-and-pointer arrays to stored bytes and back. The allocator tests need no
 * fixture; they compare returned addresses and block capacities directly. The transfer tests write
 * a holder with StoreRecord or WriteBytes, then read it through the plain binary reader, the
 * type-tree reader or both. Arrays read into a blob take their memory from the allocator passed
 * along, so the chain in each of those tests has to outlive the holders it fills.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/AnimationData/BlobTransfer.h"
#include "Runtime/Animation/Tests/BlobTestSupport.h"

namespace
{
TEST(ChainedBlockAllocatorTest, BlocksGrowToTheRequestAndChainInOrder)
{
    // A first request above the default block size makes a block of its size.
    ChainedBlockAllocator large;
    void* big = large.Allocate(5000, 4);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(large.GetBlockCount(), 1u);
    EXPECT_EQ(large.GetBlockCapacity(0), 5000u);

    // After a small allocation, 5000 bytes append a block of exactly 5000.
    ChainedBlockAllocator chain;
    void* small = chain.Allocate(16, 4);
    EXPECT_EQ(chain.GetBlockCapacity(0), ChainedBlockAllocator::kDefaultBlockSize);
    void* second = chain.Allocate(5000, 4);
    ASSERT_EQ(chain.GetBlockCount(), 2u);
    EXPECT_EQ(chain.GetBlockCapacity(1), 5000u);
    EXPECT_EQ(second, chain.GetBlockData(1));
    EXPECT_NE(small, second);

    // Alignments are honoured within a block.
    for (size_t alignment : {1u, 4u, 16u, 64u})
    {
        // A size of 3 leaves the next free byte unaligned after an aligned piece, so the later
        // rounds pass only if padding is inserted.
        void* p = chain.Allocate(3, alignment);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
    }
    EXPECT_EQ(chain.Allocate(4, 3), nullptr); // not a power of two

    // Releasing drops the blocks but leaves the default block size as it was. Pointers taken from
    // the chain earlier must not be used past this call.
    chain.ReleaseAll();
    EXPECT_EQ(chain.GetBlockCount(), 0u);
    EXPECT_EQ(chain.GetDefaultBlockSize(), ChainedBlockAllocator::kDefaultBlockSize);
}

TEST(ChainedBlockAllocatorTest, ReservedBlocksTakeWhatFollows)
{
    ChainedBlockAllocator chain;
    // Reserving nothing succeeds without creating a block, so callers can pass a computed size of
    // 0.
    EXPECT_TRUE(chain.Reserve(0));
    EXPECT_EQ(chain.GetBlockCount(), 0u);
    ASSERT_TRUE(chain.Reserve(100));
    // A second reservation appends its own block even though the first is still empty.
    ASSERT_TRUE(chain.Reserve(200));
    ASSERT_EQ(chain.GetBlockCount(), 2u);
    EXPECT_EQ(chain.GetBlockCapacity(0), 100u);
    EXPECT_EQ(chain.GetBlockCapacity(1), 200u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(chain.GetBlockData(1)) % 16, 0u);
    // Allocation continues in the newest block, so these 8 bytes come from the 200-byte block and
    // the 100-byte block stays unused.
    uint8_t* first = static_cast<uint8_t*>(chain.Allocate(8, 4));
    EXPECT_EQ(first, chain.GetBlockData(1));
    // 8 + 192 is exactly 200: a request that fits to the last byte must not open a new block.
    uint8_t* next = static_cast<uint8_t*>(chain.Allocate(192, 4));
    EXPECT_EQ(next, first + 8);
    // The reserved block is full: the next request chains a default block.
    chain.Allocate(1, 1);
    EXPECT_EQ(chain.GetBlockCount(), 3u);
    EXPECT_EQ(chain.GetBlockCapacity(2), ChainedBlockAllocator::kDefaultBlockSize);
}

TEST(ChainedBlockAllocatorTest, RefusedRequestsLeaveTheChainUnchanged)
{
    ChainedBlockAllocator chain;
    // Adding 15 bytes of alignment padding to SIZE_MAX - 8 wraps round to 6, so a limit check made
    // on the wrapped sum would accept the request.
    EXPECT_EQ(chain.Allocate(SIZE_MAX - 8, 16), nullptr);
    EXPECT_FALSE(chain.Reserve(SIZE_MAX - 8));
    EXPECT_EQ(chain.GetBlockCount(), 0u);
}

TEST(FixedBufferAllocatorTest, HandsOutAlignedPiecesUntilFull)
{
    // The buffer's own alignment makes the expected addresses exact: after 3 bytes, the next
    // multiple of 16 is buffer + 16.
    alignas(16) uint8_t buffer[64];
    FixedBufferAllocator fixed(buffer, sizeof(buffer));
    uint8_t* a = static_cast<uint8_t*>(fixed.Allocate(3, 1));
    EXPECT_EQ(a, buffer);
    uint8_t* b = static_cast<uint8_t*>(fixed.Allocate(16, 16));
    EXPECT_EQ(b, buffer + 16);
    // 16 bytes of start and padding plus 16 of data leave 32, so 33 is one byte too many.
    EXPECT_EQ(fixed.Allocate(33, 4), nullptr);
    EXPECT_EQ(fixed.GetUsedSize(), 32u); // unchanged by the refusal
    EXPECT_EQ(fixed.Allocate(32, 4), buffer + 32);
    EXPECT_EQ(fixed.Allocate(1, 1), nullptr);
}

TEST(HeapBlobAllocatorTest, FreesWhatItHandsOut)
{
    HeapBlobAllocator heap(kMemTest);
    void* a = heap.Allocate(10, 64);
    // A zero-byte request still counts as a live allocation and has to be given back like the
    // others.
    void* b = heap.Allocate(0, 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 64, 0u);
    EXPECT_EQ(heap.GetLiveCount(), 2u);
    heap.Deallocate(a);
    heap.Deallocate(b);
    // Null is accepted and not counted; otherwise the live count would not end at 0 after two real
    // frees.
    heap.Deallocate(nullptr);
    EXPECT_EQ(heap.GetLiveCount(), 0u);
}

TEST(OffsetPtrTest, PointsAcrossSeparateHeapBlocks)
{
    HeapBlobAllocator heap(kMemTest);
    auto* holder = static_cast<OffsetPtr<int>*>(heap.Allocate(sizeof(OffsetPtr<int>), 4));
    // The allocator returns raw memory, so the pointer has to be constructed before IsNull can
    // read it.
    new (holder) OffsetPtr<int>();
    EXPECT_TRUE(holder->IsNull());
    // A target far from the holder still lies within the 64-bit offset.
    auto* target = static_cast<int*>(heap.Allocate(1 << 20, 4));
    *target = 42;
    holder->Set(target);
    EXPECT_EQ(holder->Get(), target);
    EXPECT_EQ(**holder, 42);
    // Clearing the pointer before the target is freed leaves no offset to released memory in the
    // holder.
    holder->Set(nullptr);
    EXPECT_EQ(holder->Get(), nullptr);
    heap.Deallocate(target);
    heap.Deallocate(holder);
}

struct ThresholdHolder
{
    uint32_t count = 0;
    OffsetPtr<float> values;
    StaticVector<float, 3> fixed;

    // WideThresholdHolder returns the same type string and uses the same field names, which lets a
    // record written from one be read as the other.
    static const char* GetTypeString() { return "ThresholdHolder"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Count and pointer travel as one array called "values", stored as a 4-byte count followed
        // by the elements.
        TransferBlobArray(transfer, count, values, "values");
        TransferStaticVector(transfer, fixed, "fixed");
    }
};

// An older layout that stored the fixed array with more elements.
struct WideThresholdHolder
{
    DynamicArray<float> values{kMemTest};
    DynamicArray<float> fixed{kMemTest};
    static const char* GetTypeString() { return "ThresholdHolder"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The order must match ThresholdHolder's, because the binary reader has no tree to find
        // fields by and relies on position alone.
        transfer.Transfer(values, "values");
        transfer.Transfer(fixed, "fixed");
    }
};

TEST_F(BlobReadTest, StoredCountsAndStaticVectorCapacity)
{
    ChainedBlockAllocator chain;
    // A stored count of 0 reads as count 0 with a null pointer.
    {
        ThresholdHolder empty;
        std::vector<uint8_t> bytes = WriteBytes(empty, chain);
        ThresholdHolder read;
        // A nonzero start value shows that the reader really writes the 0.
        read.count = 7;
        ASSERT_TRUE(ReadBinary(bytes, read, chain));
        EXPECT_EQ(read.count, 0u);
        EXPECT_TRUE(read.values.IsNull());
    }
    // More elements than the capacity: the first three are kept, the rest skipped.
    WideThresholdHolder wide;
    for (float f : {1.0f, 2.0f})
        wide.values.PushBack(f);
    for (float f : {5.0f, 6.0f, 7.0f, 8.0f, 9.0f})
        wide.fixed.PushBack(f);
    StoredRecord stored = StoreRecord(wide, chain);
    for (const bool typeTree : {false, true})
    {
        SCOPED_TRACE(typeTree);
        ThresholdHolder read;
        // ReadBinary also demands that the whole buffer is consumed, so the two surplus floats,
        // 8.0 and 9.0, must be stepped over and not just ignored.
        ASSERT_TRUE(typeTree ? ReadTypeTree(stored, read, chain) : ReadBinary(stored.bytes, read, chain));
        ASSERT_EQ(read.count, 2u);
        EXPECT_EQ(read.values[1], 2.0f);
        EXPECT_EQ(read.fixed[0], 5.0f);
        EXPECT_EQ(read.fixed[2], 7.0f);
    }
    // The writer stores exactly the capacity.
    ThresholdHolder three;
    std::vector<uint8_t> bytes = WriteBytes(three, chain);
    uint32_t fixedCount = 0;
    // The empty "values" array takes only its 4-byte count, which puts the count of "fixed" at
    // offset 4.
    std::memcpy(&fixedCount, bytes.data() + 4, 4);
    EXPECT_EQ(fixedCount, 3u);
    EXPECT_EQ(bytes.size(), 4u + 4u + 12u);

    // A count that cannot fit the bytes left is refused before allocating.
    std::vector<uint8_t> lying = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0};
    ThresholdHolder refused;
    // The count claims 0x7FFFFFFF floats while four bytes remain. The read has to report failure
    // and leave the count at 0, so nobody indexes an array that was never allocated.
    EXPECT_FALSE(ReadBinary(lying, refused, chain));
    EXPECT_EQ(refused.count, 0u);
}

// Stored "int" elements where "unsigned int" is expected go through the converter.
struct SignedIndices
{
    // The field and type names are those of MotionNeighborList; only the element type differs, so
    // the element conversion is the one thing under test.
    DynamicArray<int32_t> m_NeighborArray{kMemTest};
    static const char* GetTypeString() { return "MotionNeighborList"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NeighborArray, "m_NeighborArray");
    }
};

TEST_F(BlobReadTest, ChangedElementTypesAreConverted)
{
    ChainedBlockAllocator chain;
    SignedIndices old;
    old.m_NeighborArray.PushBack(3);
    old.m_NeighborArray.PushBack(9);
    StoredRecord stored = StoreRecord(old, chain);
    MotionNeighborList list;
    // Only the tree-guided reader knows the stored element type. It finds the int to unsigned int
    // conversion in the table that the fixture's SetUp registers.
    ASSERT_TRUE(ReadTypeTree(stored, list, chain));
    ASSERT_EQ(list.m_Count, 2u);
    EXPECT_EQ(list.m_NeighborArray[0], 3u);
    EXPECT_EQ(list.m_NeighborArray[1], 9u);
}
} // namespace
