#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "Runtime/Foundation/Memory/GrowableBuffer.h"
#include "Runtime/Foundation/Memory/LabelledBlock.h"
#include "Runtime/Foundation/Memory/LinearAllocationPlan.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Foundation/Memory/PageAllocator.h"
#include "Runtime/Foundation/Memory/SystemMemory.h"
#include "Runtime/Foundation/Memory/Tests/MemoryTestSupport.h"

using namespace MemoryTestSupport;

// Released mappings are kept for reuse: a later block of the same length gets
// the same pages, whole and writable; a block of another length never does.
TEST(SystemMemoryTest, AReleasedMappingServesOnlyTheSameLength)
{
#if defined(SORVI_ASAN)
    GTEST_SKIP() << "sanitizer builds keep every block on the C heap";
#else
    constexpr size_t kSize = 256 * 1024;
    const size_t trackedBefore = GetTrackedSystemMemory();
    void* first = MallocTracked(kSize);
    ASSERT_NE(first, nullptr);
    memset(first, 0x5A, kSize);
    FreeTracked(first, kSize);
    EXPECT_EQ(GetTrackedSystemMemory(), trackedBefore);

    void* larger = MallocTracked(2 * kSize);
    ASSERT_NE(larger, nullptr);
    EXPECT_NE(larger, first);
    void* again = MallocTracked(kSize);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, first);
    memset(again, 0x33, kSize);
    EXPECT_EQ(static_cast<unsigned char*>(again)[kSize - 1], 0x33);
    EXPECT_EQ(GetTrackedSystemMemory(), trackedBefore + 3 * kSize);
    FreeTracked(again, kSize);
    FreeTracked(larger, 2 * kSize);
    EXPECT_EQ(GetTrackedSystemMemory(), trackedBefore);
    TrimKeptMappings(true);
#endif
}

// A block of whole huge pages starts on a huge-page boundary; the pages
// mapped to find that boundary are given back, so a mapping of the same
// length and one of an odd length still come out whole and writable.
TEST(SystemMemoryTest, BlocksOfWholeHugePagesStartOnAHugePageBoundary)
{
#if defined(SORVI_ASAN)
    GTEST_SKIP() << "sanitizer builds keep every block on the C heap";
#else
    constexpr size_t kHuge = 2 * 1024 * 1024;
    TrimKeptMappings(true);
    const size_t trackedBefore = GetTrackedSystemMemory();
    for (size_t size : {2 * kHuge, kHuge, kHuge + 4096})
    {
        unsigned char* block = static_cast<unsigned char*>(MallocTracked(size));
        ASSERT_NE(block, nullptr) << size;
        if (size % kHuge == 0)
        {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kHuge, 0u) << size;
        }
        block[0] = 1;
        block[size - 1] = 2;
        memset(block, 0x7E, size);
        EXPECT_EQ(block[size / 2], 0x7E);
        FreeTracked(block, size);
    }
    EXPECT_EQ(GetTrackedSystemMemory(), trackedBefore);
    TrimKeptMappings(true);
#endif
}

// Aligned blocks (the heaps' segments) start at their alignment, on the C
// heap as in mapped pages; a kept mapping serves a later aligned request
// only when it starts at that alignment.
TEST(SystemMemoryTest, AlignedBlocksStartAtTheirAlignmentAndReuseOnlyAlignedMappings)
{
    constexpr size_t kSize = 4 * 1024 * 1024;
    TrimKeptMappings(true);
    const size_t trackedBefore = GetTrackedSystemMemory();
    for (size_t alignment : {size_t(64 * 1024), kSize})
    {
        unsigned char* block = static_cast<unsigned char*>(MallocTrackedAligned(kSize, alignment));
        ASSERT_NE(block, nullptr) << alignment;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u) << alignment;
        block[0] = 1;
        block[kSize - 1] = 2;
        EXPECT_EQ(GetTrackedSystemMemory(), trackedBefore + kSize);
        FreeTracked(block, kSize);
        EXPECT_EQ(GetTrackedSystemMemory(), trackedBefore);
    }
#if !defined(SORVI_ASAN)
    // A pool's mapping (huge-page aligned) kept at an address that is not a
    // multiple of the segment size is left for requests of its own kind.
    void* pool = MallocTracked(kSize);
    void* other = MallocTracked(kSize);
    void* unaligned = reinterpret_cast<uintptr_t>(pool) % kSize ? pool : other;
    FreeTracked(pool, kSize);
    FreeTracked(other, kSize);
    if (reinterpret_cast<uintptr_t>(unaligned) % kSize)
    {
        for (int i = 0; i < 2; ++i)
        {
            void* segment = MallocTrackedAligned(kSize, kSize);
            EXPECT_NE(segment, unaligned);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(segment) % kSize, 0u);
            FreeTracked(segment, kSize);
        }
    }
    TrimKeptMappings(true);
