/*
 * Checks an allocator that sends small requests to a bucket allocator and the rest to one of two
 * heaps, depending on whether the main thread is calling. The fixture stacks the splitter on its
 * three backing allocators, and the tests ask those directly where a block landed. Main-heap
 * blocks freed on a worker are queued and still count as allocated until the main thread allocates
 * from its heap or runs the frame maintenance. Except in the churn test, workers are joined before
 * the main thread goes on, so the counts between steps are exact.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/BucketAllocator.h"
#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Memory/MainThreadSplitAllocator.h"
#include "Runtime/Foundation/Memory/Tests/MemoryTestSupport.h"

using namespace MemoryTestSupport;

namespace
{
constexpr size_t kMB = 1024 * 1024;

// Members are built top to bottom and destroyed in reverse, so the splitter, which is given
// pointers to the bucket allocator and both heaps, must stay last.
class SplitFixture : public ::testing::Test
{
protected:
    // Joins before returning, so f may capture locals by reference and its results can be read
    // right after the call.
    template <typename F> void OnWorker(F f)
    {
        std::thread worker(f);
        worker.join();
    }

    TestRouter m_Router{false};
    // Eight sizes in steps of 16 bytes make 8 * 16 = 128 the largest bucket block; the tests
    // choose bucket or heap by picking sizes around that limit.
    BucketAllocator m_Bucket{"ALLOC_BUCKET", 16, 8, 4 * kMB, 1, m_Router.get()};
    DynamicHeapAllocator m_Main{4 * kMB, 1024, false, nullptr, "ALLOC_DEFAULT_MAIN"};
    DynamicHeapAllocator m_Thread{kMB, 1024, true, nullptr, "ALLOC_DEFAULT_THREAD"};
    MainThreadSplitAllocator m_Split{"ALLOC_DEFAULT", &m_Bucket, &m_Main, &m_Thread, m_Router.get()};
};

using MainThreadSplitAllocatorTest = SplitFixture;
using MainThreadSplitAllocatorConcurrencyTest = SplitFixture;
} // namespace

TEST_F(MainThreadSplitAllocatorTest, SmallBlocksComeFromTheBucketsOthersFromTheMainHeap)
{
    // 128 bytes just fits the largest bucket and 129 does not. 64 bytes would fit by size, but the
    // 32-byte alignment sends it to the main heap as well.
    void* small = m_Split.Allocate(128, 16);
    void* large = m_Split.Allocate(129, 16);
    void* aligned = m_Split.Allocate(64, 32);
    EXPECT_TRUE(m_Bucket.OwnsPointer(small));
    EXPECT_TRUE(m_Main.OwnsPointer(large));
    EXPECT_TRUE(m_Main.OwnsPointer(aligned));
    EXPECT_EQ(m_Split.GetBlockSize(small), 128u);
    EXPECT_EQ(m_Split.GetBlockSize(large), m_Main.GetBlockSize(large));
    // The splitter's totals cover the two heaps only: the 128-byte bucket block is live here and
    // yet not part of the sum.
    EXPECT_EQ(m_Split.GetUsedBytes(), m_Main.GetUsedBytes() + m_Thread.GetUsedBytes());
    EXPECT_EQ(m_Split.GetReservedBytes(), m_Main.GetReservedBytes() + m_Thread.GetReservedBytes());
    EXPECT_TRUE(m_Split.ValidatePools());
    for (void* p : {small, large, aligned})
        EXPECT_TRUE(m_Split.FreeIfOwned(p));
    int local;
    EXPECT_FALSE(m_Split.OwnsPointer(&local));
    EXPECT_FALSE(m_Split.FreeIfOwned(&local));
    EXPECT_EQ(m_Split.GetAllocationCount(), 0u);
}

TEST_F(MainThreadSplitAllocatorTest, ReallocationMovesBucketBlocksIntoTheHeapAndKeepsThemOnFailure)
{
    // 40 bytes fit a bucket and 4000 do not, so the block has to change allocator: its 40 bytes
    // are carried over and the bucket block is freed, which the zero used bytes below confirm.
    char* p = static_cast<char*>(m_Split.Allocate(40, 16));
    Fill(p, 40, 6);
    char* grown = static_cast<char*>(m_Split.Reallocate(p, 4000, 16));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(m_Main.OwnsPointer(grown));
    EXPECT_TRUE(HasPattern(grown, 40, 6));
    EXPECT_EQ(m_Bucket.GetUsedBytes(), 0u);

    ProbeSleepRecorder sleeps;
    testing::internal::CaptureStdout();
    // As with realloc, a failed call returns null and leaves the old block valid, with its
    // contents, for the caller to free.
    EXPECT_EQ(m_Split.Reallocate(grown, kImpossibleSize, 16), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(HasPattern(grown, 40, 6));
    EXPECT_EQ(m_Split.GetBlockSize(grown), m_Main.GetBlockSize(grown));

    char* bucketBlock = static_cast<char*>(m_Split.Allocate(40, 16));
    Fill(bucketBlock, 40, 8);
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_Split.Reallocate(bucketBlock, kImpossibleSize, 16), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(HasPattern(bucketBlock, 40, 8));
    EXPECT_TRUE(m_Bucket.OwnsPointer(bucketBlock));
    m_Split.Deallocate(grown);
    m_Split.Deallocate(bucketBlock);
}

TEST_F(MainThreadSplitAllocatorConcurrencyTest, OtherThreadsUseTheThreadHeap)
{
    void* fromWorker = nullptr;
    OnWorker([&] { fromWorker = m_Split.Allocate(1000, 16); });
    ASSERT_NE(fromWorker, nullptr);
    EXPECT_TRUE(m_Thread.OwnsPointer(fromWorker));
    EXPECT_FALSE(m_Main.OwnsPointer(fromWorker));
    // The main thread may free a thread-heap block directly.
    EXPECT_TRUE(m_Split.FreeIfOwned(fromWorker));
    EXPECT_EQ(m_Thread.GetAllocationCount(), 0u);
}

TEST_F(MainThreadSplitAllocatorConcurrencyTest, MainHeapBlocksFreedElsewhereWaitForTheMainThread)
{
    void* first = m_Split.Allocate(1000, 16);
    void* second = m_Split.Allocate(2000, 16);
    OnWorker(
        [&]
        {
            // True means the pointer was accepted, not that the memory is back: on a worker a
            // main-heap block is only queued, so the main heap still counts both blocks after the
            // join.
            EXPECT_TRUE(m_Split.FreeIfOwned(first));
            EXPECT_TRUE(m_Split.FreeIfOwned(second));
        });
    EXPECT_EQ(m_Split.GetDeferredFreeCount(), 2u);
    EXPECT_EQ(m_Main.GetAllocationCount(), 2u);

    // The next main-heap allocation performs the queued frees first.
    void* next = m_Split.Allocate(500, 16);
    EXPECT_EQ(m_Split.GetDeferredFreeCount(), 0u);
    // Two queued frees performed and one block taken: 2 - 2 + 1 = 1. Without the flush the count
    // would be 3.
    EXPECT_EQ(m_Main.GetAllocationCount(), 1u);

    OnWorker([&] { m_Split.Deallocate(next); });
    EXPECT_EQ(m_Main.GetAllocationCount(), 1u);
    m_Split.FrameMaintenance(false);
    EXPECT_EQ(m_Main.GetAllocationCount(), 0u);
    m_Split.ThreadCleanup();
}

TEST_F(MainThreadSplitAllocatorConcurrencyTest, WorkerReallocationOfAMainBlockMovesItToTheThreadHeap)
{
    char* block = static_cast<char*>(m_Split.Allocate(600, 16));
    Fill(block, 600, 2);
    char* moved = nullptr;
    // The worker gets its 900 bytes from the thread heap, the 600 old bytes are copied, and the
    // old main-heap block is queued; hence the one deferred free below.
    OnWorker([&] { moved = static_cast<char*>(m_Split.Reallocate(block, 900, 16)); });
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(m_Thread.OwnsPointer(moved));
    EXPECT_TRUE(HasPattern(moved, 600, 2));
    EXPECT_EQ(m_Split.GetDeferredFreeCount(), 1u);
    m_Split.FrameMaintenance(true);
    EXPECT_EQ(m_Main.GetAllocationCount(), 0u);
    m_Split.Deallocate(moved);
}

TEST_F(MainThreadSplitAllocatorConcurrencyTest, BlocksOfNeitherHeapAreNotClaimedOnOtherThreads)
{
    // A live block of a heap the splitter was not given. If a worker took every pointer outside
    // the thread heap for a main-heap block, it would queue this one.
    DynamicHeapAllocator stranger(kMB, 0, true, nullptr, "ALLOC_OTHER");
    void* foreign = stranger.Allocate(300, 16);
    OnWorker(
        [&]
        {
            EXPECT_FALSE(m_Split.OwnsPointer(foreign));
            EXPECT_FALSE(m_Split.FreeIfOwned(foreign));
        });
    EXPECT_EQ(m_Split.GetDeferredFreeCount(), 0u);
    stranger.Deallocate(foreign);
}

TEST_F(MainThreadSplitAllocatorConcurrencyTest, ThreadsChurningTheThreadHeapShareItsSizeClassCache)
{
    // Four workers replace blocks of a few size classes in the shared
    // thread heap, freeing some of each other's; the main thread churns its
    // own heap meanwhile. Every block keeps its contents while it is held.
    constexpr int kWorkers = 4;
    constexpr int kSteps = 4000;
    std::atomic<void*> exchange[kWorkers] = {};
    std::atomic<int> damaged{0};
    auto churn = [&](int worker)
    {
        void* held[8] = {};
        for (int step = 0; step < kSteps; ++step)
        {
            const int slot = step % 8;
            if (held[slot])
            {
                // The slot was filled eight steps ago, so its stamp is known. For worker 2 at step
                // 11, slot 3 was stamped at step 3 with 2 * 4000 + 3 = 8003, which equals 8000 +
                // 11 - 8. Workers' stamp ranges do not overlap, so another worker's stamp is
                // noticed too.
                if (*static_cast<int*>(held[slot]) != worker * kSteps + step - 8)
                    damaged.fetch_add(1);
                m_Split.Deallocate(held[slot]);
            }
            // Sizes are 200, 900, 1600, 2300 and 3000 bytes, all beyond the buckets. With 8 slots
            // and 5 sizes, a slot changes size each time it is refilled.
            held[slot] = m_Split.Allocate(200 + 700 * (step % 5), 16);
            *static_cast<int*>(held[slot]) = worker * kSteps + step;
            // Hand a block to the next worker now and then.
            if (step % 16 == 0)
            {
                void* mine = m_Split.Allocate(3000, 16);
                if (void* theirs = exchange[(worker + 1) % kWorkers].exchange(mine))
                    m_Split.Deallocate(theirs);
            }
        }
        for (void* p : held)
            m_Split.Deallocate(p);
    };
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back(churn, w);
    std::vector<void*> mainBlocks;
    for (int step = 0; step < kSteps; ++step)
    {
        if (mainBlocks.size() == 16)
        {
            m_Split.Deallocate(mainBlocks.front());
            mainBlocks.erase(mainBlocks.begin());
        }
        mainBlocks.push_back(m_Split.Allocate(300 + 64 * (step % 7), 16));
    }
    // The exact totals below hold only once no worker can touch the heaps any more.
    for (std::thread& t : workers)
        t.join();
    for (auto& slot : exchange)
        m_Split.Deallocate(slot.exchange(nullptr));
    for (void* p : mainBlocks)
        m_Split.Deallocate(p);

    EXPECT_EQ(damaged.load(), 0);
    EXPECT_TRUE(m_Thread.ValidatePools());
    EXPECT_TRUE(m_Main.ValidatePools());
    EXPECT_EQ(m_Thread.GetUsedBytes(), 0u);
    EXPECT_EQ(m_Main.GetUsedBytes(), 0u);
    EXPECT_EQ(m_Thread.GetAllocationCount(), 0u);
    // With every block back the pools are released, cached blocks included.
    EXPECT_EQ(m_Thread.GetReservedBytes(), 0u);
    EXPECT_EQ(m_Main.GetReservedBytes(), 0u);
    EXPECT_EQ(m_Thread.GetCachedBlockCount(), 0u);
}

TEST_F(MainThreadSplitAllocatorConcurrencyTest, ShortPathsServeOnlyTheMainThreadAndNeverOvertakeQueuedFrees)
{
    // A freed main-heap block waits in the size-class cache; the short path
    // hands it to a request up to a quarter smaller and counts its true size.
    // (A pool's last block is never cached: the pool goes back at once.)
    void* keep = m_Split.Allocate(50000, 16);
    // Used bytes are counted in real block sizes, which may exceed the request, so the expected
    // totals are built from what the heap reports.
    const size_t kept = m_Main.GetBlockSize(keep);
    void* p = m_Split.Allocate(30000, 16);
    const size_t blockSize = m_Main.GetBlockSize(p);
    EXPECT_TRUE(m_Split.FreeCachedOnMainThread(p));
    EXPECT_EQ(m_Main.GetUsedBytes(), kept);
    EXPECT_EQ(m_Main.GetAllocationCount(), 1u);
    EXPECT_EQ(m_Main.GetCachedBlockCount(), 1u);
    // A quarter below 30000 is 22500, so 26000 is close enough to get the cached block itself, and
    // used bytes rise by its full size.
    EXPECT_EQ(m_Split.AllocateCachedOnMainThread(26000), p);
    EXPECT_EQ(m_Main.GetUsedBytes(), kept + blockSize);
    EXPECT_EQ(m_Main.GetPeakUsedBytes(), kept + blockSize);
    EXPECT_EQ(m_Main.GetAllocationCount(), 2u);
    // Nothing cached fits a much larger request: the general path serves it.
    EXPECT_EQ(m_Split.AllocateCachedOnMainThread(200000), nullptr);
    // p is in use again, so this is another block. Once cached, it gives the refusals below their
    // meaning, since an empty cache would return null as well.
    void* spare = m_Split.Allocate(30000, 16);
    EXPECT_TRUE(m_Split.FreeCachedOnMainThread(spare)); // waits in the cache, fitting what follows

    void* threadBlock = nullptr;
    OnWorker(
        [&]
        {
            // Refused off the main thread and left untouched, so p is still live and can go
            // through the general path at the end of this worker.
            EXPECT_FALSE(m_Split.FreeCachedOnMainThread(p));
            threadBlock = m_Split.Allocate(30000, 16);
            void* q = m_Split.Allocate(30000, 16);
            EXPECT_TRUE(m_Split.FreeIfOwned(q));
            EXPECT_EQ(m_Split.AllocateCachedOnMainThread(30000), nullptr);
            EXPECT_TRUE(m_Split.FreeIfOwned(p)); // queued for the main thread
        });
    // These are keep and p: p is queued but not yet freed, and the cached spare is not counted.
    EXPECT_EQ(m_Main.GetAllocationCount(), 2u);
    EXPECT_EQ(m_Split.GetDeferredFreeCount(), 1u);
    // While the queue waits, the short path declines; the general path
    // performs the queued free before it allocates.
    EXPECT_EQ(m_Split.AllocateCachedOnMainThread(30000), nullptr);
    void* next = m_Split.Allocate(30000, 16);
    EXPECT_EQ(m_Split.GetDeferredFreeCount(), 0u);
    EXPECT_EQ(m_Main.GetAllocationCount(), 2u);
    // A thread-heap block is not the main heap's to free.
    const size_t threadCount = m_Thread.GetAllocationCount(); // the block and the queue's array
    EXPECT_FALSE(m_Split.FreeCachedOnMainThread(threadBlock));
    EXPECT_EQ(m_Thread.GetAllocationCount(), threadCount);
    EXPECT_TRUE(m_Split.FreeIfOwned(threadBlock));
    EXPECT_EQ(m_Thread.GetAllocationCount(), threadCount - 1);
    m_Split.Deallocate(next);
    m_Split.Deallocate(keep);
    EXPECT_EQ(m_Main.GetUsedBytes(), 0u);
    m_Split.ThreadCleanup();
}
