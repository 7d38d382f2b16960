/*
 * Stress-tests the bucket, dynamic heap and thread-safe linear allocators, and the router over
 * them, from several threads at once. The usual scheme is to fill each block with a seeded
 * pattern, hold it or pass it to another thread, and compare the pattern before the block is
 * freed. Threads only add to atomic mismatch counters; the main thread joins them, frees what is
 * left over and then checks the totals, which are exact only at that point. Other tests sort the
 * collected pointers to find duplicates, or force an order between threads with atomic flags and
 * joins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/BucketAllocator.h"
#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Foundation/Memory/Tests/MemoryTestSupport.h"

using namespace MemoryTestSupport;

namespace
{
constexpr size_t kMB = 1024 * 1024;
constexpr int kThreads = 8;

// A block tagged with its owner's pattern; every block is checked before it
// is freed, so two threads handed the same memory show up as a mismatch.
struct Tagged
{
    // The struct does not own p: whoever holds the last copy of the entry has to free the block,
    // and must free it once.
    void* p;
    size_t size;
    unsigned char seed;
};

// Each thread gets its own copy of body and its index, so state is shared only through what body
// captures by reference. All threads are joined on return, and the caller can then read their
// results without locks.
template <typename F> void RunThreads(int count, F body)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back(body, i);
    for (std::thread& t : threads)
        t.join();
}

// Blocks handed from one thread to another.
class Exchange
{
public:
    void Put(const Tagged& t)
    {
        // The lock guards more than the vector: it also orders the pattern bytes written before
        // Put ahead of the reads made after Take.
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Blocks.push_back(t);
    }
    bool Take(Tagged* t)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // On an empty exchange *t is left untouched, so callers may look at it only when the
        // result is true. Otherwise the block put in last comes out first.
        if (m_Blocks.empty())
            return false;
        *t = m_Blocks.back();
        m_Blocks.pop_back();
        return true;
    }
    std::vector<Tagged> Drain()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // The result is constructed before the lock is released, and the move leaves m_Blocks
        // empty, so no entry can be handed out twice.
        return std::move(m_Blocks);
    }

private:
    std::mutex m_Lock;
    std::vector<Tagged> m_Blocks;
};
} // namespace

TEST(BucketAllocatorConcurrencyTest, ChurnAcrossThreadsNeverHandsOutABlockTwice)
{
    TestRouter router(false);
    BucketAllocator bucket("ALLOC_BUCKET", 16, 8, 4 * kMB, 1, router.get());
    Exchange exchange;
    std::atomic<int> mismatches{0};

    RunThreads(kThreads,
               [&](int index)
               {
                   // A different fixed seed per thread gives each its own sequence of sizes and
                   // actions, repeated on every run; only the interleaving varies.
                   std::mt19937 random(static_cast<unsigned>(index) * 7919u + 1u);
                   std::vector<Tagged> live;
                   for (int step = 0; step < 20000; ++step)
                   {
                       // Actions 0 and 1 allocate, 2 hands the block over and 3 frees it here, so
                       // taking and giving up balance out. With nothing live, every action becomes
                       // an allocation.
                       unsigned action = random() % 4;
                       if (action < 2 || live.empty())
                       {
                           // Sizes 1 to 128 reach all eight buckets of this allocator.
                           size_t size = 1 + random() % 128;
                           void* p = bucket.Allocate(size, 16);
                           // A full region is not an error in this test; the step is simply
                           // skipped.
                           if (!p)
                               continue;
                           unsigned char seed = static_cast<unsigned char>(random());
                           Fill(p, size, seed);
                           live.push_back({p, size, seed});
                       }
                       else
                       {
                           Tagged t = live.back();
                           live.pop_back();
                           if (!HasPattern(t.p, t.size, t.seed))
                               ++mismatches;
                           if (action == 2)
                               exchange.Put(t); // freed by whichever thread takes it
                           else
                               bucket.Deallocate(t.p);
                       }
                       // At most one block is taken every eighth step, while about every fourth
                       // step puts one in, so entries pile up. What remains is freed after the
                       // threads have joined.
                       Tagged foreign;
                       if (step % 8 == 0 && exchange.Take(&foreign))
                       {
                           if (!HasPattern(foreign.p, foreign.size, foreign.seed))
                               ++mismatches;
                           bucket.Deallocate(foreign.p);
                       }
                   }
                   for (const Tagged& t : live)
                   {
                       if (!HasPattern(t.p, t.size, t.seed))
                           ++mismatches;
                       bucket.Deallocate(t.p);
                   }
               });
    for (const Tagged& t : exchange.Drain())
        bucket.Deallocate(t.p);
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(bucket.GetUsedBytes(), 0u);
    EXPECT_EQ(bucket.GetAllocationCount(), 0u);
}

TEST(BucketAllocatorConcurrencyTest, ThreadsRacingForPagesCutEachPageOnce)
{
    TestRouter router(false);
    BucketAllocator bucket("ALLOC_BUCKET", 16, 8, 4 * kMB, 1, router.get());
    // One vector per thread, created up front: each thread appends to its own element only, so no
    // lock is needed and the outer vector never moves.
    std::vector<std::vector<void*>> taken(kThreads);
    RunThreads(kThreads,
               [&](int index)
               {
                   // Alternate two buckets so that pages of both are cut concurrently.
                   size_t size = index % 2 ? 128 : 64;
                   // Runs until the allocator returns null, so the region is used up and each page
                   // has been claimed by one bucket or the other.
                   while (void* p = bucket.Allocate(size, 16))
                       taken[index].push_back(p);
               });
    size_t total = 0;
    std::vector<void*> all;
    for (auto& blocks : taken)
        all.insert(all.end(), blocks.begin(), blocks.end());
    std::sort(all.begin(), all.end());
    // After sorting, equal pointers are neighbours, so a block handed out twice would be found
    // here.
    EXPECT_TRUE(std::adjacent_find(all.begin(), all.end()) == all.end());
    total = all.size();
    // With 16-byte steps the index is size / 16 - 1: 64 bytes is bucket 3 and 128 bytes is bucket
    // 7.
    size_t pages = bucket.GetPageCount(3) + bucket.GetPageCount(7);
    EXPECT_EQ(pages, 254u);
    // A page gives 255 blocks of 64 bytes (16320 bytes) or 127 of 128 (16256 bytes). A page cut
    // twice, or blocks lost while cutting, would break this sum.
    EXPECT_EQ(total, bucket.GetPageCount(3) * 255 + bucket.GetPageCount(7) * 127);
    for (void* p : all)
        bucket.Deallocate(p);
}

// Half the threads fill the region with one size and then empty their
// pages while the other half, out of pages of their own size, take those
// pages as they are shared: no block is handed out twice, and every page
// ends up counted in exactly one size.
TEST(BucketAllocatorConcurrencyTest, PagesEmptiedByOneSizeAreCutAgainForAnotherWhileThreadsAllocate)
{
    TestRouter router(false);
    BucketAllocator bucket("ALLOC_BUCKET", 16, 8, 4 * kMB, 1, router.get());
    constexpr int kFillers = kThreads / 2;
    std::atomic<int> filled{0}, emptied{0}, mismatches{0};
    std::vector<std::vector<Tagged>> taken(kThreads);
    RunThreads(kThreads,
               [&](int index)
               {
                   std::vector<Tagged>& mine = taken[index];
                   if (index < kFillers)
                   {
                       // Nothing is written to these blocks and their seed is never compared; they
                       // only serve to occupy every page as 128-byte blocks.
                       while (void* p = bucket.Allocate(128, 16))
                           mine.push_back({p, 128, 0});
                       filled.fetch_add(1);
                       // A barrier for all eight threads: no page is emptied before every filler
                       // has run into null and every taker has arrived, so the takers start with
                       // no free page in the region.
                       while (filled.load() < kThreads)
                           std::this_thread::yield();
                       for (const Tagged& t : mine)
                           bucket.Deallocate(t.p);
                       mine.clear();
                       emptied.fetch_add(1);
                       return;
                   }
                   filled.fetch_add(1);
                   while (filled.load() < kThreads)
                       std::this_thread::yield();
                   // Allocating until the fillers are done, and then until
                   // nothing is left.
                   for (bool last = false;;)
                   {
                       // Takers have indices 4 to 7: the even ones ask for 16 bytes and the odd
                       // ones for 32, which are buckets 0 and 1.
                       void* p = bucket.Allocate(16 * (1 + index % 2), 16);
                       if (p)
                       {
                           const size_t size = 16 * (1 + index % 2);
                           // The seed depends on the thread and on its block count, cut to one
                           // byte, so blocks of different takers are likely to differ if they
                           // overlap.
                           const unsigned char seed = static_cast<unsigned char>(index * 31 + mine.size());
                           Fill(p, size, seed);
                           mine.push_back({p, size, seed});
                       }
                       else if (last)
                           break;
                       else
                           last = emptied.load() == kFillers;
                   }
               });
    std::vector<void*> all;
    for (const auto& blocks : taken)
        for (const Tagged& t : blocks)
        {
            // 16 and 32 are exact bucket sizes, so the reported size must equal the request. A
            // page still recorded under its former 128-byte size would fail here.
            if (!HasPattern(t.p, t.size, t.seed) || bucket.GetBlockSize(t.p) != t.size)
                ++mismatches;
            all.push_back(t.p);
        }
    std::sort(all.begin(), all.end());
    EXPECT_TRUE(std::adjacent_find(all.begin(), all.end()) == all.end());
    EXPECT_EQ(mismatches.load(), 0);
    // Summing over all buckets shows that a page which changed size left its old count when it
    // entered the new one; otherwise the sum would exceed 254.
    size_t pages = 0;
    for (int i = 0; i < bucket.GetBucketCount(); ++i)
        pages += bucket.GetPageCount(i);
    EXPECT_EQ(pages, 254u);
    // The fillers' threads ended: their last pages went to the shared lists,
    // so only a few pages of 128 B are left uncut again.
    EXPECT_GT(bucket.GetPageCount(0) + bucket.GetPageCount(1), 254u - 2 * kFillers);
    for (void* p : all)
        bucket.Deallocate(p);
    EXPECT_EQ(bucket.GetUsedBytes(), 0u);
}

TEST(BucketAllocatorConcurrencyTest, BlocksCachedByAThreadReturnWhenItEnds)
{
    TestRouter router(false);
    BucketAllocator bucket("ALLOC_BUCKET", 16, 8, 4 * kMB, 1, router.get());
    const int count = 3 * 127; // three pages of 128-byte blocks
    // Holds all 381 blocks at once before freeing any, so each run needs three full pages.
    auto churn = [&]
    {
        std::vector<void*> blocks;
        for (int i = 0; i < count; ++i)
            blocks.push_back(bucket.Allocate(128, 16));
        for (void* p : blocks)
            bucket.Deallocate(p);
    };
    // One thread ends on its own, one runs the clean-up explicitly.
    std::thread first(churn);
    first.join();
    std::thread second(
        [&]
        {
            churn();
            bucket.ThreadCleanup();
        });
    second.join();
    // Still three pages after two threads: the second was served from what the first left behind.
    // Had those blocks been lost with the thread, there would be six.
    EXPECT_EQ(bucket.GetPageCount(7), 3u);
    EXPECT_EQ(bucket.GetUsedBytes(), 0u);
    // The threads ran one after the other, so the peak is a single load of 381 * 128 = 48768
    // bytes, not the sum of both.
    EXPECT_EQ(bucket.GetPeakUsedBytes(), size_t(count) * 128);

    // Blocks taken on one thread and freed on another are counted once.
    std::vector<void*> handed;
    std::thread taker(
        [&]
        {
            for (int i = 0; i < 50; ++i)
                handed.push_back(bucket.Allocate(40, 16));
        });
    taker.join();
    // 40 bytes round up to the 48-byte bucket, so 50 blocks count as 2400 bytes, even though the
    // thread that took them has ended.
    EXPECT_EQ(bucket.GetUsedBytes(), 50u * 48);
    for (void* p : handed)
        bucket.Deallocate(p);
    EXPECT_EQ(bucket.GetUsedBytes(), 0u);
    // Every block the first threads cut is available again without new pages.
    churn();
    EXPECT_EQ(bucket.GetPageCount(7), 3u);
}

TEST(BucketAllocatorConcurrencyTest, AThreadThatFreedOthersBlocksTakesNewOnesBelowThePeak)
{
    TestRouter router(false);
    BucketAllocator bucket("ALLOC_BUCKET", 16, 8, 4 * kMB, 1, router.get());
    std::vector<void*> handed;
    std::thread taker(
        [&]
        {
            for (int i = 0; i < 50; ++i)
                handed.push_back(bucket.Allocate(40, 16));
            // Still running: its blocks count as its own, not as retired ones.
            for (int i = 0; i < 10; ++i)
                bucket.Deallocate(handed[i]);
            // The ten freed entries are dropped, so the loop below frees just the other 40 and
            // none twice.
            handed.erase(handed.begin(), handed.begin() + 10);
        });
    taker.join();
    EXPECT_EQ(bucket.GetPeakUsedBytes(), 50u * 48);
    // This thread gives back 40 blocks it never took, then takes 25: the
    // used bytes follow, the peak (50 blocks at once) stays.
    for (void* p : handed)
        bucket.Deallocate(p);
    std::vector<void*> taken;
    for (int i = 0; i < 25; ++i)
        taken.push_back(bucket.Allocate(40, 16));
    // The frees brought the total to 0 and 25 blocks make 1200 bytes. The peak has to stay at
    // 2400: 40 frees on a thread that took nothing must neither lower it nor count as new use.
    EXPECT_EQ(bucket.GetUsedBytes(), 25u * 48);
    EXPECT_EQ(bucket.GetAllocationCount(), 25u);
    EXPECT_EQ(bucket.GetPeakUsedBytes(), 50u * 48);
    // Taking past what it gave back raises the peak by the blocks held at once.
    for (int i = 0; i < 40; ++i)
        taken.push_back(bucket.Allocate(40, 16));
    // 25 + 40 = 65 blocks are held at once, 3120 bytes, which passes the old peak of 2400.
    EXPECT_EQ(bucket.GetUsedBytes(), 65u * 48);
    EXPECT_EQ(bucket.GetPeakUsedBytes(), 65u * 48);
    for (void* p : taken)
        bucket.Deallocate(p);
    EXPECT_EQ(bucket.GetUsedBytes(), 0u);
    EXPECT_EQ(bucket.GetPeakUsedBytes(), 65u * 48);
}

TEST(BucketAllocatorConcurrencyTest, ForeignFreesComeBackToTheOwnersPagesEvenAfterItEnds)
{
    TestRouter router(false);
    BucketAllocator bucket("ALLOC_BUCKET", 16, 8, 4 * kMB, 1, router.get());
    constexpr int kPerPage = 127; // 128-byte blocks
    constexpr int kFreers = 3;
    // first is sized before the threads start, because the owner writes its elements in place
    // while the freers hold references to the vector. second is touched by the owner alone until
    // it is joined.
    std::vector<Tagged> first(kPerPage), second;
    std::atomic<int> published{0};
    std::atomic<int> mismatches{0};

    std::thread owner(
        [&]
        {
            for (int i = 0; i < kPerPage; ++i)
            {
                first[i] = {bucket.Allocate(128, 16), 128, static_cast<unsigned char>(i)};
                Fill(first[i].p, 128, first[i].seed);
            }
            // The release store pairs with the acquire load in the freers: once they see 1, they
            // also see every entry of first and the patterns in its blocks.
            published.store(1, std::memory_order_release);
            // Allocates while the other threads free the first page's
            // blocks, and ends with the second batch still live.
            for (int i = 0; i < kPerPage; ++i)
            {
                void* p = bucket.Allocate(128, 16);
                // Seeds here run from 200 to 249 and those of the first batch from 0 to 126, so a
                // block given out again while still in use would show the wrong pattern.
                Fill(p, 128, static_cast<unsigned char>(200 + i % 50));
                second.push_back({p, 128, static_cast<unsigned char>(200 + i % 50)});
            }
        });
    RunThreads(kFreers,
               [&](int index)
               {
                   while (!published.load(std::memory_order_acquire))
                       std::this_thread::yield();
                   // Each freer walks every third entry from its own index: 0, 3, 6 and so on for
                   // the first, 1, 4, 7 for the second. The 127 blocks are thus split with no
                   // overlap, and each is freed once.
                   for (int i = index; i < kPerPage; i += kFreers)
                   {
                       if (!HasPattern(first[i].p, first[i].size, first[i].seed))
                           ++mismatches;
                       bucket.Deallocate(first[i].p);
                   }
               });
    owner.join();
    for (const Tagged& t : second)
    {
        if (!HasPattern(t.p, t.size, t.seed))
            ++mismatches;
    }
    EXPECT_EQ(mismatches.load(), 0);
    // The first batch is gone and the second is live: 127 * 128 = 16256 bytes.
    EXPECT_EQ(bucket.GetUsedBytes(), size_t(kPerPage) * 128);
    size_t pages = bucket.GetPageCount(7);
    // Two batches of 127 need at most two pages. One is possible too, if enough frees come back
    // while the owner is still allocating, so the number is kept in a variable for the check
    // below.
    EXPECT_LE(pages, 2u);

    // The owner has ended: its pages are nobody's, and freeing its blocks
    // here still returns them.
    for (const Tagged& t : second)
        bucket.Deallocate(t.p);
    EXPECT_EQ(bucket.GetUsedBytes(), 0u);

    // A new thread gets every block of those pages back without a new page.
    std::thread later(
        [&]
        {
            std::vector<void*> blocks;
            // Asks for exactly as many blocks as the existing pages hold. If even one had been
            // lost, this would need a further page or return null, and the checks below would
            // notice.
            for (size_t i = 0; i < pages * kPerPage; ++i)
                blocks.push_back(bucket.Allocate(128, 16));
            std::sort(blocks.begin(), blocks.end());
            EXPECT_TRUE(std::adjacent_find(blocks.begin(), blocks.end()) == blocks.end());
            EXPECT_EQ(std::count(blocks.begin(), blocks.end(), nullptr), 0);
            EXPECT_EQ(bucket.GetPageCount(7), pages);
            for (void* p : blocks)
                bucket.Deallocate(p);
        });
    later.join();
    EXPECT_EQ(bucket.GetUsedBytes(), 0u);
    EXPECT_EQ(bucket.GetAllocationCount(), 0u);
}

namespace
{
using KeptBlocks = std::vector<std::pair<void*, size_t>>;

// Blocks of a main heap kept while the churn runs, with their rounded sizes.
KeptBlocks KeepBlocks(DynamicHeapAllocator& heap, std::initializer_list<size_t> sizes)
{
    KeptBlocks kept;
    // The expected size comes from the rounding function, not from the heap's answer for the
    // block, so the askers compare two separate results.
    for (size_t size : sizes)
        kept.emplace_back(heap.Allocate(size, 16), DynamicHeapAllocator::RoundRequestSize(size, 16));
    return kept;
}

// Three other threads ask for the owner and size of the kept blocks while
// the main thread runs the churn; answers how many answers were wrong.
template <typename Churn> int MismatchesWhileChurning(DynamicHeapAllocator& heap, const KeptBlocks& kept, Churn churn)
{
    // Raised only after the churn has returned, so the askers keep asking all the while the heap
    // changes under them.
    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> askers;
    for (int t = 0; t < 3; ++t)
    {
        askers.emplace_back(
            [&]
            {
                while (!done.load(std::memory_order_acquire))
                {
                    // Adds 1 for a wrong owner or a wrong size. The kept blocks stay allocated
                    // throughout, so the right answer never changes and any difference is an
                    // error.
                    for (const auto& [p, size] : kept)
                        mismatches += !heap.OwnsPointer(p) || heap.GetBlockSize(p) != size;
                }
            });
    }
    // Runs on the calling thread, which must be the one that may use this heap; the askers only
    // make queries.
    churn();
    done.store(true, std::memory_order_release);
    for (std::thread& t : askers)
        t.join();
    // Only after the join: freeing earlier would leave the askers asking about blocks that are
    // gone. This also empties the heap, which the callers' zero checks rely on.
    for (const auto& block : kept)
        heap.Deallocate(block.first);
    return mismatches.load();
}
} // namespace

TEST(DynamicHeapAllocatorConcurrencyTest, OtherThreadsSizeSpanBlocksWhileTheMainThreadCutsAndReleasesSpans)
{
    // The main heap's owner makes and gives back spans of several classes;
    // other threads ask for the owner and size of blocks it keeps.
    CurrentThread::SetAsMainThread();
    DynamicHeapAllocator heap(4 * kMB, 1024, false, nullptr, "ALLOC_TEST_MAIN");
    const KeptBlocks kept = KeepBlocks(heap, {150, 400, 900});
    const auto churn = [&]
    {
        std::mt19937 random(7);
        std::vector<void*> blocks;
        for (int round = 0; round < 200; ++round)
        {
            // Sizes run from 129 to 1024. Each round frees all 300 blocks before the next begins,
            // so spans are emptied and made anew many times.
            for (int i = 0; i < 300; ++i)
                blocks.push_back(heap.Allocate(129 + random() % 896, 16));
            for (void* p : blocks)
                heap.Deallocate(p);
            blocks.clear();
        }
    };
    EXPECT_EQ(MismatchesWhileChurning(heap, kept, churn), 0);
    EXPECT_EQ(heap.GetSpanCount(), 0u);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
}

TEST(DynamicHeapAllocatorConcurrencyTest, OtherThreadsFindSegmentBlocksWhileTheMainThreadMakesAndReleasesSegments)
{
    // Blocks of the longest spans fill several segments, which the main
    // thread then gives back (the segment table is entered again each time);
    // other threads keep finding the blocks of the segment that stays.
    CurrentThread::SetAsMainThread();
    DynamicHeapAllocator heap(4 * kMB, 1024, false, nullptr, "ALLOC_TEST_MAIN");
    const KeptBlocks kept = KeepBlocks(heap, {9000, 16384});
    // Written by the churn on the main thread alone, so it needs no atomic.
    size_t mostSegments = 0;
    const auto churn = [&]
    {
        std::vector<void*> blocks;
        for (int round = 0; round < 6; ++round)
        {
            // Sizes stay within 8193 to 16384. With about 12 KB on average, 600 live blocks take
            // some 7 MB.
            for (int i = 0; i < 600; ++i)
                blocks.push_back(heap.Allocate(8193 + (i * 37) % 8192, 16));
            // Read while all 600 blocks are live, when the count is highest. The check for at
            // least 3 then proves that the churn really went through several segments.
            mostSegments = std::max(mostSegments, heap.GetSegmentCount());
            for (void* p : blocks)
                heap.Deallocate(p);
            blocks.clear();
        }
    };
    EXPECT_EQ(MismatchesWhileChurning(heap, kept, churn), 0);
    EXPECT_GE(mostSegments, 3u);
    EXPECT_EQ(heap.GetSegmentCount(), 0u);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
}

TEST(ThreadsafeLinearAllocatorConcurrencyTest, JobsAllocateAndFreeConcurrently)
{
    TestRouter router;
    ThreadsafeLinearAllocator linear(64 * 1024, 8, "ALLOC_TEMP_JOB", router.get());
    std::atomic<int> mismatches{0};
    RunThreads(kThreads,
               [&](int index)
               {
                   std::mt19937 random(static_cast<unsigned>(index) + 11u);
                   std::vector<Tagged> live;
                   for (int step = 0; step < 5000; ++step)
                   {
                       // Each thread holds at most 16 blocks: a full list forces a free and an
                       // empty one forces an allocation.
                       if (live.size() < 16 && (random() % 2 || live.empty()))
                       {
                           size_t size = 1 + random() % 3000;
                           void* p = linear.Allocate(size, 16);
                           // A failed assertion returns from this lambda only: that thread stops
                           // early while the others go on.
                           ASSERT_NE(p, nullptr);
                           unsigned char seed = static_cast<unsigned char>(random());
                           Fill(p, size, seed);
                           live.push_back({p, size, seed});
                       }
                       else
                       {
                           // Frees a random entry, so blocks are not returned in the order they
                           // were taken. The last entry then fills the gap, which removes it
                           // without shifting the rest.
                           size_t i = random() % live.size();
                           if (!HasPattern(live[i].p, live[i].size, live[i].seed))
                               ++mismatches;
                           linear.Deallocate(live[i].p);
                           live[i] = live.back();
                           live.pop_back();
                       }
                   }
                   for (const Tagged& t : live)
                       linear.Deallocate(t.p);
               });
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(linear.GetUsedBytes(), 0u);
    // Allocations that overflowed while the threads ran are fine, but each has to be gone by the
    // end.
    EXPECT_EQ(linear.GetLiveOverflowCount(), 0);
}

// Tiny blocks make every thread switch blocks and reuse idle ones all the
// time: a block made current again must never hand out bytes that a thread
// racing on its old offset still holds.
TEST(ThreadsafeLinearAllocatorConcurrencyTest, ReusedBlocksNeverHandOutLiveBytesTwice)
{
    TestRouter router;
    ThreadsafeLinearAllocator linear(512, 3, "ALLOC_TEMP_JOB", router.get());
    std::atomic<int> mismatches{0};
    RunThreads(kThreads,
               [&](int index)
               {
                   std::mt19937 random(static_cast<unsigned>(index) * 7u + 3u);
                   std::vector<Tagged> live;
                   for (int step = 0; step < 40000; ++step)
                   {
                       if (live.size() < 4 && (random() % 2 || live.empty()))
                       {
                           // Up to 8 threads * 4 blocks * 96 bytes = 3072 bytes can be live, twice
                           // what three 512-byte blocks hold, so the allocator is under constant
                           // pressure.
                           size_t size = 1 + random() % 96;
                           void* p = linear.Allocate(size, 16);
                           ASSERT_NE(p, nullptr);
                           unsigned char seed = static_cast<unsigned char>(random());
                           Fill(p, size, seed);
                           live.push_back({p, size, seed});
                       }
                       else
                       {
                           size_t i = random() % live.size();
                           // The header before the bytes is the allocation's too.
                           const auto* header = reinterpret_cast<const ThreadsafeLinearAllocator::Header*>(
                               static_cast<const char*>(live[i].p) - ThreadsafeLinearAllocator::kHeaderSize);
                           // The header has to hold the size as requested, not rounded, and the
                           // live tag in its low 28 bits; the top four bits are masked out of the
                           // comparison. A neighbour writing past its share would damage this
                           // header before the pattern.
                           if (!HasPattern(live[i].p, live[i].size, live[i].seed) || header->size != live[i].size ||
                               (header->tag & 0x0FFFFFFF) != ThreadsafeLinearAllocator::kLiveTag)
                               ++mismatches;
                           linear.Deallocate(live[i].p);
                           live[i] = live.back();
                           live.pop_back();
                       }
                   }
                   for (const Tagged& t : live)
                       linear.Deallocate(t.p);
               });
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(linear.GetUsedBytes(), 0u);
    EXPECT_EQ(linear.GetLiveOverflowCount(), 0);
}

TEST(MemorySystemRouterConcurrencyTest, WorkersAndTheMainThreadShareTheRouter)
{
    TestRouter router;
    MemorySystem& memory = *router;
    Exchange toMain, toWorkers;
    std::atomic<int> mismatches{0};
    // Counts workers that have not finished; the main thread keeps allocating until it reaches
    // zero.
    std::atomic<int> running{kThreads};
    const MemoryLabel labels[] = {kMemDefault, kMemString, kMemTexture, kMemFile, kMemTempAlloc, kMemTempJobAlloc};

    // The router may already hold allocations of its own, so the final checks compare against
    // these starting values instead of zero.
    LabelAllocator* defaults = router.Named("ALLOC_DEFAULT");
    size_t defaultCount = defaults->GetAllocationCount();
    size_t bucketUsed = memory.GetBucketAllocator()->GetUsedBytes();

    std::vector<std::thread> workers;
    for (int index = 0; index < kThreads; ++index)
    {
        workers.emplace_back(
            [&, index]
            {
                // Paired with CleanupThread on the same worker, which runs only after the worker
                // has freed all of its live blocks.
                memory.InitializeThread(64 * 1024);
                std::mt19937 random(static_cast<unsigned>(index) * 31u + 5u);
                std::vector<std::pair<Tagged, MemoryLabel>> live;
                for (int step = 0; step < 4000; ++step)
                {
                    if (live.size() < 32 && (random() % 2 || live.empty()))
                    {
                        MemoryLabel label = labels[random() % 6];
                        // One request in eight may be as large as 20000 bytes and the others stay
                        // within 200, so both bucket and heap sizes occur.
                        size_t size = 1 + random() % (random() % 8 == 0 ? 20000 : 200);
                        void* p = memory.Allocate(size, 16, label, 0, "", __LINE__);
                        if (!p)
                        {
                            ++mismatches;
                            continue;
                        }
                        unsigned char seed = static_cast<unsigned char>(random());
                        Fill(p, size, seed);
                        live.push_back({{p, size, seed}, label});
                    }
                    else
                    {
                        size_t i = random() % live.size();
                        // Copies the entry on purpose: a reference would show the last element's
                        // data once the slot is overwritten on the next line.
                        auto [t, label] = live[i];
                        live[i] = live.back();
                        live.pop_back();
                        if (!HasPattern(t.p, t.size, t.seed))
                            ++mismatches;
                        // Only kMemDefault blocks may be handed over, since Tagged carries no
                        // label and the main thread frees everything it takes as kMemDefault.
                        if (label == kMemDefault && random() % 2)
                            toMain.Put(t); // freed by the main thread
                        else
                            memory.Deallocate(t.p, label);
                    }
                    Tagged fromMain;
                    if (toWorkers.Take(&fromMain))
                    {
                        if (!HasPattern(fromMain.p, fromMain.size, fromMain.seed))
                            ++mismatches;
                        memory.Deallocate(fromMain.p, kMemDefault); // main-heap blocks are queued
                    }
                }
                for (auto& [t, label] : live)
                    memory.Deallocate(t.p, label);
                memory.CleanupThread();
                --running;
            });
    }

    // The main thread allocates from its heaps meanwhile (pools come and go)
    // and frees what the workers hand over.
    std::mt19937 random(99);
    while (running.load() > 0)
    {
        // Sizes from 200 to 60199 bytes are beyond the buckets, so these blocks come from the main
        // heap and a worker's free of one has to be queued.
        size_t size = 200 + random() % 60000;
        void* p = memory.Allocate(size, 16, kMemDefault, 0, "", __LINE__);
        unsigned char seed = static_cast<unsigned char>(random());
        Fill(p, size, seed);
        toWorkers.Put({p, size, seed});
        Tagged t;
        while (toMain.Take(&t))
        {
            if (!HasPattern(t.p, t.size, t.seed))
                ++mismatches;
            memory.Deallocate(t.p, kMemDefault);
        }
    }
    // A count of zero means that the workers are done with their blocks, not that the threads have
    // ended, so they still have to be joined.
    for (std::thread& w : workers)
        w.join();
    // A worker can hand over a block after the main thread's last look, and blocks for the workers
    // may never have been taken; both rests are freed here, before the counts are compared.
    for (const Tagged& t : toMain.Drain())
        memory.Deallocate(t.p, kMemDefault);
    for (const Tagged& t : toWorkers.Drain())
        memory.Deallocate(t.p, kMemDefault);
    // The final maintenance also releases the queues of deferred frees.
    memory.FrameMaintenance(true);

    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(defaults->GetAllocationCount(), defaultCount);
    EXPECT_EQ(router.Named("ALLOC_GFX")->GetAllocationCount(), 0u);
    EXPECT_EQ(memory.GetBucketAllocator()->GetUsedBytes(), bucketUsed);
    EXPECT_TRUE(defaults->ValidatePools());
}