#endif
}

// Kept mappings go back to the system once they have waited through the
// frames they may wait, or all at once when asked.
TEST(SystemMemoryTest, KeptMappingsAreReturnedAfterTheirFrames)
{
#if defined(SORVI_ASAN)
    GTEST_SKIP() << "sanitizer builds keep every block on the C heap";
#else
    constexpr size_t kSize = 128 * 1024;
    TrimKeptMappings(true);
    ASSERT_EQ(GetKeptMappingBytes(), 0u);
    FreeTracked(MallocTracked(kSize), kSize);
    for (unsigned frame = 0; frame < kKeptMappingFrames; ++frame)
        TrimKeptMappings(false);
    EXPECT_EQ(GetKeptMappingBytes(), kSize);
    TrimKeptMappings(false);
    EXPECT_EQ(GetKeptMappingBytes(), 0u);

    FreeTracked(MallocTracked(kSize), kSize);
    FreeTracked(MallocTracked(2 * kSize), 2 * kSize);
    EXPECT_EQ(GetKeptMappingBytes(), 3 * kSize);
    TrimKeptMappings(true);
    EXPECT_EQ(GetKeptMappingBytes(), 0u);
#endif
}

TEST(PageAllocatorTest, TheTableHolds8192PagesUntilFreeAll)
{
    auto pages = std::make_unique<PageAllocator>();
    pages->Init("RenderNodes", kMemDefault);
    std::set<void*> distinct;
    for (int i = 0; i < PageAllocator::kMaxPages; ++i)
    {
        void* p = pages->Allocate(64);
        ASSERT_NE(p, nullptr) << i;
        ASSERT_TRUE(IsAligned(p, 128));
        distinct.insert(p);
    }
    EXPECT_EQ(distinct.size(), size_t(PageAllocator::kMaxPages));

    MemoryLogRecorder log;
    EXPECT_EQ(pages->Allocate(64), nullptr);
    EXPECT_EQ(pages->Allocate(64), nullptr);
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.At(0).message, "RenderNodes Page Allocator out of memory. Maximum allowed memory: 256.0 MB");
    EXPECT_EQ(log.At(0).type, kLogTypeErrorValue);

    pages->FreeAll();
    EXPECT_EQ(pages->GetPageCount(), 0);
    for (int i = 0; i < PageAllocator::kMaxPages; ++i)
        ASSERT_NE(pages->Allocate(16), nullptr) << i;
    pages->FreeAll();
}

TEST(PagedBufferTest, EachPageBecomesCurrentWithNothingUsed)
{
    PageAllocator pages;
    pages.Init("Buffer", kMemDefault);
    PagedBuffer buffer;
    buffer.Init(&pages);
    EXPECT_NE(buffer.currentPage, nullptr);
    EXPECT_EQ(buffer.capacity, PagedBuffer::kFirstPageSize);
    EXPECT_EQ(buffer.used, 0u);

    buffer.used = 100;
    void* page = buffer.Allocate(4096);
    EXPECT_EQ(buffer.currentPage, page);
    EXPECT_EQ(buffer.capacity, 4096u);
    EXPECT_EQ(buffer.used, 0u);
    EXPECT_EQ(pages.GetPageCount(), 2);

    buffer.Clear();
    EXPECT_EQ(buffer.currentPage, nullptr);
    EXPECT_EQ(buffer.pageAllocator, nullptr);
    pages.FreeAll();
}

TEST(LinearAllocationPlanTest, ArraysAreLaidOutInOneAlignedAllocation)
{
    struct Holder
    {
        char* names;
        float* values;
    } holder = {};

    LinearAllocationPlan plan;
    EXPECT_EQ(plan.GetAlignment(), 4u);
    int names = plan.AddArray(reinterpret_cast<uintptr_t>(&holder.names), LinearAllocationPlan::kNoParent, 12, 10, 4);
    int values = plan.AddArray(reinterpret_cast<uintptr_t>(&holder.values), LinearAllocationPlan::kNoParent, 16, 3, 16);
    EXPECT_EQ(plan.GetEntry(names).offset, 0u);
    EXPECT_EQ(plan.GetEntry(values).offset, 128u);
    EXPECT_EQ(plan.GetTotalSize(), 176u);
    EXPECT_EQ(plan.GetAlignment(), 16u);

    char* block = static_cast<char*>(plan.Allocate(kMemDefault));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(IsAligned(block, 16));
    EXPECT_EQ(holder.names, block);
    EXPECT_EQ(reinterpret_cast<char*>(holder.values), block + 128);
    LabelFree(block, kMemDefault);
}

