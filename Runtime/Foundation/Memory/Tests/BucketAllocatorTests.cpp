/*
 * Checks BucketAllocator through small regions whose page and block counts can be worked out by
 * hand. The tests cover the choice of bucket, the statistics, page capacity, the end of the
 * region, reuse of emptied pages by another size, and the order in which pages are used again.
 * Most share a fixture with one 4 MB region, while the exhaustion tests build their own
 * allocators. Expected counts follow from 16 KB pages with a 16-byte header, so a change to either
 * constant changes the literals here.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "Runtime/Foundation/Memory/BucketAllocator.h"
#include "Runtime/Foundation/Memory/MainThreadSplitAllocator.h"
#include "Runtime/Foundation/Memory/Tests/MemoryTestSupport.h"

using namespace MemoryTestSupport;

namespace
{
constexpr size_t kMB = 1024 * 1024;

class BucketAllocatorTest : public ::testing::Test
{
protected:
    // Declared before m_Bucket, which receives its pointer: members are constructed in this order
    // and destroyed in reverse, so the router outlives the allocator.
    TestRouter m_Router{false};
    // Eight buckets in steps of 16 bytes hold blocks of 16 to 128 bytes. Bucket index i serves (i
    // + 1) * 16 bytes, so index 0 is the 16-byte bucket and index 7 the 128-byte one.
    BucketAllocator m_Bucket{"ALLOC_BUCKET", 16, 8, 4 * kMB, 1, m_Router.get()};
};
} // namespace

TEST_F(BucketAllocatorTest, SizesPickTheirBucketAndLargerRequestsAreRefused)
{
    struct Case
    {
        // blockSize is the request rounded up to a multiple of 16, with a minimum of 16: 0 gives
        // 16, 17 gives 32 and 100 gives 112.
        size_t size, alignment, blockSize;
    } cases[] = {{0, 16, 16}, {1, 16, 16}, {16, 16, 16}, {17, 8, 32}, {24, 16, 32}, {100, 16, 112}, {128, 16, 128}};
    for (const Case& c : cases)
    {
        void* p = m_Bucket.Allocate(c.size, c.alignment);
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_TRUE(IsAligned(p, 16));
        EXPECT_EQ(m_Bucket.GetBlockSize(p), c.blockSize) << c.size;
        EXPECT_TRUE(m_Bucket.OwnsPointer(p));
        m_Bucket.Deallocate(p);
    }
    // One byte past the largest bucket is refused, and so is an alignment above 16 even when the
    // size would fit.
    EXPECT_EQ(m_Bucket.Allocate(129, 16), nullptr);
    EXPECT_EQ(m_Bucket.Allocate(16, 32), nullptr);
    // A stack address stands for a pointer from elsewhere: the queries must answer false or 0 and
    // leave the allocator unchanged.
    int local;
    EXPECT_FALSE(m_Bucket.OwnsPointer(&local));
    EXPECT_EQ(m_Bucket.GetBlockSize(&local), 0u);
    EXPECT_FALSE(m_Bucket.FreeIfOwned(&local));
}

TEST_F(BucketAllocatorTest, StatisticsCountBlocksOfEachBucket)
{
    void* a = m_Bucket.Allocate(10, 16);
    void* b = m_Bucket.Allocate(120, 16);
    void* c = m_Bucket.Allocate(120, 16);
    // Used bytes count whole blocks, not requested sizes: 10 becomes 16 and each 120 becomes 128,
    // 272 in total. The reserved figure is the full region however few blocks are out.
    EXPECT_EQ(m_Bucket.GetUsedBytes(), 16u + 2 * 128u);
    EXPECT_EQ(m_Bucket.GetAllocationCount(), 3u);
    EXPECT_EQ(m_Bucket.GetReservedBytes(), 4 * kMB);
    EXPECT_EQ(m_Bucket.GetOverheadBytes(), 0u);
    m_Bucket.Deallocate(b);
    m_Bucket.Deallocate(c);
    EXPECT_EQ(m_Bucket.GetUsedBytes(), 16u);
    EXPECT_EQ(m_Bucket.GetPeakUsedBytes(), 16u + 2 * 128u);
    m_Bucket.Deallocate(a);
}

TEST_F(BucketAllocatorTest, PagesHoldWholeBlocksAfterTheirHeader)
{
    // A page is 16 KB less its 16-byte header.
    std::vector<void*> blocks;
    // 16,384 - 16 = 16,368 bytes hold 127 blocks of 128 with 112 bytes left over, so the 128th
    // block needs a second page.
    for (int i = 0; i < 127; ++i)
        blocks.push_back(m_Bucket.Allocate(128, 16));
    EXPECT_EQ(m_Bucket.GetPageCount(7), 1u);
    blocks.push_back(m_Bucket.Allocate(128, 16));
    EXPECT_EQ(m_Bucket.GetPageCount(7), 2u);

    // 16,368 / 16 is exactly 1,023, so here the page is filled without a remainder and the next
    // block opens another.
    for (int i = 0; i < 1023; ++i)
        blocks.push_back(m_Bucket.Allocate(16, 16));
    EXPECT_EQ(m_Bucket.GetPageCount(0), 1u);
    blocks.push_back(m_Bucket.Allocate(16, 16));
    EXPECT_EQ(m_Bucket.GetPageCount(0), 2u);

    // A set drops duplicates, so equal sizes prove that no address was handed out twice. The null
    // check covers the allocations above, which are not checked one by one.
    std::set<void*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(distinct.size(), blocks.size());
    EXPECT_EQ(distinct.count(nullptr), 0u);
    for (void* p : blocks)
        m_Bucket.Deallocate(p);
    EXPECT_EQ(m_Bucket.GetUsedBytes(), 0u);
}

TEST_F(BucketAllocatorTest, OneRegionYields254PagesThenTheBucketsStopGrowing)
{
    std::vector<void*> blocks;
    while (void* p = m_Bucket.Allocate(128, 16))
        blocks.push_back(p);
    // 4 MB divided by 16 KB is 256, of which 254 serve as block pages. At 127 blocks each, that
    // makes 32,258 blocks before the first null.
    EXPECT_EQ(m_Bucket.GetPageCount(7), 254u);
    EXPECT_EQ(blocks.size(), 254u * 127u);
    EXPECT_EQ(m_Bucket.GetRegionCount(), 1);
    // Every bucket is out of pages now, whatever its size.
    EXPECT_EQ(m_Bucket.Allocate(16, 16), nullptr);
    // Freed blocks are served again.
    m_Bucket.Deallocate(blocks.back());
    // Getting the same address back also keeps the vector valid: its last entry is live again when
    // the loop below frees everything.
    EXPECT_EQ(m_Bucket.Allocate(128, 16), blocks.back());
    for (void* p : blocks)
        m_Bucket.Deallocate(p);
}

TEST_F(BucketAllocatorTest, ReallocationStaysInTheBlockWhileItFits)
{
    char* p = static_cast<char*>(m_Bucket.Allocate(20, 16));
    Fill(p, 20, 7);
    // 20 bytes sit in a 32-byte block, so growing to 32 needs no move. Growing to 100 needs a
    // 112-byte block, and the 20 bytes written must move along.
    EXPECT_EQ(m_Bucket.Reallocate(p, 32, 16), p);
    char* moved = static_cast<char*>(m_Bucket.Reallocate(p, 100, 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, p);
    EXPECT_TRUE(HasPattern(moved, 20, 7));
    // Too large for the buckets: null, the block stays.
    EXPECT_EQ(m_Bucket.Reallocate(moved, 200, 16), nullptr);
    EXPECT_TRUE(HasPattern(moved, 20, 7));
    // Resizing to 0 frees the block and returns null, which is why the test ends without a
    // Deallocate. Null alone therefore does not tell this case from the refused growth above,
    // where the block stays.
    EXPECT_EQ(m_Bucket.Reallocate(moved, 0, 16), nullptr);
    EXPECT_EQ(m_Bucket.GetUsedBytes(), 0u);
}

TEST(BucketExhaustionTest, SmallRequestsFallThroughToTheHeapsWhenTheRegionIsUsedUp)
{
    TestRouter router(false);
    BucketAllocator bucket("ALLOC_BUCKET", 16, 8, 4 * kMB, 1, router.get());
    DynamicHeapAllocator mainHeap(4 * kMB, 1024, false, nullptr, "ALLOC_DEFAULT_MAIN");
    DynamicHeapAllocator threadHeap(kMB, 1024, true, nullptr, "ALLOC_DEFAULT_THREAD");
    MainThreadSplitAllocator split("ALLOC_DEFAULT", &bucket, &mainHeap, &threadHeap, router.get());

    std::vector<void*> blocks;
    // Filled through the bucket allocator itself: the split allocator would turn to its heaps
    // instead of returning null, and the loop would not stop at the region's end.
    while (void* p = bucket.Allocate(64, 16))
        blocks.push_back(p);
    // Covers each size the eight buckets could serve, not just the 64-byte one that used up the
    // region, since a bucket without pages has nowhere to grow.
    for (size_t size = 1; size <= 128; ++size)
    {
        void* p = split.Allocate(size, 16);
        ASSERT_NE(p, nullptr) << size;
        EXPECT_FALSE(bucket.OwnsPointer(p));
        EXPECT_TRUE(mainHeap.OwnsPointer(p));
        split.Deallocate(p);
    }
    for (void* p : blocks)
        bucket.Deallocate(p);
}

// Pages stay with the size they were first cut for until the region is used
// up; then a page another size emptied serves the size that ran out, and a
// page with a block still out keeps its size.
TEST(BucketExhaustionTest, EmptiedPagesOfOneSizeServeAnotherOnceTheRegionIsUsedUp)
{
    TestRouter router(false);
    BucketAllocator bucket("ALLOC_BUCKET", 16, 8, 4 * kMB, 1, router.get());
    std::vector<void*> large;
    while (void* p = bucket.Allocate(128, 16))
        large.push_back(p);
    const size_t pages = bucket.GetPageCount(7);
    ASSERT_GT(pages, 100u);
    // The first block stays out and pins its page to 128-byte blocks; the loop below empties all
    // the others.
    void* held = large.front();
    Fill(held, 128, 5);
    for (size_t i = 1; i < large.size(); ++i)
        bucket.Deallocate(large[i]);

    std::vector<void*> small;
    while (void* p = bucket.Allocate(16, 16))
    {
        // The seed is the block's index modulo 256. The last loop recomputes it from the same
        // index, so a block overwritten through an overlap would show up there.
        Fill(p, 16, static_cast<unsigned char>(small.size()));
        small.push_back(p);
    }
    // The held block's page keeps its size; every other page was cut again.
    EXPECT_EQ(bucket.GetPageCount(7), 1u);
    EXPECT_EQ(bucket.GetPageCount(0), pages - 1);
    // Each page cut again yields (16,384 - 16) / 16 = 1,023 small blocks. With 254 pages at the
    // start, 253 change size and give 258,819 blocks.
    EXPECT_EQ(small.size(), (pages - 1) * ((BucketAllocator::kPageSize - BucketAllocator::kPageHeaderSize) / 16));
    EXPECT_EQ(bucket.GetBlockSize(held), 128u);
    EXPECT_TRUE(HasPattern(held, 128, 5));
    EXPECT_EQ(bucket.GetUsedBytes(), 128 + 16 * small.size());
    EXPECT_EQ(std::set<void*>(small.begin(), small.end()).size(), small.size());
    for (size_t i = 0; i < small.size(); ++i)
    {
        ASSERT_EQ(bucket.GetBlockSize(small[i]), 16u);
        ASSERT_TRUE(HasPattern(small[i], 16, static_cast<unsigned char>(i)));
        bucket.Deallocate(small[i]);
    }
    bucket.Deallocate(held);
    EXPECT_EQ(bucket.GetUsedBytes(), 0u);
    EXPECT_EQ(bucket.GetAllocationCount(), 0u);
}

TEST_F(BucketAllocatorTest, AllocatorsBeyondTheThreadCacheSlotsServeAndCountWithoutACache)
{
    // More allocators than the threads have cache slots: the last ones serve
    // through the buckets' shared pages, and each keeps its own blocks.
    std::vector<std::unique_ptr<BucketAllocator>> more;
    // Together with the fixture's m_Bucket this makes one allocator more than there are slots, so
    // at least one must work without a cache.
    for (int i = 0; i < BucketAllocator::kCacheSlotCount; ++i)
        more.push_back(std::make_unique<BucketAllocator>("ALLOC_BUCKET", 16, 8, kMB, 1, m_Router.get()));
    std::vector<std::pair<BucketAllocator*, void*>> blocks;
    // Going round the allocators instead of filling them one at a time interleaves their blocks,
    // so a mix-up between them would show in the ownership checks or the per-allocator totals.
    for (int round = 0; round < 3; ++round)
    {
        for (auto& bucket : more)
            blocks.push_back({bucket.get(), bucket->Allocate(24, 16)});
    }
    for (auto& [bucket, p] : blocks)
    {
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(bucket->OwnsPointer(p));
        EXPECT_EQ(bucket->GetBlockSize(p), 32u);
    }
    // Each 24-byte request takes a 32-byte block, so three rounds leave 96 bytes in every
    // allocator.
    for (auto& bucket : more)
        EXPECT_EQ(bucket->GetUsedBytes(), 3u * 32);
    for (auto& [bucket, p] : blocks)
        bucket->Deallocate(p);
    for (auto& bucket : more)
        EXPECT_EQ(bucket->GetUsedBytes(), 0u);
}

TEST_F(BucketAllocatorTest, AThreadMovesToItsPagesInTheOrderTheyGotFreeBlocksBack)
{
    // Five full pages of 128-byte blocks, the fifth the one in use.
    BlocksByRun pages{BucketAllocator::kPageSize, {}, {}};
    // 5 * 127 = 635 blocks fill all five pages exactly. With nothing free in the page in use
    // either, the next allocation has to move to a page that got a block back.
    for (int i = 0; i < 5 * 127; ++i)
    {
        void* p = m_Bucket.Allocate(128, 16);
        ASSERT_NE(p, nullptr);
        pages.Add(p);
    }
    ASSERT_EQ(pages.runs.size(), 5u);
    // FreeLast also drops the block from its run, as the loop on page 2 relies on, so the clean-up
    // at the end does not free it twice.
    auto freeOne = [&](int page) { pages.FreeLast(page, [&](void* p) { m_Bucket.Deallocate(p); }); };
    // Pages 0, 1 and 2 get a block back, in that order; page 2 then empties
    // and leaves; page 3 gets a block back last.
    freeOne(0);
    freeOne(1);
    while (!pages.runs[2].empty())
        freeOne(2);
    freeOne(3);

    std::vector<void*> again;
    // Pages 0, 1 and 3 have one free block each, so every allocation uses up its page and forces a
    // move to the next. Page 2 must not appear, although it was given blocks back before page 3.
    for (int page : {0, 1, 3})
    {
        void* p = m_Bucket.Allocate(128, 16);
        EXPECT_EQ(pages.StartOf(p), pages.starts[page]) << page;
        again.push_back(p);
    }
    // These blocks were never added to the runs, so they are freed here and the loop below handles
    // the rest.
    for (void* p : again)
        m_Bucket.Deallocate(p);
    for (auto& blocks : pages.runs)
        for (void* p : blocks)
            m_Bucket.Deallocate(p);
    EXPECT_EQ(m_Bucket.GetUsedBytes(), 0u);
}
