#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/BucketAllocator.h"
#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Memory/Tests/MemoryTestSupport.h"

using namespace MemoryTestSupport;

namespace
{
constexpr size_t kMB = 1024 * 1024;

size_t WordBefore(const void* p, size_t words)
{
    size_t value;
    memcpy(&value, static_cast<const char*>(p) - words * sizeof(size_t), sizeof(size_t));
    return value;
}

class DefaultMainHeapTest : public ::testing::Test
{
protected:
    void SetUp() override { CurrentThread::SetAsMainThread(); }
    // Shaped like the main half of the default group.
    DynamicHeapAllocator m_Heap{4 * kMB, 1024, false, nullptr, "ALLOC_DEFAULT_MAIN"};
};
} // namespace

TEST(DynamicHeapRoundingTest, RequestsLoseAtMostAThirtySecondToRounding)
{
    struct Case
    {
        size_t size, alignment, rounded;
    } cases[] = {
        {100, 16, 112}, {1000, 16, 1008}, {70000, 16, 71680}, {1, 16, 16},           {33, 16, 48},
        {40, 64, 64},   {4, 4, 16},       {2047, 16, 2048},   {SIZE_MAX - 4, 16, 0}, // overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(DynamicHeapAllocator::RoundRequestSize(c.size, c.alignment), c.rounded) << c.size;
}

TEST(DynamicHeapRoundingTest, TheCacheClassOfARequestHoldsExactlyItsRoundedSize)
{
    // Every request up to past the cached sizes: the one-pass class lookup
    // gives the rounding of RoundRequestSize, and a class of that size.
    for (size_t size = 0; size <= DynamicHeapAllocator::kMaxCachedBlockSize + 4096; ++size)
    {
        const size_t rounded = DynamicHeapAllocator::RoundRequestSize(size, 16);
        size_t classRounded = 0;
        const int index = DynamicHeapAllocator::CacheClassOfRequest(size, &classRounded);
        if (rounded >= DynamicHeapAllocator::kMaxCachedBlockSize)
        {
            ASSERT_EQ(index, -1) << size;
            continue;
        }
        ASSERT_GE(index, 0) << size;
        ASSERT_EQ(classRounded, rounded) << size;
        ASSERT_EQ(DynamicHeapAllocator::CacheClassSize(index), rounded) << size;
    }
}

TEST_F(DefaultMainHeapTest, SpanBlocksCountTheirRoundedSizeAndSpansGoBackWithTheirLastBlock)
{
    // Sizes of span classes of every span length (a span at the segment's
    // head among them), filled past two spans each; every block is its own
    // memory and counts its rounded size.
    struct Block
    {
        char* p;
        size_t size;
    };
    std::vector<Block> blocks;
    size_t expectedUsed = 0;
    for (size_t size : {129, 300, 1000, 1024, 3000, 5000, 8192, 16000, 16384})
    {
        const size_t rounded = DynamicHeapAllocator::RoundRequestSize(size, 16);
        const size_t spanBytes = DynamicHeapAllocator::SpanPagesOf(rounded) * DynamicHeapAllocator::kSpanPageSize;
        for (size_t i = 0; i < 2 * spanBytes / rounded + 3; ++i)
        {
            char* p = static_cast<char*>(m_Heap.Allocate(size, 16));
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(IsAligned(p, 16));
            ASSERT_GE(m_Heap.GetSegmentCount(), 1u);
            ASSERT_EQ(m_Heap.GetBlockSize(p), rounded) << size;
            Fill(p, size, static_cast<unsigned char>(blocks.size()));
            blocks.push_back({p, size});
            expectedUsed += rounded;
        }
    }
    EXPECT_EQ(m_Heap.GetUsedBytes(), expectedUsed);
    EXPECT_EQ(m_Heap.GetPeakUsedBytes(), expectedUsed);
    EXPECT_EQ(m_Heap.GetAllocationCount(), blocks.size());
    EXPECT_GE(m_Heap.GetSpanCount(), 27u);   // three spans or more a class
    EXPECT_EQ(m_Heap.GetSegmentCount(), 3u); // one for each span length
    EXPECT_EQ(m_Heap.GetReservedBytes(), 3 * DynamicHeapAllocator::kSegmentSize);
    EXPECT_EQ(m_Heap.GetPoolCount(true) + m_Heap.GetPoolCount(false), 0);
    EXPECT_EQ(m_Heap.GetCachedBlockCount(), 0u);
    EXPECT_TRUE(m_Heap.ValidatePools());
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        ASSERT_TRUE(HasPattern(blocks[i].p, blocks[i].size, static_cast<unsigned char>(i))) << i;
        ASSERT_TRUE(m_Heap.OwnsPointer(blocks[i].p));
    }

    // Resizing within the class keeps the block; out of it moves the bytes.
    char* kept = static_cast<char*>(m_Heap.Reallocate(blocks[0].p, 140, 16));
    EXPECT_EQ(kept, blocks[0].p);
    EXPECT_EQ(m_Heap.GetUsedBytes(), expectedUsed);
    char* moved = static_cast<char*>(m_Heap.Reallocate(kept, 20000, 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(HasPattern(moved, 129, 0));
    EXPECT_EQ(m_Heap.GetBlockSize(moved), DynamicHeapAllocator::RoundRequestSize(20000, 16));
    blocks[0].p = moved;

    // Freed blocks serve the short path of their class; once every block is
    // back, no span, segment, pool or byte is left.
    void* last = blocks.back().p;
    EXPECT_TRUE(m_Heap.FreeCachedUnlocked(last));
    EXPECT_EQ(m_Heap.AllocateCachedUnlocked(16380), last);
    for (const Block& b : blocks)
        EXPECT_TRUE(m_Heap.FreeIfOwned(b.p));
    EXPECT_EQ(m_Heap.GetSpanCount(), 0u);
    EXPECT_EQ(m_Heap.GetSegmentCount(), 0u);
    EXPECT_EQ(m_Heap.GetUsedBytes(), 0u);
    EXPECT_EQ(m_Heap.GetAllocationCount(), 0u);
    EXPECT_EQ(m_Heap.GetReservedBytes(), 0u);
    EXPECT_EQ(m_Heap.GetPoolCount(true) + m_Heap.GetPoolCount(false), 0);
    // Without a span the short path declines, and changes nothing.
    EXPECT_EQ(m_Heap.AllocateCachedUnlocked(300), nullptr);
    EXPECT_EQ(m_Heap.GetReservedBytes(), 0u);
}

TEST_F(DefaultMainHeapTest, EachClassKeepsOneEmptySpanWhileItsSegmentHoldsBlocks)
{
    // A block of another class keeps the segment; the class under test fills
    // two spans and starts a third.
    void* other = m_Heap.Allocate(200, 16);
    const size_t size = 1000;
    std::vector<void*> blocks;
    while (m_Heap.GetSpanCount() < 4)
        blocks.push_back(m_Heap.Allocate(size, 16));
    const size_t perSpan = (blocks.size() - 1) / 2;
    ASSERT_GE(perSpan, 8u);
    const size_t spans = m_Heap.GetSpanCount();

    // Freed and taken again at the last span's edge: the span is kept.
    for (int round = 0; round < 3; ++round)
    {
        void* edge = blocks.back();
        m_Heap.Deallocate(edge);
        EXPECT_EQ(m_Heap.GetSpanCount(), spans) << round;
        void* again = m_Heap.Allocate(size, 16);
        EXPECT_EQ(again, edge) << round;
        blocks.back() = again;
    }
    // With a span kept empty, the next span of the class to empty goes.
    m_Heap.Deallocate(blocks.back());
    blocks.pop_back();
    for (size_t i = 1; i < perSpan; ++i)
    {
        m_Heap.Deallocate(blocks.back());
        blocks.pop_back();
    }
    EXPECT_EQ(m_Heap.GetSpanCount(), spans);
    m_Heap.Deallocate(blocks.back());
    blocks.pop_back();
    EXPECT_EQ(m_Heap.GetSpanCount(), spans - 1);

    // A clean-up pass releases the kept span; the segment stays for the
    // blocks left, and goes with the last of them.
    m_Heap.FrameMaintenance(true);
    EXPECT_EQ(m_Heap.GetSpanCount(), spans - 2);
    EXPECT_EQ(m_Heap.GetSegmentCount(), 1u);
    for (void* p : blocks)
        m_Heap.Deallocate(p);
    EXPECT_EQ(m_Heap.GetUsedBytes(), m_Heap.GetBlockSize(other));
    m_Heap.Deallocate(other);
    EXPECT_EQ(m_Heap.GetSegmentCount(), 0u);
    EXPECT_EQ(m_Heap.GetSpanCount(), 0u);
    EXPECT_EQ(m_Heap.GetReservedBytes(), 0u);
    EXPECT_EQ(m_Heap.GetAllocationCount(), 0u);
}

TEST(DynamicHeapAllocatorTest, HeapsWithLockingOrBucketsCutNoSpans)
{
    BucketAllocator bucket("ALLOC_TEST_BUCKET", 16, 8, kMB, 1);
    DynamicHeapAllocator locked(kMB, 1024, true, nullptr, "ALLOC_TEST_LOCKED");
    DynamicHeapAllocator withBuckets(kMB, 1024, false, &bucket, "ALLOC_TEST_WITH_BUCKETS");
    for (DynamicHeapAllocator* heap : {&locked, &withBuckets})
    {
        void* p = heap->Allocate(300, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(heap->GetSpanCount(), 0u);
        EXPECT_EQ(heap->GetBlockSize(p), TlsfBlockSize(p));
        heap->Deallocate(p);
        EXPECT_EQ(heap->GetUsedBytes(), 0u);
    }
}

TEST_F(DefaultMainHeapTest, PoolsServeSmallAndLargeListsAndEmptyPoolsAreReturned)
{
    void* small = m_Heap.Allocate(100, 16);
    void* medium = m_Heap.Allocate(20000, 16);
    ASSERT_TRUE(small && medium);
    EXPECT_EQ(m_Heap.GetPoolCount(true), 1);
    EXPECT_EQ(m_Heap.GetPoolCount(false), 1);
    EXPECT_EQ(m_Heap.GetReservedBytes(), 8 * kMB);
    EXPECT_EQ(m_Heap.GetBlockSize(small), 112u);
    EXPECT_EQ(m_Heap.GetUsedBytes(), 112u + m_Heap.GetBlockSize(medium));
    EXPECT_EQ(m_Heap.GetAllocationCount(), 2u);
    EXPECT_TRUE(m_Heap.OwnsPointer(small));
    EXPECT_TRUE(m_Heap.ValidatePools());

    EXPECT_TRUE(m_Heap.FreeIfOwned(small));
    EXPECT_EQ(m_Heap.GetPoolCount(true), 0);
    EXPECT_EQ(m_Heap.GetReservedBytes(), 4 * kMB);
    EXPECT_FALSE(m_Heap.OwnsPointer(small));
    m_Heap.Deallocate(medium);
    EXPECT_EQ(m_Heap.GetReservedBytes(), 0u);
    EXPECT_EQ(m_Heap.GetUsedBytes(), 0u);
    EXPECT_EQ(m_Heap.GetAllocationCount(), 0u);
    EXPECT_GE(m_Heap.GetPeakUsedBytes(), 112u);
}

TEST_F(DefaultMainHeapTest, QuarterOfThePoolOrMoreTakesTheLargeBlockPath)
{
    for (size_t size : {kMB, 4 * kMB, 5 * kMB})
    {
        void* p = m_Heap.Allocate(size, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(m_Heap.GetPoolCount(false), 0) << size;
        EXPECT_EQ(m_Heap.GetReservedBytes(), size);
        EXPECT_EQ(m_Heap.GetBlockSize(p), size);
        EXPECT_EQ(m_Heap.GetOverheadBytes(), DynamicHeapAllocator::LargeBlockExtra(16));
        EXPECT_TRUE(m_Heap.OwnsPointer(p));
        m_Heap.Deallocate(p);
        EXPECT_EQ(m_Heap.GetReservedBytes(), 0u);
        EXPECT_EQ(m_Heap.GetOverheadBytes(), 0u);
    }
    // Just under a quarter still comes from a pool.
    void* p = m_Heap.Allocate(kMB - 4096, 16);
    EXPECT_EQ(m_Heap.GetPoolCount(false), 1);
    // A quarter or more is still tried in the first pool when one exists.
    void* q = m_Heap.Allocate(2 * kMB, 16);
    EXPECT_EQ(m_Heap.GetReservedBytes(), 4 * kMB);
    // ... and takes the large-block path when that pool cannot hold it.
    void* r = m_Heap.Allocate(2 * kMB, 16);
    EXPECT_EQ(m_Heap.GetReservedBytes(), 6 * kMB);
    EXPECT_EQ(m_Heap.GetPoolCount(false), 1);
    for (void* block : {p, q, r})
        m_Heap.Deallocate(block);
    EXPECT_EQ(m_Heap.GetReservedBytes(), 0u);
}

TEST_F(DefaultMainHeapTest, LargeBlockWordsSitBeforeTheUserPointer)
{
    // The system block is page aligned, so with alignment 16 the user pointer
    // is two words in: the padding length word, then the size word.
    const size_t size = 2 * kMB;
    char* p = static_cast<char*>(m_Heap.Allocate(size, 16));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(IsAligned(p, 16));
    EXPECT_EQ(WordBefore(p, 1), size * 2 + 1);
    EXPECT_EQ(WordBefore(p, 2), sizeof(size_t));
    EXPECT_EQ(m_Heap.GetOverheadBytes(), 16 + sizeof(size_t) - 1);
    m_Heap.Deallocate(p);

    // With a larger alignment the padding ahead of the length word is 0xAA.
    char* q = static_cast<char*>(m_Heap.Allocate(size, 256));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(IsAligned(q, 256));
    size_t padding = 256 - sizeof(size_t);
    EXPECT_EQ(WordBefore(q, 1), size * 2 + 1);
    EXPECT_EQ(WordBefore(q, 2), padding);
    for (size_t i = 0; i < padding - sizeof(size_t); ++i)
        ASSERT_EQ(static_cast<unsigned char>(q[-256 + static_cast<ptrdiff_t>(i)]), 0xAA) << i;
    m_Heap.Deallocate(q);
}

TEST_F(DefaultMainHeapTest, ReallocationMovesBetweenPathsAndKeepsContents)
{
    char* p = static_cast<char*>(m_Heap.Allocate(200, 16));
    Fill(p, 200, 1);
    char* grown = static_cast<char*>(m_Heap.Reallocate(p, 3000, 16));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(HasPattern(grown, 200, 1));
    EXPECT_EQ(m_Heap.GetUsedBytes(), m_Heap.GetBlockSize(grown));

    Fill(grown, 3000, 2);
    char* large = static_cast<char*>(m_Heap.Reallocate(grown, 2 * kMB, 16));
    ASSERT_NE(large, nullptr);
    EXPECT_TRUE(HasPattern(large, 3000, 2));
    EXPECT_EQ(m_Heap.GetUsedBytes(), 2 * kMB);
    EXPECT_EQ(m_Heap.GetAllocationCount(), 1u);

    char* back = static_cast<char*>(m_Heap.Reallocate(large, 64, 16));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(HasPattern(back, 64, 2));
    EXPECT_EQ(m_Heap.Reallocate(back, 0, 16), nullptr);
    EXPECT_EQ(m_Heap.GetAllocationCount(), 0u);
    EXPECT_EQ(m_Heap.GetReservedBytes(), 0u);
}

TEST_F(DefaultMainHeapTest, FailedLargeRequestsProbeFourTimesAndKeepTheOldBlock)
{
    ProbeSleepRecorder sleeps;
    char* p = static_cast<char*>(m_Heap.Allocate(500, 16));
    Fill(p, 500, 5);
    size_t used = m_Heap.GetUsedBytes();

    testing::internal::CaptureStdout();
    EXPECT_EQ(m_Heap.Reallocate(p, kImpossibleSize, 16), nullptr);
    std::string printed = testing::internal::GetCapturedStdout();

    std::string size = std::to_string(kImpossibleSize);
    std::string expected;
    for (int probe = 1; probe <= 4; ++probe)
        expected += "DynamicHeapAllocator allocation probe " + std::to_string(probe) +
                    " failed - Could not get memory for large allocation " + size + ".\n";
    expected += "DynamicHeapAllocator out of memory - Could not get memory for large allocation " + size + "!\n";
    EXPECT_EQ(printed, expected);
    ASSERT_EQ(sleeps.Sleeps().size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(sleeps.Sleeps()[i], (i + 1) * 0.05);

    EXPECT_TRUE(HasPattern(p, 500, 5));
    EXPECT_EQ(m_Heap.GetUsedBytes(), used);
    EXPECT_EQ(m_Heap.GetBlockSize(p), 512u);
    m_Heap.Deallocate(p);
}

TEST(DynamicHeapAllocatorTest, SizeOverflowIsLoggedAndRefused)
{
    MemoryLogRecorder log;
    DynamicHeapAllocator heap(kMB, 0, true, nullptr, "ALLOC_TEST");
    EXPECT_EQ(heap.Allocate(SIZE_MAX - 8, 16), nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.At(0).message, "Size overflow in allocator.");
    EXPECT_EQ(log.At(0).type, kLogTypeErrorValue);
}

TEST(DynamicHeapAllocatorTest, BucketBlocksComeFirstAndMoveToThePoolsWhenTheyGrow)
{
    TestRouter router(false);
    BucketAllocator bucket("ALLOC_BUCKET", 16, 8, 4 * kMB, 1, router.get());
    DynamicHeapAllocator heap(kMB, 0, true, &bucket, "ALLOC_TEST");

    char* small = static_cast<char*>(heap.Allocate(24, 16));
    ASSERT_NE(small, nullptr);
    EXPECT_TRUE(bucket.OwnsPointer(small));
    EXPECT_EQ(heap.GetBlockSize(small), 32u);
    EXPECT_EQ(heap.GetUsedBytes(), 0u); // bucket blocks are the bucket allocator's

    Fill(small, 24, 4);
    char* grown = static_cast<char*>(heap.Reallocate(small, 300, 16));
    ASSERT_NE(grown, nullptr);
    EXPECT_FALSE(bucket.OwnsPointer(grown));
    EXPECT_TRUE(HasPattern(grown, 24, 4));
    EXPECT_EQ(bucket.GetUsedBytes(), 0u);

    // A request aligned beyond 16 bypasses the buckets.
    void* aligned = heap.Allocate(24, 64);
    EXPECT_FALSE(bucket.OwnsPointer(aligned));
    EXPECT_TRUE(IsAligned(aligned, 64));
    heap.Deallocate(aligned);
    heap.Deallocate(grown);
    EXPECT_EQ(heap.GetAllocationCount(), 0u);
}

TEST_F(DefaultMainHeapTest, FreedBlocksServeTheNextRequestOfTheirClassAndCountAsFree)
{
    void* keep = m_Heap.Allocate(50000, 16); // keeps the pool of the large list in use
    void* a = m_Heap.Allocate(30000, 16);
    ASSERT_TRUE(keep && a);
    const size_t blockSize = m_Heap.GetBlockSize(a);
    const size_t usedWithBlock = m_Heap.GetUsedBytes();
    m_Heap.Deallocate(a);
    EXPECT_EQ(m_Heap.GetCachedBlockCount(), 1u);
    EXPECT_EQ(m_Heap.GetCachedBytes(), blockSize);
    EXPECT_EQ(m_Heap.GetUsedBytes(), usedWithBlock - blockSize);
    EXPECT_EQ(m_Heap.GetAllocationCount(), 1u);

    // A request a little smaller takes the same block; one far smaller or
    // aligned beyond 16 bytes does not.
    void* b = m_Heap.Allocate(29900, 16);
    EXPECT_EQ(b, a);
    EXPECT_EQ(m_Heap.GetBlockSize(b), blockSize);
    EXPECT_EQ(m_Heap.GetUsedBytes(), usedWithBlock);
    EXPECT_EQ(m_Heap.GetCachedBlockCount(), 0u);
    m_Heap.Deallocate(b);
    void* small = m_Heap.Allocate(20000, 16);
    void* aligned = m_Heap.Allocate(30000, 64);
    EXPECT_NE(small, a);
    EXPECT_NE(aligned, a);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    EXPECT_EQ(m_Heap.GetCachedBlockCount(), 1u);
    EXPECT_TRUE(m_Heap.ValidatePools());
    m_Heap.Deallocate(small);
    m_Heap.Deallocate(aligned);

    // A clean-up pass gives the blocks back; so does freeing the pool's last
    // block in use, which still releases the pool.
    m_Heap.FrameMaintenance(true);
    EXPECT_EQ(m_Heap.GetCachedBlockCount(), 0u);
    void* c = m_Heap.Allocate(30000, 16);
    m_Heap.Deallocate(c);
    EXPECT_EQ(m_Heap.GetCachedBlockCount(), 1u);
    m_Heap.Deallocate(keep);
    EXPECT_EQ(m_Heap.GetCachedBlockCount(), 0u);
    EXPECT_EQ(m_Heap.GetReservedBytes(), 0u);
    EXPECT_EQ(m_Heap.GetUsedBytes(), 0u);
    EXPECT_EQ(m_Heap.GetAllocationCount(), 0u);
}

TEST_F(DefaultMainHeapTest, CachedBlocksReturnToTheirPoolBeforeANewPoolIsMade)
{
    // Fill most of one pool with freed blocks of a size class, then ask for
    // a block only their merged space can hold.
    std::vector<void*> blocks;
    void* keep = m_Heap.Allocate(20000, 16);
    for (int i = 0; i < 16; ++i)
        blocks.push_back(m_Heap.Allocate(200 * 1024, 16));
    for (void* p : blocks)
        m_Heap.Deallocate(p);
    EXPECT_GT(m_Heap.GetCachedBlockCount(), 0u);
    const size_t reserved = m_Heap.GetReservedBytes();
    void* big = m_Heap.Allocate(900 * 1024, 16);
    ASSERT_TRUE(big);
    EXPECT_EQ(m_Heap.GetReservedBytes(), reserved);
    EXPECT_EQ(m_Heap.GetCachedBlockCount(), 0u);
    EXPECT_TRUE(m_Heap.ValidatePools());
    m_Heap.Deallocate(big);
    m_Heap.Deallocate(keep);
    EXPECT_EQ(m_Heap.GetReservedBytes(), 0u);
}

TEST_F(DefaultMainHeapTest, FreesFindTheirPoolAfterPoolsAreReleasedAndMadeAgain)
{
    // Released pools' mappings are kept and handed to the next pool, so a
    // pool remembered by an earlier free may be gone while its address range
    // belongs to a new one.
    for (int round = 0; round < 4; ++round)
    {
        const size_t size = round % 2 ? 100 : 20000; // small list, then large
        void* a = m_Heap.Allocate(size, 16);
        void* b = m_Heap.Allocate(size, 16);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(m_Heap.GetPoolCount(size < 1024), 1) << round;
        EXPECT_TRUE(m_Heap.FreeCachedUnlocked(a)) << round; // cached: b keeps the pool
        EXPECT_TRUE(m_Heap.FreeIfOwned(b)) << round;
        EXPECT_EQ(m_Heap.GetPoolCount(size < 1024), 0) << round;
        EXPECT_EQ(m_Heap.GetUsedBytes(), 0u) << round;
        EXPECT_EQ(m_Heap.GetReservedBytes(), 0u) << round;
        EXPECT_EQ(m_Heap.GetCachedBlockCount(), 0u) << round;
    }
}

TEST_F(DefaultMainHeapTest, AClassMovesToItsSpansInTheOrderTheyGotFreeBlocksBack)
{
    // Five full spans of 1,000-byte blocks and a sixth, emptied again: the
    // class's kept empty span, first in its list.
    const size_t size = 1000;
    BlocksByRun spans{DynamicHeapAllocator::SpanPagesOf(size) * DynamicHeapAllocator::kSpanPageSize, {}, {}};
    while (spans.runs.size() < 6)
    {
        void* p = m_Heap.Allocate(size, 16);
        ASSERT_NE(p, nullptr);
        spans.Add(p);
    }
    auto freeOne = [&](int span) { spans.FreeLast(span, [&](void* p) { m_Heap.Deallocate(p); }); };
    freeOne(5);
    // Spans 0, 1 and 2 get a block back, in that order; span 2 then empties
    // and leaves (the class keeps one empty span only); span 3 gets a block
    // back last.
    freeOne(0);
    freeOne(1);
    while (!spans.runs[2].empty())
        freeOne(2);
    freeOne(3);

    // After the kept span's blocks: spans 0, 1 and 3, in that order.
    std::vector<void*> again;
    std::vector<uintptr_t> order;
    while (order.size() < 3 && again.size() < 1000)
    {
        void* p = m_Heap.Allocate(size, 16);
        ASSERT_NE(p, nullptr);
        again.push_back(p);
        uintptr_t start = spans.StartOf(p);
        if (start != spans.starts[5] && (order.empty() || order.back() != start))
            order.push_back(start);
    }
    EXPECT_EQ(order, (std::vector<uintptr_t>{spans.starts[0], spans.starts[1], spans.starts[3]}));
    for (void* p : again)
        m_Heap.Deallocate(p);
    for (auto& blocks : spans.runs)
        for (void* p : blocks)
            m_Heap.Deallocate(p);
    EXPECT_EQ(m_Heap.GetUsedBytes(), 0u);
    EXPECT_EQ(m_Heap.GetSpanCount(), 0u);
}