TEST(LinearAllocationPlanTest, ChildPointersAreFilledInsideTheirParentArray)
{
    struct Node
    {
        int value;
        int* children;
    };
    Node* nodes = nullptr;
    LinearAllocationPlan plan;
    int parent = plan.AddArray(reinterpret_cast<uintptr_t>(&nodes), LinearAllocationPlan::kNoParent, sizeof(Node), 2,
                               alignof(Node));
    // The second node's children pointer, inside the parent array.
    int child = plan.AddArray(sizeof(Node) + offsetof(Node, children), parent, sizeof(int), 5, alignof(int));
    char* block = static_cast<char*>(plan.Allocate(kMemDefault));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<char*>(nodes), block);
    EXPECT_EQ(reinterpret_cast<char*>(nodes[1].children), block + plan.GetEntry(child).offset);
    EXPECT_EQ(plan.AddArray(0, 7, 4, 1, 4), -1); // no such parent
    LabelFree(block, kMemDefault);
}

TEST(GrowableBufferTest, GrowsByTheStepOrTheWriteAndKeepsItsBytes)
{
    GrowableBuffer buffer;
    buffer.Init(kMemDefault, 256, 8192);
    ASSERT_NE(buffer.data, nullptr);
    EXPECT_TRUE(IsAligned(buffer.data, 64));
    Fill(buffer.data, 256, 3);
    buffer.size = 256;

    ASSERT_TRUE(buffer.Grow(256, 256 + 48));
    EXPECT_EQ(buffer.capacity, 8448u);
    EXPECT_TRUE(IsAligned(buffer.data, 64));
    EXPECT_TRUE(HasPattern(buffer.data, 256, 3));

    // A write larger than the step grows by the write; past that, to its end.
    ASSERT_TRUE(buffer.Grow(8448, 8448 + 20000));
    EXPECT_EQ(buffer.capacity, 8448u + 20000);
    ASSERT_TRUE(buffer.Grow(40000, 50000));
    EXPECT_EQ(buffer.capacity, 50000u);

    GrowableBuffer copy;
    copy.Copy(buffer);
    EXPECT_NE(copy.data, buffer.data);
    EXPECT_EQ(copy.capacity, buffer.capacity);
    EXPECT_EQ(copy.size, 256u);
    EXPECT_EQ(copy.growthStep, 8192u);
    EXPECT_TRUE(HasPattern(copy.data, 256, 3));

    // A growth that cannot be had keeps the buffer.
    char* before = copy.data;
    EXPECT_FALSE(copy.Grow(0, SIZE_MAX / 2));
    EXPECT_EQ(copy.data, before);
    EXPECT_EQ(copy.capacity, 50000u);
    copy.Free();
    buffer.Free();
    EXPECT_EQ(buffer.data, nullptr);
}

TEST(ListNodeTest, NodesLinkUnlinkAndMoveBetweenLists)
{
    ListNode listA, listB, x, y;
    listA.InitSentinel();
    listB.InitSentinel();
    EXPECT_FALSE(x.IsInList());

    x.InsertBefore(listA); // append
    y.InsertBefore(listA);
    EXPECT_EQ(listA.next, &x);
    EXPECT_EQ(x.next, &y);
    EXPECT_EQ(y.next, &listA);
    EXPECT_EQ(listA.prev, &y);

    x.InsertBefore(x); // before itself: unchanged
    EXPECT_EQ(listA.next, &x);
    EXPECT_EQ(x.prev, &listA);

    x.InsertBefore(listB); // moves: listA no longer holds it
    EXPECT_EQ(listA.next, &y);
    EXPECT_EQ(y.prev, &listA);
    EXPECT_EQ(listB.next, &x);
    EXPECT_EQ(x.next, &listB);

    y.InsertBefore(x); // before a node of another list
    EXPECT_EQ(listA.next, &listA);
    EXPECT_EQ(listB.next, &y);
    EXPECT_EQ(y.next, &x);

    EXPECT_TRUE(y.RemoveFromList());
    EXPECT_EQ(y.prev, nullptr);
    EXPECT_EQ(y.next, nullptr);
    EXPECT_FALSE(y.RemoveFromList());
    EXPECT_EQ(listB.next, &x);
    EXPECT_EQ(x.prev, &listB);
}

TEST(LabelledBlockTest, ReleaseFreesUnderTheBlocksLabel)
{
    TestRouter router;
    LabelledBlock block;
    block.label = kMemTexture;
    block.pointer = LabelAlloc(64, 16, block.label, 0, "", __LINE__);
    ASSERT_NE(block.pointer, nullptr);
    block.Release();
    EXPECT_NE(block.pointer, nullptr); // not cleared
    LabelledBlock empty;
    empty.Release();
}
